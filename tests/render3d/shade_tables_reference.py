#!/usr/bin/python3
"""Independent nearest-colour check of the renderer's shade tables.

Input file: target r, g, b (3 bytes), the 768-byte palette, LIGHT_TABLE
(32 x 256) and SHADE_TABLE (256 x 32). For every level the goal colour is
target * 256 + palette * (256 - k), k = 256 * level // 31; the expected entry
is the lowest palette index at the least squared distance from palette * 256.
Prints OK or the first mismatch; exit status 0 only when all entries match.
"""
import sys
import numpy as np

data = np.fromfile(sys.argv[1], dtype=np.uint8)
target = data[0:3].astype(np.int64)
palette = data[3:771].astype(np.int64).reshape(256, 3)
light = data[771:771 + 8192].reshape(32, 256)
shade = data[771 + 8192:771 + 16384].reshape(256, 32)

candidates = palette * 256
for level in range(32):
    k = 256 * level // 31
    goal = target * 256 + palette * (256 - k)
    distance = ((goal[:, None, :] - candidates[None, :, :]) ** 2).sum(axis=2)
    expected = distance.argmin(axis=1)  # first index of the minimum
    bad = np.nonzero(expected != light[level])[0]
    if bad.size:
        c = bad[0]
        print(f"level {level} colour {c}: table {light[level][c]} expected {expected[c]}")
        sys.exit(1)
if not np.array_equal(shade, light.T):
    print("SHADE_TABLE is not LIGHT_TABLE transposed")
    sys.exit(1)
print("OK")
