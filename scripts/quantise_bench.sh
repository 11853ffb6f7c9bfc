#!/usr/bin/env bash
# The colour quantiser beside ImageMagick and pngquant on one 256 x 1024
# true-colour sheet (ImageMagick's built-in images, noise, gradients; no key
# texel): CPU time of each (best of 3) and PSNR against the original.
# Usage: scripts/quantise_bench.sh [build-dir] [work-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
work="${2:-$(mktemp -d)}"
mkdir -p "$work"
bench="$build/bench/bench_textures_quantise"
[ -x "$bench" ] || { echo "build the benchmarks first (-DKINETOR_BENCH=ON)"; exit 1; }
command -v pngquant >/dev/null || { echo "pngquant is not installed (apt: pngquant)"; exit 1; }

convert -seed 4 \
  \( rose: -resize '256x256!' \) \
  \( -size 256x256 plasma:fractal \) \
  \( -size 256x128 gradient:red-blue \) \( -size 256x128 gradient:yellow-black -rotate 90 -resize '256x128!' \) \
  \( -size 256x256 xc:gray50 -attenuate 0.6 +noise Gaussian \) \
  -append -depth 8 "$work/sheet.ppm"
# The key colour (255, 0, 255) must not occur: nudge any such texel.
/usr/bin/python3 - "$work/sheet.ppm" <<'PY'
import sys
import numpy as np
from PIL import Image
a = np.asarray(Image.open(sys.argv[1]).convert("RGB")).copy()
key = (a[:, :, 0] == 255) & (a[:, :, 1] == 0) & (a[:, :, 2] == 255)
a[key, 0] = 254
Image.fromarray(a).save(sys.argv[1])
print(f"sheet {a.shape[1]}x{a.shape[0]}, {int(key.sum())} key texels nudged")
PY
convert "$work/sheet.ppm" "$work/sheet.png"

# CPU seconds (user + system, children included), best of 3: the machine may
# be shared, so wall time would measure the others. ImageMagick runs on one
# thread, as quantise_image does.
export MAGICK_THREAD_LIMIT=1 OMP_NUM_THREADS=1
seconds() { local best=999; for _ in 1 2 3; do
    local t; t=$( { TIMEFORMAT='%U %S'; time "$@" >/dev/null 2>&1; } 2>&1 | awk '{print $1 + $2}')
    best=$(awk -v a="$t" -v b="$best" 'BEGIN {print (a < b) ? a : b}'); done; echo "$best"; }

plain=$(seconds convert "$work/sheet.ppm" "$work/copy.ppm")
magick=$(seconds convert "$work/sheet.ppm" +dither -colors 256 "$work/magick.ppm")
pngq=$(seconds pngquant --nofs --force --output "$work/pngquant.png" 256 "$work/sheet.png")
KINETOR_QUANTISE_SHEET="$work/sheet.ppm" KINETOR_QUANTISE_OUT="$work/kinetor.ppm" \
  "$bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true --benchmark_format=csv \
  2>/dev/null > "$work/bench.csv"
# CSV columns: name, iterations, real_time, cpu_time (milliseconds).
ours=$(awk -F, '/_mean/ {print $4 / 1000; exit}' "$work/bench.csv")
net=$(awk -v a="$magick" -v b="$plain" 'BEGIN {print a - b}')

printf "quantise_image\t%.3f s\n" "$ours"
printf "convert -colors\t%.3f s (plain convert %.3f s, net %.3f s)\n" "$magick" "$plain" "$net"
printf "pngquant --nofs\t%.3f s (PNG in and out included)\n" "$pngq"
printf "speed vs ImageMagick net: %.1fx\n" "$(awk -v a="$net" -v b="$ours" 'BEGIN {print a / b}')"
/usr/bin/python3 scripts/image_psnr.py "$work/sheet.ppm" "$work/kinetor.ppm" "$work/magick.ppm" "$work/pngquant.png"
echo "images in $work"
