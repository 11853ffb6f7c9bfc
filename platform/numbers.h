// Number helpers that make intent visible where the fixed-point code
// depends on exact shifts and truncations.
#pragma once

#include <cstdint>
#include <limits>

// Arithmetic shift right (defined for negative values as floor division).
inline int32_t asr(int32_t v, int n) { return v >> n; }
inline int64_t asr64(int64_t v, int n) { return v >> n; }
// Low 16 bits as a signed 16-bit value (the game formats wrap this way).
inline int16_t lo16(int32_t v) { return int16_t(uint16_t(uint32_t(v))); }
// Saturate a 64-bit intermediate into 32 bits.
inline int32_t sat32(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}
inline int16_t sat16(int64_t v) {
    if (v > 32767) return 32767;
    if (v < -32768) return -32768;
    return int16_t(v);
}
// Double to int32 with saturation; NaN gives 0.
inline int32_t clamp_to_int32(double d) {
    if (d != d) return 0;
    if (d >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (d <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return int32_t(d);
}
