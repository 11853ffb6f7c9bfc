// Colour quantiser: the network learns on every non-key texel once, with
// all arithmetic in integers (divisions truncate toward zero).
#include "textures/colour_quantiser.h"

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// A byte component of 255 learns as 255 << 4 = 4080.
constexpr sint32 NET_BIAS_SHIFT = 4;        // fraction bits of a component
// The winner is pulled by alpha / INIT_ALPHA, so at the starting alpha it moves all the way to the
// sample.
constexpr sint32 INIT_ALPHA = 1024;
constexpr sint32 ALPHA_DECREMENT = 30;      // sampling factor 1
constexpr sint32 RADIUS_BIAS_SHIFT = 6;
constexpr sint32 RADIUS_DECREMENT = 30;
// Divisor for neighbour pulls: 1024 × 256, which is radius_weight[0] at the starting alpha.
constexpr sint32 ALPHA_RADIUS_BIAS = 262144;
constexpr sint32 BETA = 64;                 // frequency gain of the closest entry
constexpr sint32 BETA_GAMMA = 65536;        // bias loss of the closest entry
// Bias is compared with a distance only after its low 12 bits are dropped.
constexpr sint32 BIAS_DISTANCE_SHIFT = 12;

// The editor's colours 1 to 4 in 6-bit components.
constexpr sint32 SPECIAL_COLOURS[4][3] = {{0, 0, 0}, {31, 63, 63}, {15, 30, 30}, {63, 0, 0}};

inline sint32 magnitude(sint32 v) { return v < 0 ? -v : v; }

// Weights fall off with the square of the offset: weight i = alpha × floor((rad² − i²) × 256 /
// rad²). For rad 4 and alpha 1024, offset 2 gives 1024 × 192 = 196608, three quarters of the
// 262144 at offset 0. Only indices below rad are written, and pull_neighbours reads only below
// rad.
void set_radius_weights(COLOUR_NETWORK &net, sint32 alpha, sint32 rad) {
    for (sint32 i = 0; i < rad; i++) net.radius_weight[i] = alpha * (((rad * rad - i * i) * 256) / (rad * rad));
}

// The radius carries 6 fraction bits, and a whole radius of 0 or 1 counts as 0, which turns
// neighbour pulls off. For example, 2048 gives 32, while 127 gives 1 and so 0.
inline sint32 rad_of(sint32 radius) {
    sint32 rad = radius >> RADIUS_BIAS_SHIFT;
    return rad <= 1 ? 0 : rad;
}

}  // namespace

// Starts entry i on the grey diagonal at (i × 4096) / size in all three components, e.g. 2048 for
// entry 128 of 256. Frequencies start equal at 65536 / size and bias at zero; entries from size up
// stay zero from the memset.
void init_colour_network(COLOUR_NETWORK &net, sint32 size) {
    std::memset(&net, 0, sizeof net);
    net.size = size;
    for (sint32 i = 0; i < size; i++) {
        net.entry[i][0] = net.entry[i][1] = net.entry[i][2] = (i << 12) / size;
        net.frequency[i] = 65536 / size;
        net.bias[i] = 0;
    }
}

// Stride through the sample bytes: three times the first of 499, 491 and 487 that does not divide
// the byte count, or else 3 × 503. For 3000 bytes, 3000 % 499 = 6, so the step is 1497.
sint64 colour_sample_step(sint64 bytes) {
    if (bytes % 499 != 0) return 3 * 499;
    if (bytes % 491 != 0) return 3 * 491;
    if (bytes % 487 != 0) return 3 * 487;
    return 3 * 503;
}

// One pass finds the entry at least city-block distance and, separately, the entry at least
// distance minus bias >> 12, with ties going to the lower index in both. It also decays each
// frequency by frequency >> 10 and adds that loss, shifted up 10 bits, to the entry's bias: a
// frequency of 2048 loses 2 and its bias gains 2048. The closest entry is then credited BETA and
// loses BETA_GAMMA of bias, so an entry that keeps winning drifts back in the biased choice. Only
// the biased winner is returned.
sint32 find_winning_neuron(COLOUR_NETWORK &net, sint32 c0, sint32 c1, sint32 c2) {
    sint32 best_d = INT32_MAX, best_pos = 0, best_bias_pos = 0;
    sint64 best_bias_d = INT64_MAX;
    for (sint32 i = 0; i < net.size; i++) {
        const sint32 *n = net.entry[i];
        sint32 d = magnitude(n[0] - c0) + magnitude(n[1] - c1) + magnitude(n[2] - c2);
        if (d < best_d) {
            best_d = d;
            best_pos = i;
        }
        sint64 bias_d = d - (net.bias[i] >> BIAS_DISTANCE_SHIFT);
        if (bias_d < best_bias_d) {
            best_bias_d = bias_d;
            best_bias_pos = i;
        }
        sint32 beta_freq = net.frequency[i] >> 10;
        net.frequency[i] -= beta_freq;
        net.bias[i] += sint64(beta_freq) << 10;
    }
    net.frequency[best_pos] += BETA;
    net.bias[best_pos] -= BETA_GAMMA;
    return best_bias_pos;
}

namespace {

// Component k of entry j, in the network's rows.
struct ENTRY_ROWS {
    sint32 (*entry)[4];
    sint32 &operator()(sint32 j, sint32 k) const { return entry[j][k]; }
};

// Moves entry j toward the colour by weight / divisor.
template <class Entries>
inline void pull_entry(Entries at, sint32 j, sint32 weight, sint32 divisor, sint32 c0, sint32 c1, sint32 c2) {
    // The division truncates. With weight equal to divisor the entry lands exactly on the sample;
    // with weight 512 of 1024, an entry at 100 pulled toward 0 moves to 50.
    at(j, 0) -= (weight * (at(j, 0) - c0)) / divisor;
    at(j, 1) -= (weight * (at(j, 1) - c1)) / divisor;
    at(j, 2) -= (weight * (at(j, 2) - c2)) / divisor;
}

// Pulls the entries k steps either side of j with radius_weight[k]. lo and hi are exclusive bounds
// clamped to -1 and size, so k stays below rad. For j 2, rad 5 and size 256, lo is -1 and hi is 7,
// so entries 3 to 6 and 1 to 0 move.
template <class Entries>
void pull_neighbours(Entries at, const COLOUR_NETWORK &net, sint32 rad, sint32 j, sint32 c0, sint32 c1,
                     sint32 c2) {
    sint32 lo = j - rad < -1 ? -1 : j - rad;
    sint32 hi = j + rad > net.size ? net.size : j + rad;
    for (sint32 k = 1; j + k < hi || j - k > lo; k++) {
        sint32 weight = net.radius_weight[k];
        if (j + k < hi) pull_entry(at, j + k, weight, ALPHA_RADIUS_BIAS, c0, c1, c2);
        if (j - k > lo) pull_entry(at, j - k, weight, ALPHA_RADIUS_BIAS, c0, c1, c2);
    }
}

// The learning pass over either layout: winner(c0, c1, c2) is the winner
// search, at the entries it moves.
template <class Winner, class Entries>
void learn_samples(COLOUR_NETWORK &net, Winner winner, Entries at, const uint8 *texels, sint64 bytes) {
    // Alpha and radius shrink every delta samples; with fewer samples than COLOUR_LEARNING_CYCLES,
    // delta is 1 and they shrink after every sample.
    const sint64 samples = bytes / 3;
    sint64 delta = samples / COLOUR_LEARNING_CYCLES;
    if (delta < 1) delta = 1;
    sint32 alpha = INIT_ALPHA;
    // The radius starts at an eighth of the network in 6-bit fixed point: 256 entries give 32 << 6
    // = 2048 and rad 32, while 255 entries give 31.
    sint32 radius = (net.size >> 3) << RADIUS_BIAS_SHIFT;
    sint32 rad = rad_of(radius);
    set_radius_weights(net, alpha, rad);
    const sint64 step = colour_sample_step(bytes);
    sint64 position = 0;
    sint64 until_decay = delta;  // samples left before alpha and radius shrink
    for (sint64 i = 1; i <= samples; i++) {
        const uint8 *p = texels + position;
        sint32 c0 = p[0] << NET_BIAS_SHIFT, c1 = p[1] << NET_BIAS_SHIFT, c2 = p[2] << NET_BIAS_SHIFT;
        // Both winner searches update frequency and bias the same way; the column search keeps the
        // bias in split form.
        sint32 j = winner(c0, c1, c2);
        pull_entry(at, j, alpha, INIT_ALPHA, c0, c1, c2);
        if (rad) pull_neighbours(at, net, rad, j, c0, c1, c2);
        // A copy shorter than the step wraps as often as it needs to (no
        // division per sample in the common case: they cost as much as a
        // good part of the winner search).
        position += step;
        // position is below bytes before the add, so when step < bytes one subtraction brings it
        // back into range; a step of bytes or more takes the remainder. With 3000 bytes and a step
        // of 1497, positions run 0, 1497, 2994 and then 4491 − 3000 = 1491.
        if (position >= bytes) position = step < bytes ? position - bytes : position % bytes;
        if (--until_decay == 0) {
            until_decay = delta;
            // Each shrink removes a truncated thirtieth: alpha 1024 becomes 990 and radius 2048
            // becomes 1980, and the weights are rebuilt for the new pair.
            alpha -= alpha / ALPHA_DECREMENT;
            radius -= radius / RADIUS_DECREMENT;
            rad = rad_of(radius);
            set_radius_weights(net, alpha, rad);
        }
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Compiles the eight-wide paths in; whether they run is decided at run time by
// quantiser_uses_vectors.
#define KINETOR_QUANTISER_AVX2 1

// The learning entries in columns for the eight-wide search. The bias is
// split into bias >> 12 (what the distance uses) and its low 12 bits, so
// the whole search stays in 32-bit lanes. Entries past size are padding
// that is never nearest.
struct NETWORK_COLUMNS {
    alignas(32) sint32 component[3][COLOUR_NETWORK_LEARNING];
    alignas(32) sint32 frequency[COLOUR_NETWORK_LEARNING];
    alignas(32) sint32 bias_high[COLOUR_NETWORK_LEARNING];
    alignas(32) sint32 bias_low[COLOUR_NETWORK_LEARNING];
};

struct ENTRY_COLUMNS {
    NETWORK_COLUMNS *columns;
    sint32 &operator()(sint32 j, sint32 k) const { return columns->component[k][j]; }
};

// Padding sits at 2^29, far beyond any sample in 0..4080, so a padding lane's distance is close to
// 3 × 2^29, which still fits in 32 bits.
constexpr sint32 PAD_COMPONENT = 1 << 29;
// Samples the 32-bit split bias can take from a network that starts inside
// vector_learning_fits: a sample moves a bias by at most 2^17, so bias >> 12
// stays within 2^28 + 2^5 * 2^24 and distances below 2^31.
constexpr sint64 VECTOR_SAMPLES_MAX = sint64(1) << 24;
// Limit on a starting bias, 2^40, whose high part 2^28 is the starting figure used above.
constexpr sint64 VECTOR_BIAS_MAX = sint64(1) << 40;
constexpr sint32 VECTOR_FREQUENCY_MAX = 65536 + 1023;  // a frequency from here never grows past it

// The column search may run only if the size fits the columns, the sample count is within
// VECTOR_SAMPLES_MAX, and every entry starts with components in 0..4095, frequency in
// 0..VECTOR_FREQUENCY_MAX and bias within ±2^40. If any check fails, learning takes the row path.
bool vector_learning_fits(const COLOUR_NETWORK &net, sint64 samples) {
    if (net.size < 1 || net.size > COLOUR_NETWORK_LEARNING || samples > VECTOR_SAMPLES_MAX) return false;
    for (sint32 i = 0; i < net.size; i++) {
        for (sint32 k = 0; k < 3; k++)
            if (net.entry[i][k] < 0 || net.entry[i][k] > 4095) return false;
        if (net.frequency[i] < 0 || net.frequency[i] > VECTOR_FREQUENCY_MAX) return false;
        if (net.bias[i] < -VECTOR_BIAS_MAX || net.bias[i] > VECTOR_BIAS_MAX) return false;
    }
    return true;
}

// Splits each bias so that bias = high × 4096 + low, with low in 0..4095; because the shift is
// arithmetic, −1 becomes high −1 and low 4095. Lanes past size get PAD_COMPONENT, zero frequency
// and zero bias, and with zero frequency the decay never changes them.
void to_columns(const COLOUR_NETWORK &net, NETWORK_COLUMNS &cols) {
    for (sint32 i = 0; i < COLOUR_NETWORK_LEARNING; i++) {
        const bool real = i < net.size;
        for (sint32 k = 0; k < 3; k++) cols.component[k][i] = real ? net.entry[i][k] : PAD_COMPONENT;
        cols.frequency[i] = real ? net.frequency[i] : 0;
        cols.bias_high[i] = real ? sint32(net.bias[i] >> BIAS_DISTANCE_SHIFT) : 0;
        cols.bias_low[i] = real ? sint32(net.bias[i] & 4095) : 0;
    }
}

// Rebuilds only the first size entries. With low in 0..4095, the sum restores the 64-bit bias
// exactly.
void from_columns(const NETWORK_COLUMNS &cols, COLOUR_NETWORK &net) {
    for (sint32 i = 0; i < net.size; i++) {
        for (sint32 k = 0; k < 3; k++) net.entry[i][k] = cols.component[k][i];
        net.frequency[i] = cols.frequency[i];
        net.bias[i] = sint64(cols.bias_high[i]) * 4096 + cols.bias_low[i];
    }
}

// Lowest lane value, in every lane.
__attribute__((target("avx2"))) inline __m256i lowest_lanes(__m256i v) {
    // Three min steps fold the eight lanes: first the 128-bit halves are swapped, then the 64-bit
    // pairs within each half, then neighbouring 32-bit lanes, so every lane ends up holding the
    // minimum.
    v = _mm256_min_epi32(v, _mm256_permute2x128_si256(v, v, 1));
    v = _mm256_min_epi32(v, _mm256_shuffle_epi32(v, 0x4E));
    return _mm256_min_epi32(v, _mm256_shuffle_epi32(v, 0xB1));
}

// Each lane holds the first position of its own least value: the first
// position of the least value overall is the lowest position among the
// lanes that hold that value.
__attribute__((target("avx2"))) inline sint32 first_lowest(__m256i value, __m256i position) {
    const __m256i low = lowest_lanes(value);
    // Lanes that do not hold the minimum offer INT32_MAX as their position, so the minimum over
    // positions is the lowest index among the tied lanes.
    const __m256i held = _mm256_blendv_epi8(_mm256_set1_epi32(INT32_MAX), position, _mm256_cmpeq_epi32(value, low));
    return _mm256_cvtsi256_si32(lowest_lanes(held));
}

__attribute__((target("avx2"))) sint32 find_winning_columns(NETWORK_COLUMNS &cols, sint32 c0, sint32 c1, sint32 c2) {
    const __m256i v0 = _mm256_set1_epi32(c0), v1 = _mm256_set1_epi32(c1), v2 = _mm256_set1_epi32(c2);
    const __m256i eight = _mm256_set1_epi32(8), low_mask = _mm256_set1_epi32(4095);
    __m256i position = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i best_d = _mm256_set1_epi32(INT32_MAX), best_pos = _mm256_setzero_si256();
    __m256i best_bias_d = best_d, best_bias_pos = best_pos;
    for (sint32 i = 0; i < COLOUR_NETWORK_LEARNING; i += 8) {
        const __m256i n0 = _mm256_load_si256(reinterpret_cast<const __m256i *>(cols.component[0] + i));
        const __m256i n1 = _mm256_load_si256(reinterpret_cast<const __m256i *>(cols.component[1] + i));
        const __m256i n2 = _mm256_load_si256(reinterpret_cast<const __m256i *>(cols.component[2] + i));
        const __m256i d = _mm256_add_epi32(_mm256_add_epi32(_mm256_abs_epi32(_mm256_sub_epi32(n0, v0)),
                                                            _mm256_abs_epi32(_mm256_sub_epi32(n1, v1))),
                                           _mm256_abs_epi32(_mm256_sub_epi32(n2, v2)));
        // A lane takes a new position only when its best is strictly greater, so each lane keeps
        // its first least entry, as the row search's strict test does. Lane l sees entries l, l +
        // 8, l + 16 and so on.
        best_pos = _mm256_blendv_epi8(best_pos, position, _mm256_cmpgt_epi32(best_d, d));
        best_d = _mm256_min_epi32(best_d, d);

        __m256i *high = reinterpret_cast<__m256i *>(cols.bias_high + i);
        __m256i *low = reinterpret_cast<__m256i *>(cols.bias_low + i);
        __m256i *freq = reinterpret_cast<__m256i *>(cols.frequency + i);
        __m256i h = _mm256_load_si256(high);
        // Subtracting only the high part matches the row search's d − (bias >> 12), because that
        // value is exactly what bias_high holds.
        const __m256i bias_d = _mm256_sub_epi32(d, h);
        best_bias_pos = _mm256_blendv_epi8(best_bias_pos, position, _mm256_cmpgt_epi32(best_bias_d, bias_d));
        best_bias_d = _mm256_min_epi32(best_bias_d, bias_d);

        const __m256i f = _mm256_load_si256(freq);
        const __m256i beta_freq = _mm256_srai_epi32(f, 10);
        _mm256_store_si256(freq, _mm256_sub_epi32(f, beta_freq));
        // Adds the frequency loss, shifted up 10 bits, to the low part, carries anything past 12
        // bits into the high part and keeps the remainder, so the split bias grows exactly as the
        // row bias does. For example, low 4000 plus 2048 gives 6048, carrying 1 and leaving 1952.
        const __m256i l = _mm256_add_epi32(_mm256_load_si256(low), _mm256_slli_epi32(beta_freq, 10));
        h = _mm256_add_epi32(h, _mm256_srai_epi32(l, BIAS_DISTANCE_SHIFT));
        _mm256_store_si256(high, h);
        _mm256_store_si256(low, _mm256_and_si256(l, low_mask));
        position = _mm256_add_epi32(position, eight);
    }
    // The plain winner is resolved after the pass, as in the row search. Its BETA_GAMMA loss is
    // 65536 >> 12 = 16 taken off the high part; the low part is untouched because 65536 is a
    // multiple of 4096.
    const sint32 winner = first_lowest(best_d, best_pos);
    cols.frequency[winner] += BETA;
    cols.bias_high[winner] -= BETA_GAMMA >> BIAS_DISTANCE_SHIFT;
    return first_lowest(best_bias_d, best_bias_pos);
}

// First entry from `first` of the palette (in columns, entries before
// `first` far away) at the least squared distance.
struct PALETTE_COLUMNS {
    alignas(32) sint32 component[3][256];
};

constexpr sint32 FAR_COMPONENT = 1 << 12;  // squares past any real distance, no overflow

// Entries below first get 4096 in every component, so their squared distance, at least 3 × 3841²,
// is larger than any real one, which is at most 3 × 255². The other entries keep the palette's own
// 8-bit components.
void palette_to_columns(const uint8 *palette, sint32 first, PALETTE_COLUMNS &cols) {
    for (sint32 i = 0; i < 256; i++)
        for (sint32 k = 0; k < 3; k++) cols.component[k][i] = i < first ? FAR_COMPONENT : palette[3 * i + k];
}

// Uses the same least-and-first rule as cached_palette_match, over all 256 entries, with squared
// distances in 32-bit lanes.
__attribute__((target("avx2"))) sint32 nearest_palette_columns(const PALETTE_COLUMNS &cols, sint32 c0, sint32 c1,
                                                               sint32 c2) {
    const __m256i v0 = _mm256_set1_epi32(c0), v1 = _mm256_set1_epi32(c1), v2 = _mm256_set1_epi32(c2);
    const __m256i eight = _mm256_set1_epi32(8);
    __m256i position = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i best_d = _mm256_set1_epi32(INT32_MAX), best_pos = _mm256_setzero_si256();
    for (sint32 i = 0; i < 256; i += 8) {
        const __m256i d0 = _mm256_sub_epi32(_mm256_load_si256(reinterpret_cast<const __m256i *>(cols.component[0] + i)), v0);
        const __m256i d1 = _mm256_sub_epi32(_mm256_load_si256(reinterpret_cast<const __m256i *>(cols.component[1] + i)), v1);
        const __m256i d2 = _mm256_sub_epi32(_mm256_load_si256(reinterpret_cast<const __m256i *>(cols.component[2] + i)), v2);
        const __m256i d = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(d0, d0), _mm256_mullo_epi32(d1, d1)),
                                           _mm256_mullo_epi32(d2, d2));
        best_pos = _mm256_blendv_epi8(best_pos, position, _mm256_cmpgt_epi32(best_d, d));
        best_d = _mm256_min_epi32(best_d, d);
        position = _mm256_add_epi32(position, eight);
    }
    return first_lowest(best_d, best_pos);
}

bool cpu_has_avx2() {
    // The feature check runs once, on the first call, and its result is kept in a function-local
    // static.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

}  // namespace

// Shared by every call; scalar_only forces the row paths for both learning and matching.
QUANTISER_STATE quantiser_state;

void reset_quantiser_state() { quantiser_state = QUANTISER_STATE{}; }

bool quantiser_uses_vectors() {
#ifdef KINETOR_QUANTISER_AVX2
    // Vectors are used only in x86 builds, only when scalar_only is off, and only when the
    // processor reports AVX2.
    return !quantiser_state.scalar_only && cpu_has_avx2();
#else
    return false;
#endif
}

// Row-layout wrapper that pulls entry j toward the colour by alpha / 1024.
void move_neuron(COLOUR_NETWORK &net, sint32 alpha, sint32 j, sint32 c0, sint32 c1, sint32 c2) {
    pull_entry(ENTRY_ROWS{net.entry}, j, alpha, INIT_ALPHA, c0, c1, c2);
}

// Row-layout wrapper that pulls j's neighbours within rad using the current radius weights.
void move_neighbours(COLOUR_NETWORK &net, sint32 rad, sint32 j, sint32 c0, sint32 c1, sint32 c2) {
    pull_neighbours(ENTRY_ROWS{net.entry}, net, rad, j, c0, c1, c2);
}

void learn_colour_network(COLOUR_NETWORK &net, const uint8 *texels, sint64 bytes) {
    // No texels to learn from: the network keeps its start.
    if (bytes / 3 <= 0) return;
#ifdef KINETOR_QUANTISER_AVX2
    // The column path copies the network in, learns with the same schedule and copies it back; a
    // network or sample count outside the 32-bit limits learns in rows instead.
    if (quantiser_uses_vectors() && vector_learning_fits(net, bytes / 3)) {
        NETWORK_COLUMNS cols;
        to_columns(net, cols);
        learn_samples(
            net, [&cols](sint32 c0, sint32 c1, sint32 c2) { return find_winning_columns(cols, c0, c1, c2); },
            ENTRY_COLUMNS{&cols}, texels, bytes);
        from_columns(cols, net);
        return;
    }
#endif
    learn_samples(
        net, [&net](sint32 c0, sint32 c1, sint32 c2) { return find_winning_neuron(net, c0, c1, c2); },
        ENTRY_ROWS{net.entry}, texels, bytes);
}

// Drops the 4 fraction bits, which turns 0..4080 back into 0..255, and stores each entry's index
// in its fourth component.
void unbias_colour_network(COLOUR_NETWORK &net) {
    for (sint32 i = 0; i < net.size; i++) {
        for (sint32 k = 0; k < 3; k++) net.entry[i][k] >>= NET_BIAS_SHIFT;
        net.entry[i][3] = i;
    }
}

// Writes a 5×5×5 grid into the 125 entries from COLOUR_CUBE_FIRST, each component a multiple of 51
// from 0 to 204. For example, grid point (1, 2, 3) goes to COLOUR_CUBE_FIRST + 38 as (51, 102,
// 153).
void fill_colour_cube(COLOUR_NETWORK &net) {
    for (sint32 a = 0; a < 5; a++)
        for (sint32 b = 0; b < 5; b++)
            for (sint32 c = 0; c < 5; c++) {
                sint32 *n = net.entry[COLOUR_CUBE_FIRST + 25 * a + 5 * b + c];
                n[0] = 51 * a;
                n[1] = 51 * b;
                n[2] = 51 * c;
            }
}

// Searches all COLOUR_NETWORK_ENTRIES entries, grid included, by squared distance in 64 bits; ties
// go to the lower index.
sint32 nearest_network_colour(const COLOUR_NETWORK &net, sint32 c0, sint32 c1, sint32 c2) {
    sint32 best = 0;
    sint64 best_d = INT64_MAX;
    for (sint32 i = 0; i < COLOUR_NETWORK_ENTRIES; i++) {
        sint64 d0 = net.entry[i][0] - c0, d1 = net.entry[i][1] - c1, d2 = net.entry[i][2] - c2;
        sint64 d = d0 * d0 + d1 * d1 + d2 * d2;
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}

namespace {
// Buckets a colour by the top 5 bits of each component into one of 32768 cells: (255, 0, 8) maps
// to 31 << 10 | 0 | 1 = 31745. Components must be in 0..255.
inline sint16 &palette_cell(sint32 c0, sint32 c1, sint32 c2, sint16 *cells) {
    return cells[((c0 >> 3) << 10) | ((c1 >> 3) << 5) | (c2 >> 3)];
}
}  // namespace

// A cell of -1 is unfilled; otherwise it holds the index found for the first colour looked up in
// that bucket, and every later colour in the bucket reuses it. On a miss, the palette is scanned
// from first to 255 by squared distance, the lowest index wins ties, and the result is stored.
// Cells must start at -1 or hold indices found for the same palette and first.
sint32 cached_palette_match(sint32 c0, sint32 c1, sint32 c2, sint32 first, const uint8 *palette, sint16 *cells) {
    sint16 &cell = palette_cell(c0, c1, c2, cells);
    if (cell != -1) return uint8(cell);
    sint32 best = first, best_d = INT32_MAX;
    for (sint32 i = first; i < 256; i++) {
        sint32 d0 = palette[3 * i] - c0, d1 = palette[3 * i + 1] - c1, d2 = palette[3 * i + 2] - c2;
        sint32 d = d0 * d0 + d1 * d1 + d2 * d2;
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    cell = sint16(best);
    return best;
}

int quantise_image(const uint8 *rgb, uint8 *indices, uint8 *palette, sint32 texel_count, uint32 key_word,
                   sint16 *cells) {
    // Returns 0 without writing anything when the count is negative, when a non-empty image lacks
    // rgb or indices, or when palette or cells is null.
    if (texel_count < 0 || (texel_count > 0 && (!rgb || !indices)) || !palette || !cells) return 0;
    // The key is on when the top byte of key_word is nonzero, and its low three bytes give the key
    // colour in texel byte order.
    const bool key_on = (key_word >> 24) != 0;
    const uint8 key[3] = {uint8(key_word), uint8(key_word >> 8), uint8(key_word >> 16)};
    auto is_key = [&](const uint8 *p) { return p[0] == key[0] && p[1] == key[1] && p[2] == key[2]; };

    // The working copy: the texels that take part in learning. It is sized
    // to them: a sheet padded with rows of key colour would otherwise take a
    // block the size of the whole sheet for a few rows.
    sint64 key_texels = 0;
    if (key_on)
        for (sint32 i = 0; i < texel_count; i++) key_texels += is_key(rgb + 3 * sint64(i));
    // One byte more than the non-key texels, so an empty or all-key image still asks for a
    // non-zero block.
    uint8 *work = static_cast<uint8 *>(request_memory(size_t(texel_count - key_texels) * 3 + 1));
    if (!work) return 0;
    sint64 work_bytes = 0;
    for (sint32 i = 0; i < texel_count; i++) {
        const uint8 *p = rgb + 3 * sint64(i);
        if (key_on && is_key(p)) continue;
        std::memcpy(work + work_bytes, p, 3);
        work_bytes += 3;
    }
    // Index 0 is held back for the key when the key is on and either appears in the image or
    // COLOUR_KEY_RESERVE is set in key_word.
    const bool reserved = key_on && (key_texels > 0 || (key_word & COLOUR_KEY_RESERVE));

    // A fresh network every call: a sheet quantises the same whatever was
    // loaded before it.
    COLOUR_NETWORK *net = static_cast<COLOUR_NETWORK *>(request_memory(sizeof(COLOUR_NETWORK)));
    if (!net) {
        std::free(work);
        return 0;
    }
    // When index 0 is reserved, the network learns one entry fewer.
    init_colour_network(*net, reserved ? COLOUR_NETWORK_LEARNING - 1 : COLOUR_NETWORK_LEARNING);
    learn_colour_network(*net, work, work_bytes);
    std::free(work);
    unbias_colour_network(*net);
    fill_colour_cube(*net);
    // Finds the network colour nearest each of the editor's four colours, scaled from 6 to 8 bits
    // by four (so (63, 0, 0) becomes (252, 0, 0)), and swaps its components into entry k. Those
    // colours then land at palette indices first to first + 3.
    for (sint32 k = 0; k < 4; k++) {
        sint32 j = nearest_network_colour(*net, SPECIAL_COLOURS[k][0] * 4, SPECIAL_COLOURS[k][1] * 4,
                                          SPECIAL_COLOURS[k][2] * 4);
        for (sint32 c = 0; c < 3; c++) {
            sint32 t = net->entry[j][c];
            net->entry[j][c] = net->entry[k][c];
            net->entry[k][c] = t;
        }
    }

    const sint32 first = reserved ? 1 : 0;
    // A reserved index 0 is black; every other palette index i takes entry i − first.
    if (reserved) palette[0] = palette[1] = palette[2] = 0;
    for (sint32 i = first; i < 256; i++)
        for (sint32 c = 0; c < 3; c++) palette[3 * i + c] = uint8(net->entry[i - first][c]);
    std::free(net);

    // With index 0 reserved, key texels map to 0; every other texel goes through the chosen
    // nearest lookup, and both lookups share the same cells.
    auto match = [&](auto nearest) {
        for (sint32 i = 0; i < texel_count; i++) {
            const uint8 *p = rgb + 3 * sint64(i);
            indices[i] = reserved && is_key(p) ? 0 : uint8(nearest(p[0], p[1], p[2]));
        }
    };
#ifdef KINETOR_QUANTISER_AVX2
    // The vector match does not depend on vector_learning_fits. It fills an empty cell with the
    // first nearest entry from first on, the same index the scalar miss would store.
    if (quantiser_uses_vectors()) {
        PALETTE_COLUMNS cols;
        palette_to_columns(palette, first, cols);
        match([&](sint32 c0, sint32 c1, sint32 c2) {
            sint16 &cell = palette_cell(c0, c1, c2, cells);
            if (cell == -1) cell = sint16(nearest_palette_columns(cols, c0, c1, c2));
            return uint8(cell);
        });
        return 1;
    }
#endif
    match([&](sint32 c0, sint32 c1, sint32 c2) { return cached_palette_match(c0, c1, c2, first, palette, cells); });
    return 1;
}
