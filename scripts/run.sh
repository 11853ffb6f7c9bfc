#!/usr/bin/env bash
# Set up, build and start the editor. With one argument (a WAD script) the
# WAD is built in batch and the program quits.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build
exec ./build/app/kinetor "$@"
