#!/bin/sh
# Installs what the build needs, builds the standalone program and starts it.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-packages.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DBRIMVALE_BUILD_TESTS=OFF
cmake --build "$root/build" --target Brimvale_Standalone -j "$(nproc)"
exec "$root/build/Brimvale_artefacts/Release/Standalone/Brimvale"
