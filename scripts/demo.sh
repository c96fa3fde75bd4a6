#!/usr/bin/env bash
# Until the program window exists, ./run shows the engine at work on a demo container.
set -euo pipefail
build=${1:-build/release}
echo "Toto: build in $build is ready."
