#!/usr/bin/python3
"""Independent transcription of the colour quantiser, checked against the
program's result.

Input file: key word (uint32 LE), texel count (uint32 LE), the texels (3
bytes each), then the program's palette (768 bytes) and indices (one byte per
texel). Prints OK or the first mismatch; exit status 0 only when all match.
"""
import struct
import sys


def tdiv(a, b):
    """Integer division truncating toward zero, as C does."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def quantise(texels, key_word):
    key = (key_word & 255, (key_word >> 8) & 255, (key_word >> 16) & 255)
    key_on = (key_word >> 24) != 0
    colours = [tuple(texels[i:i + 3]) for i in range(0, len(texels), 3)]
    if key_on:
        work = [c for c in colours if c != key]
        reserved = len(work) < len(colours) or bool(key_word & (1 << 30))
    else:
        work = list(colours)
        reserved = False
    size = 127 if reserved else 128

    net = [[0, 0, 0] for _ in range(256)]
    freq = [0] * size
    bias = [0] * size
    for i in range(size):
        net[i] = [tdiv(i << 12, size)] * 3
        freq[i] = tdiv(65536, size)

    samples = len(work)
    if samples:
        flat = [b for c in work for b in c]
        length = len(flat)
        delta = max(samples // 1000, 1)
        alpha = 1024
        radius = (size >> 3) << 6

        def rad_of(r):
            return 0 if (r >> 6) <= 1 else r >> 6

        def weights(a, rad):
            return [a * tdiv((rad * rad - i * i) * 256, rad * rad) for i in range(rad)]

        rad = rad_of(radius)
        radpower = weights(alpha, rad)
        if length % 499:
            step = 3 * 499
        elif length % 491:
            step = 3 * 491
        elif length % 487:
            step = 3 * 487
        else:
            step = 3 * 503
        pos = 0
        for n in range(1, samples + 1):
            s = [flat[pos] << 4, flat[pos + 1] << 4, flat[pos + 2] << 4]
            best, best_pos, best_bias, best_bias_pos = None, 0, None, 0
            for i in range(size):
                d = sum(abs(net[i][k] - s[k]) for k in range(3))
                if best is None or d < best:
                    best, best_pos = d, i
                bd = d - (bias[i] >> 12)
                if best_bias is None or bd < best_bias:
                    best_bias, best_bias_pos = bd, i
                f = freq[i] >> 10
                freq[i] -= f
                bias[i] += f << 10
            freq[best_pos] += 64
            bias[best_pos] -= 65536
            j = best_bias_pos
            for k in range(3):
                net[j][k] -= tdiv(alpha * (net[j][k] - s[k]), 1024)
            if rad:
                lo = max(j - rad, -1)
                hi = min(j + rad, size)
                k = 1
                while j + k < hi or j - k > lo:
                    w = radpower[k]
                    for e in (j + k, j - k):
                        if (e == j + k and e < hi) or (e == j - k and e > lo):
                            for c in range(3):
                                net[e][c] -= tdiv(w * (net[e][c] - s[c]), 262144)
                    k += 1
            pos = (pos + step) % length
            if n % delta == 0:
                alpha -= tdiv(alpha, 30)
                radius -= tdiv(radius, 30)
                rad = rad_of(radius)
                radpower = weights(alpha, rad)

    for i in range(size):
        net[i] = [c >> 4 for c in net[i]]
    for a in range(5):
        for b in range(5):
            for c in range(5):
                net[128 + 25 * a + 5 * b + c] = [51 * a, 51 * b, 51 * c]
    for k, special in enumerate([(0, 0, 0), (31, 63, 63), (15, 30, 30), (63, 0, 0)]):
        target = [4 * c for c in special]
        dist = [sum((net[i][c] - target[c]) ** 2 for c in range(3)) for i in range(256)]
        j = dist.index(min(dist))
        net[j], net[k] = net[k], net[j]

    if reserved:
        palette = [[0, 0, 0]] + net[0:255]
    else:
        palette = net[0:256]
    first = 1 if reserved else 0
    cells = {}
    indices = []
    for c in colours:
        if reserved and c == key:
            indices.append(0)
            continue
        cell = ((c[0] >> 3) << 10) | ((c[1] >> 3) << 5) | (c[2] >> 3)
        if cell not in cells:
            dist = [sum((palette[i][k] - c[k]) ** 2 for k in range(3)) for i in range(first, 256)]
            cells[cell] = first + dist.index(min(dist))
        indices.append(cells[cell])
    return [b for e in palette for b in e], indices


def main():
    data = open(sys.argv[1], "rb").read()
    key_word, count = struct.unpack_from("<II", data, 0)
    texels = list(data[8:8 + 3 * count])
    got_palette = list(data[8 + 3 * count:8 + 3 * count + 768])
    got_indices = list(data[8 + 3 * count + 768:8 + 3 * count + 768 + count])
    palette, indices = quantise(texels, key_word)
    for i in range(768):
        if palette[i] != got_palette[i]:
            print(f"palette entry {i // 3} component {i % 3}: program {got_palette[i]} expected {palette[i]}")
            sys.exit(1)
    for i in range(count):
        if indices[i] != got_indices[i]:
            print(f"texel {i}: program {got_indices[i]} expected {indices[i]}")
            sys.exit(1)
    print("OK")


main()
