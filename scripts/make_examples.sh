#!/usr/bin/env bash
# Makes the example files: the figure, its walk, the texture sheet and the
# sprite sheet (scripts/make_examples.py), then the project set walker.*,
# saved by the editor's own commands from them (tests/tools/example_project).
# Needs python3 and the test build (scripts/setup.sh build).
# Usage: scripts/make_examples.sh [folder, default examples/] [build-dir, default build/]
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
out="$(mkdir -p "${1:-$repo/examples}" && cd "${1:-$repo/examples}" && pwd)"
build="$(cd "${2:-$repo/build}" && pwd)"
cmake --build "$build" --target example_project >/dev/null
python3 "$repo/scripts/make_examples.py" "$out"
cd "$out"
"$build/tests/example_project"
rm -f kinetor.log
