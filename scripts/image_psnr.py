#!/usr/bin/python3
"""PSNR in dB of each image against the first one (same size, RGB)."""
import sys
import numpy as np
from PIL import Image

reference = np.asarray(Image.open(sys.argv[1]).convert("RGB"), dtype=np.float64)
for path in sys.argv[2:]:
    image = np.asarray(Image.open(path).convert("RGB"), dtype=np.float64)
    mse = ((image - reference) ** 2).mean()
    psnr = float("inf") if mse == 0 else 10 * np.log10(255 ** 2 / mse)
    print(f"{path}\t{psnr:.2f} dB")
