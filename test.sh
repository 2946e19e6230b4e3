#!/usr/bin/env bash
# Builds and runs the whole test suite. Usage: ./test.sh [preset]   (default: dev; asan for the sanitizer build)
# With dev it then runs every fuzzing harness for 20 s (scripts/fuzz.sh, clang); the asan run leaves that out.
set -euo pipefail
cd "$(dirname "$0")"
preset="${1:-dev}"
./scripts/install-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset"
if [ "$preset" = dev ]; then
  ./scripts/fuzz.sh all 20
fi
