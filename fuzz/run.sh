#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given seconds.
#   fuzz/run.sh SECONDS [TARGET...]     (targets: the fuzz/*.cpp stems; default all)
# Corpora live in build/fuzz-corpus/<target>, outside the repository. TOTO_FUZZ_BUILD
# names another build folder (default build/fuzz). Crash inputs go to build/fuzz-artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
toto_install_missing clang libclang-rt-14-dev
seconds=${1:?usage: fuzz/run.sh SECONDS [TARGET...]}
shift
build=${TOTO_FUZZ_BUILD:-build/fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOTO_FUZZ=ON
targets=("$@")
if ((${#targets[@]} == 0)); then
  for f in fuzz/*.cpp; do targets+=("$(basename "${f%.cpp}")"); done
fi
for t in "${targets[@]}"; do
  cmake --build "$build" --target "fuzz_$t" -j "$(nproc)"
  corpus=build/fuzz-corpus/$t
  mkdir -p "$corpus"
  seeds=()
  [ -d "fuzz/seeds/$t" ] && seeds=("fuzz/seeds/$t")
  echo "== fuzz_$t for ${seconds}s"
  mkdir -p build/fuzz-artifacts
  "$build"/fuzz/fuzz_$t -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
    -artifact_prefix=build/fuzz-artifacts/$t- \
    -print_final_stats=1 "$corpus" "${seeds[@]}"
done
