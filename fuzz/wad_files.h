// Shared by the targets that build WADs: a written file read back, and the
// layout checks a WAD and a sprite WAD must pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/byte_io.h"
#include "wad/wad.h"

// The file's bytes; empty when it cannot be opened.
inline std::vector<uint8_t> read_fuzz_file(const char* path) {
    std::vector<uint8_t> out;
    if (std::FILE* f = std::fopen(path, "rb")) {
        uint8_t chunk[65536];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + n);
        std::fclose(f);
    }
    return out;
}

// Blocks 12 to 1 of a WAD in memory add up to its size.
inline bool whole_wad(const std::vector<uint8_t>& wad) {
    const size_t record[12] = {8, 1, 4, 2, 40, 6, 8, 2, 4, 2, 18, 32};
    ByteReader r(wad.data(), wad.size());
    r.u32();
    for (size_t size : record) r.skip(size_t(r.u32()) * size);
    return r.ok() && r.remaining() == 0;
}

// A sprite WAD: the version, the sprite records, the texels of whole pages
// (at most the sprite pages) and the sequences add up to its size; every
// sprite lies inside one page and every sequence names sprites there are.
inline bool whole_swd(const std::vector<uint8_t>& swd, uint32_t version) {
    ByteReader r(swd.data(), swd.size());
    if (r.u32() != version) return false;
    const uint32_t sprites = r.u32();
    if (!r.ok() || sprites > r.remaining() / SPRITE_STRUCT_SIZE) return false;
    const size_t records = r.pos;
    r.skip(size_t(sprites) * SPRITE_STRUCT_SIZE);
    const uint32_t texel_bytes = r.u32();
    r.skip(texel_bytes);
    const uint32_t sequences = r.u32();
    if (!r.ok() || sequences > r.remaining() / SPRITE_SEQUENCE_SIZE) return false;
    const size_t sequence_at = r.pos;
    r.skip(size_t(sequences) * SPRITE_SEQUENCE_SIZE);
    if (!r.ok() || r.remaining() != 0) return false;
    if (texel_bytes % PAGE_BYTES != 0 || texel_bytes / PAGE_BYTES > SPRITE_PAGES) return false;
    const sint64 pages = texel_bytes / PAGE_BYTES;
    ByteReader s(swd.data() + records, size_t(sprites) * SPRITE_STRUCT_SIZE);
    for (uint32_t k = 0; k < sprites; k++) {
        const sint32 offset = s.s32();
        const int w = (s.u16() >> 8) + 1, h = (s.u16() >> 8) + 1;
        s.skip(8);
        const int x = offset % PAGE_SIDE, y = offset / PAGE_SIDE % PAGE_SIDE;
        if (offset < 0 || offset / PAGE_TEXELS >= pages || x + w > PAGE_SIDE || y + h > PAGE_SIDE) return false;
        if (w > SPRITE_CELL_SIDE || h > SPRITE_CELL_SIDE) return false;
    }
    ByteReader q(swd.data() + sequence_at, size_t(sequences) * SPRITE_SEQUENCE_SIZE);
    for (uint32_t k = 0; k < sequences; k++) {
        q.s32();  // the slot
        const sint32 count = -sint32(q.s16());
        const sint32 first = q.s16();
        if (count < 1 || first < 0 || sint64(first) + count > sint64(sprites)) return false;
    }
    return true;
}
