// Little-endian byte layer for every record on disk: a reader over a span
// with a sticky failure flag and a growable writer. Records are written and
// read field by field through these, never as raw memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

struct ByteReader {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    bool failed = false;

    ByteReader() = default;
    ByteReader(const void* d, size_t n) : data(static_cast<const uint8_t*>(d)), size(n) {}

    size_t remaining() const { return failed ? 0 : size - pos; }
    bool ok() const { return !failed; }
    // True when n more bytes are there; otherwise the reader fails for good.
    bool need(size_t n) {
        if (failed || n > size - pos) { failed = true; return false; }
        return true;
    }
    uint8_t u8() { if (!need(1)) return 0; return data[pos++]; }
    uint16_t u16() {
        if (!need(2)) return 0;
        uint16_t v = uint16_t(data[pos] | (data[pos + 1] << 8));
        pos += 2; return v;
    }
    uint32_t u32() {
        if (!need(4)) return 0;
        uint32_t v = uint32_t(data[pos]) | uint32_t(data[pos + 1]) << 8 |
                     uint32_t(data[pos + 2]) << 16 | uint32_t(data[pos + 3]) << 24;
        pos += 4; return v;
    }
    uint64_t u64() {
        if (!need(8)) return 0;
        uint64_t v = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        std::memcpy(&v, data + pos, 8);  // the file's order already
#else
        for (int i = 0; i < 8; i++) v |= uint64_t(data[pos + i]) << (8 * i);
#endif
        pos += 8; return v;
    }
    int8_t s8() { return int8_t(u8()); }
    int16_t s16() { return int16_t(u16()); }
    int32_t s32() { return int32_t(u32()); }
    int64_t s64() { return int64_t(u64()); }
    float f32() { uint32_t b = u32(); float f; std::memcpy(&f, &b, 4); return f; }
    double f64() { uint64_t b = u64(); double d; std::memcpy(&d, &b, 8); return d; }
    void bytes(void* out, size_t n) {
        if (!need(n)) { std::memset(out, 0, n); return; }
        std::memcpy(out, data + pos, n); pos += n;
    }
    // count doubles into the bytes at out (an array of doubles), all or none:
    // a run of fields read in one step (animation frames are millions).
    void f64s(void* out, size_t count) {
        if (count == 0) return;  // out may be an empty array's null
        if (count > remaining() / 8) { failed = true; std::memset(out, 0, count * 8); return; }
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        std::memcpy(out, data + pos, count * 8);
        pos += count * 8;
#else
        uint8_t* o = static_cast<uint8_t*>(out);
        for (size_t i = 0; i < count; i++) { double d = f64(); std::memcpy(o + 8 * i, &d, 8); }
#endif
    }
    void skip(size_t n) { if (need(n)) pos += n; }
    // A 4-byte reference field: meaningless on disk, ignored.
    void ref() { skip(4); }
};

struct ByteWriter {
    std::vector<uint8_t> buf;

    size_t size() const { return buf.size(); }
    const uint8_t* data() const { return buf.data(); }
    void u8(uint8_t v) { buf.push_back(v); }
    // The low n bytes of v, least significant first, in one step (large
    // files are millions of fields).
    void little_endian(uint64_t v, size_t n) {
        const size_t at = buf.size();
        buf.resize(at + n);
        uint8_t* p = buf.data() + at;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        std::memcpy(p, &v, n);  // the low bytes come first already
#else
        for (size_t i = 0; i < n; i++) p[i] = uint8_t(v >> (8 * i));
#endif
    }
    void u16(uint16_t v) { little_endian(v, 2); }
    void u32(uint32_t v) { little_endian(v, 4); }
    void u64(uint64_t v) { little_endian(v, 8); }
    void s8(int8_t v) { u8(uint8_t(v)); }
    void s16(int16_t v) { u16(uint16_t(v)); }
    void s32(int32_t v) { u32(uint32_t(v)); }
    void s64(int64_t v) { u64(uint64_t(v)); }
    void f32(float f) { uint32_t b; std::memcpy(&b, &f, 4); u32(b); }
    void f64(double d) { uint64_t b; std::memcpy(&b, &d, 8); u64(b); }
    void bytes(const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        buf.insert(buf.end(), b, b + n);
    }
    // count doubles from the bytes at in (an array of doubles), in one step.
    void f64s(const void* in, size_t count) {
        if (count == 0) return;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        bytes(in, count * 8);
#else
        const uint8_t* b = static_cast<const uint8_t*>(in);
        for (size_t i = 0; i < count; i++) { double d; std::memcpy(&d, b + 8 * i, 8); f64(d); }
#endif
    }
    void zeros(size_t n) { buf.insert(buf.end(), n, 0); }
    // A 4-byte reference field: always written as 0.
    void ref() { u32(0); }
    // Overwrite a 32-bit value at an earlier offset (counts written later).
    void patch_u32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++) buf[at + i] = uint8_t(v >> (8 * i));
    }
};
