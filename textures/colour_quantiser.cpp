// Colour quantiser: the network learns on every non-key texel once, with
// all arithmetic in integers (divisions truncate toward zero).
#include "textures/colour_quantiser.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr sint32 NET_BIAS_SHIFT = 4;        // fraction bits of a component
constexpr sint32 INIT_ALPHA = 1024;
constexpr sint32 ALPHA_DECREMENT = 30;      // sampling factor 1
constexpr sint32 RADIUS_BIAS_SHIFT = 6;
constexpr sint32 RADIUS_DECREMENT = 30;
constexpr sint32 ALPHA_RADIUS_BIAS = 262144;
constexpr sint32 BETA = 64;                 // frequency gain of the closest entry
constexpr sint32 BETA_GAMMA = 65536;        // bias loss of the closest entry
constexpr sint32 BIAS_DISTANCE_SHIFT = 12;

// The editor's colours 1 to 4 in 6-bit components.
constexpr sint32 SPECIAL_COLOURS[4][3] = {{0, 0, 0}, {31, 63, 63}, {15, 30, 30}, {63, 0, 0}};

inline sint32 magnitude(sint32 v) { return v < 0 ? -v : v; }

void set_radius_weights(COLOUR_NETWORK &net, sint32 alpha, sint32 rad) {
    for (sint32 i = 0; i < rad; i++) net.radius_weight[i] = alpha * (((rad * rad - i * i) * 256) / (rad * rad));
}

inline sint32 rad_of(sint32 radius) {
    sint32 rad = radius >> RADIUS_BIAS_SHIFT;
    return rad <= 1 ? 0 : rad;
}

}  // namespace

void init_colour_network(COLOUR_NETWORK &net, sint32 size) {
    std::memset(&net, 0, sizeof net);
    net.size = size;
    for (sint32 i = 0; i < size; i++) {
        net.entry[i][0] = net.entry[i][1] = net.entry[i][2] = (i << 12) / size;
        net.frequency[i] = 65536 / size;
        net.bias[i] = 0;
    }
}

sint64 colour_sample_step(sint64 bytes) {
    if (bytes % 499 != 0) return 3 * 499;
    if (bytes % 491 != 0) return 3 * 491;
    if (bytes % 487 != 0) return 3 * 487;
    return 3 * 503;
}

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

void move_neuron(COLOUR_NETWORK &net, sint32 alpha, sint32 j, sint32 c0, sint32 c1, sint32 c2) {
    sint32 *n = net.entry[j];
    n[0] -= (alpha * (n[0] - c0)) / INIT_ALPHA;
    n[1] -= (alpha * (n[1] - c1)) / INIT_ALPHA;
    n[2] -= (alpha * (n[2] - c2)) / INIT_ALPHA;
}

void move_neighbours(COLOUR_NETWORK &net, sint32 rad, sint32 j, sint32 c0, sint32 c1, sint32 c2) {
    sint32 lo = j - rad < -1 ? -1 : j - rad;
    sint32 hi = j + rad > net.size ? net.size : j + rad;
    auto move = [&](sint32 *n, sint32 weight) {
        n[0] -= (weight * (n[0] - c0)) / ALPHA_RADIUS_BIAS;
        n[1] -= (weight * (n[1] - c1)) / ALPHA_RADIUS_BIAS;
        n[2] -= (weight * (n[2] - c2)) / ALPHA_RADIUS_BIAS;
    };
    for (sint32 k = 1; j + k < hi || j - k > lo; k++) {
        sint32 weight = net.radius_weight[k];
        if (j + k < hi) move(net.entry[j + k], weight);
        if (j - k > lo) move(net.entry[j - k], weight);
    }
}

void learn_colour_network(COLOUR_NETWORK &net, const uint8 *texels, sint64 bytes) {
    sint64 samples = bytes / 3;
    // No texels to learn from: the network keeps its start.
    if (samples <= 0) return;
    sint64 delta = samples / COLOUR_LEARNING_CYCLES;
    if (delta < 1) delta = 1;
    sint32 alpha = INIT_ALPHA;
    sint32 radius = (net.size >> 3) << RADIUS_BIAS_SHIFT;
    sint32 rad = rad_of(radius);
    set_radius_weights(net, alpha, rad);
    const sint64 step = colour_sample_step(bytes);
    sint64 position = 0;
    sint64 until_decay = delta;  // samples left before alpha and radius shrink
    for (sint64 i = 1; i <= samples; i++) {
        const uint8 *p = texels + position;
        sint32 c0 = p[0] << NET_BIAS_SHIFT, c1 = p[1] << NET_BIAS_SHIFT, c2 = p[2] << NET_BIAS_SHIFT;
        sint32 j = find_winning_neuron(net, c0, c1, c2);
        move_neuron(net, alpha, j, c0, c1, c2);
        if (rad) move_neighbours(net, rad, j, c0, c1, c2);
        // A copy shorter than the step wraps as often as it needs to (no
        // division per sample in the common case: they cost as much as a
        // good part of the winner search).
        position += step;
        if (position >= bytes) position = step < bytes ? position - bytes : position % bytes;
        if (--until_decay == 0) {
            until_decay = delta;
            alpha -= alpha / ALPHA_DECREMENT;
            radius -= radius / RADIUS_DECREMENT;
            rad = rad_of(radius);
            set_radius_weights(net, alpha, rad);
        }
    }
}

void unbias_colour_network(COLOUR_NETWORK &net) {
    for (sint32 i = 0; i < net.size; i++) {
        for (sint32 k = 0; k < 3; k++) net.entry[i][k] >>= NET_BIAS_SHIFT;
        net.entry[i][3] = i;
    }
}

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

sint32 cached_palette_match(sint32 c0, sint32 c1, sint32 c2, sint32 first, const uint8 *palette, sint16 *cells) {
    sint16 &cell = cells[((c0 >> 3) << 10) | ((c1 >> 3) << 5) | (c2 >> 3)];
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
    if (texel_count < 0 || (texel_count > 0 && (!rgb || !indices)) || !palette || !cells) return 0;
    const bool key_on = (key_word >> 24) != 0;
    const uint8 key[3] = {uint8(key_word), uint8(key_word >> 8), uint8(key_word >> 16)};
    auto is_key = [&](const uint8 *p) { return p[0] == key[0] && p[1] == key[1] && p[2] == key[2]; };

    // The working copy: the texels that take part in learning.
    uint8 *work = static_cast<uint8 *>(request_memory(size_t(texel_count) * 3 + 1));
    if (!work) return 0;
    sint64 work_bytes = 0, key_texels = 0;
    for (sint32 i = 0; i < texel_count; i++) {
        const uint8 *p = rgb + 3 * sint64(i);
        if (key_on && is_key(p)) {
            key_texels++;
            continue;
        }
        std::memcpy(work + work_bytes, p, 3);
        work_bytes += 3;
    }
    const bool reserved = key_on && (key_texels > 0 || (key_word & COLOUR_KEY_RESERVE));

    // A fresh network every call: a sheet quantises the same whatever was
    // loaded before it.
    COLOUR_NETWORK *net = static_cast<COLOUR_NETWORK *>(request_memory(sizeof(COLOUR_NETWORK)));
    if (!net) {
        std::free(work);
        return 0;
    }
    init_colour_network(*net, reserved ? COLOUR_NETWORK_LEARNING - 1 : COLOUR_NETWORK_LEARNING);
    learn_colour_network(*net, work, work_bytes);
    std::free(work);
    unbias_colour_network(*net);
    fill_colour_cube(*net);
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
    if (reserved) palette[0] = palette[1] = palette[2] = 0;
    for (sint32 i = first; i < 256; i++)
        for (sint32 c = 0; c < 3; c++) palette[3 * i + c] = uint8(net->entry[i - first][c]);
    std::free(net);

    for (sint32 i = 0; i < texel_count; i++) {
        const uint8 *p = rgb + 3 * sint64(i);
        indices[i] = reserved && is_key(p) ? 0 : uint8(cached_palette_match(p[0], p[1], p[2], first, palette, cells));
    }
    return 1;
}
