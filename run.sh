#!/usr/bin/env bash
# Builds and runs the game. Arguments go to the game: ./run.sh --headless --frames 600
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target hushling
exec ./build/release/apps/hushling/hushling --data "$(pwd)/data" "$@"
