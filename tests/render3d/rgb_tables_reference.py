#!/usr/bin/python3
"""Independent check of the effect rasteriser's RGB tables.

Input file: the 768-byte game palette, RGB_LOOKUP before the build and after
it (32768 int16 LE each), then RGB_LIGHT_TABLE (64 x 256). Cells that were not
-1 must be unchanged; the others hold the lowest palette index at the least
(2r - R)^2 + (2g - G)^2 + (2b - B)^2. Row k < 32 darkens by level 8k, row
32 + j brightens by level 248 - 8j, both on the palette held at 63 and shifted
to 8 bits. Prints OK or the first mismatch; exit status 0 only when all match.
"""
import sys
import numpy as np

data = np.fromfile(sys.argv[1], dtype=np.uint8)
palette = data[0:768].astype(np.int64).reshape(256, 3)
before = data[768:768 + 65536].view(np.int16).astype(np.int64)
after = data[768 + 65536:768 + 131072].view(np.int16).astype(np.int64)
light = data[768 + 131072:768 + 131072 + 16384].astype(np.int64).reshape(64, 256)

cells = np.arange(32768)
r, g, b = cells >> 10, (cells >> 5) & 31, cells & 31
goal = np.stack([2 * r, 2 * g, 2 * b], axis=1)
distance = ((goal[:, None, :] - palette[None, :, :]) ** 2).sum(axis=2)
nearest = distance.argmin(axis=1)  # first index of the minimum
expected = np.where(before == -1, nearest, before)
bad = np.nonzero(expected != after)[0]
if bad.size:
    c = bad[0]
    print(f"cell {c}: table {after[c]} expected {expected[c]} (before {before[c]})")
    sys.exit(1)

p8 = np.minimum(palette, 63) << 2
low = after & 255
for k in range(32):
    q = (p8 * (8 * k)) >> 11
    row = low[(q[:, 0] << 10) | (q[:, 1] << 5) | q[:, 2]]
    if not np.array_equal(row, light[k]):
        c = np.nonzero(row != light[k])[0][0]
        print(f"darken row {k} colour {c}: table {light[k][c]} expected {row[c]}")
        sys.exit(1)
for j in range(32):
    level = 248 - 8 * j
    e = np.minimum(2 * p8, 255)
    q = (e + (((p8 - e) * level) >> 8)) >> 3  # numpy >> on negatives is arithmetic
    row = low[(q[:, 0] << 10) | (q[:, 1] << 5) | q[:, 2]]
    if not np.array_equal(row, light[32 + j]):
        c = np.nonzero(row != light[32 + j])[0][0]
        print(f"brighten row {32 + j} colour {c}: table {light[32 + j][c]} expected {row[c]}")
        sys.exit(1)
print("OK")
