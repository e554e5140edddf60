#!/bin/bash
# Builds the sheet decoder's fuzz target with clang (libFuzzer, ASan, UBSan)
# in a build folder of its own and runs it for a while on the seed sheets.
# Fails when the fuzzer finds a crash, a leak or undefined behaviour; the
# input that caused it is left in the build folder.
#
#   bash tests/fuzz/run-sheet-fuzzer.sh SOURCE-FOLDER BUILD-FOLDER [SECONDS]
set -euo pipefail

source=$(realpath "$1")
build=$2
seconds=${3:-20}
clang=$(command -v clang++ || command -v clang++-14)
launcher=()
if command -v ccache > /dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

cmake -S "$source" -B "$build" -DKAVREL_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER="$clang" "${launcher[@]}" \
    -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize=vptr -fno-sanitize-recover=undefined" \
    > "$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" --target fuzz_sheet -j3

# New inputs go to a corpus in the build folder, never into the sources.
corpus="$build/corpus"
mkdir -p "$corpus"
cd "$build"
"$build/tests/fuzz/fuzz_sheet" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    "$corpus" "$source/tests/fuzz/seeds"
