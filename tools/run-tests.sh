#!/bin/sh
# Installs what the build needs, builds both deliverables and the tests and runs every test, then
# builds the engine alone with its lanes on plain arrays and runs its tests.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-packages.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DBRIMVALE_BUILD_TESTS=ON -DBRIMVALE_BUILD_BENCHMARKS=ON
cmake --build "$root/build" -j "$(nproc)"

# Each test that opens windows starts an X server of its own (tests/support/test_display.sh), and
# the others run with none, so no X server is started here and no test uses the caller's DISPLAY.
ctest --test-dir "$root/build" --output-on-failure -j "$(nproc)"

# The engine's plain-array lanes, which machines without SSE2 run, held to the same bit-for-bit
# tests: a small separate build of the engine and its own tests only.
cmake -S "$root" -B "$root/build-plain-lanes" -DCMAKE_BUILD_TYPE=Release -DBRIMVALE_ENGINE_ONLY=ON -DBRIMVALE_PLAIN_LANES=ON
cmake --build "$root/build-plain-lanes" -j "$(nproc)"
ctest --test-dir "$root/build-plain-lanes" --output-on-failure -j "$(nproc)"
