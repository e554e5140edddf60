#!/usr/bin/env bash
# Fetches the real-firmware corpus, builds the recall tool and prints the
# font finder's recall table over every part; the same goes as data to
# build/corpus/recall.json and build/corpus/recall-{fonts,finds}.csv.
#   bash tests/corpus/recall.sh [kavrelfont_recall options]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${KAVRELFONT_BUILD:-$here/build}
cache=${KAVRELFONT_CORPUS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kavrelfont-corpus}

# A file the mirror no longer has is reported as not measured, not fatal.
python3 "$here/tests/corpus/fetch.py" --cache "$cache" "$here"/tests/corpus/realfirmware-*.json >&2 || [ $? -eq 3 ]

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
[ -f "$build/CMakeCache.txt" ] || cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target kavrelfont_recall >/dev/null

mkdir -p "$build/corpus"
exec "$build/tests/corpus/kavrelfont_recall" --cache "$cache" \
    --json "$build/corpus/recall.json" --csv "$build/corpus/recall" "$@"
