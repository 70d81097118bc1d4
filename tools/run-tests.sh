#!/bin/sh
# Installs what the build needs, builds both deliverables and the tests and runs every test, then
# builds the engine alone with its lanes on plain arrays and runs its tests.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-packages.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DBRIMVALE_BUILD_TESTS=ON -DBRIMVALE_BUILD_BENCHMARKS=ON
cmake --build "$root/build" -j "$(nproc)"

# Tests that open windows need an X server; JUCE also wants a window manager's atoms on it.
if [ -z "${DISPLAY:-}" ]; then
    display=:97
    Xvfb "$display" -noreset -screen 0 1920x1080x24 >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
    export DISPLAY="$display"
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        xprop -root >/dev/null 2>&1 && break
        sleep 0.5
    done
    xprop -root -f WM_STATE 32c -set WM_STATE 0
    xprop -root -f WM_PROTOCOLS 32c -set WM_PROTOCOLS 0
fi

ctest --test-dir "$root/build" --output-on-failure -j "$(nproc)"

# The engine's plain-array lanes, which machines without SSE2 run, held to the same bit-for-bit
# tests: a small separate build of the engine and its own tests only.
cmake -S "$root" -B "$root/build-plain-lanes" -DCMAKE_BUILD_TYPE=Release -DBRIMVALE_ENGINE_ONLY=ON -DBRIMVALE_PLAIN_LANES=ON
cmake --build "$root/build-plain-lanes" -j "$(nproc)"
ctest --test-dir "$root/build-plain-lanes" --output-on-failure -j "$(nproc)"
