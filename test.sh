#!/usr/bin/env bash
# Builds and runs the whole test suite. Usage: ./test.sh [preset]   (default: dev; asan for the sanitizer build)
set -euo pipefail
cd "$(dirname "$0")"
preset="${1:-dev}"
./scripts/install-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset"
