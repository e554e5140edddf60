#!/usr/bin/env bash
# Installs what is missing, builds, then starts the editor (run), runs every
# test (test) or the benchmarks (bench).
#   bash scripts/build.sh run | test | bench [benchmark options]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$here/build"
action=${1:-run}
shift || true

packages=(
    build-essential cmake qt6-base-dev fonts-dejavu-core fonts-wine
    libbenchmark-dev zlib1g-dev console-setup-linux kbd xfonts-utils seabios fonts-terminus-otb
    xvfb xauth xdotool x11-utils imagemagick openbox libx11-dev libxdamage-dev libxtst-dev
    desktop-file-utils appstream
    lintian file python3
    xfonts-base xfonts-terminus unifont pcf2bdf xz-utils bzip2 libfreetype-dev
    seabios u-boot-tools qemu-system-x86
)

install_missing() {
    local missing=()
    for package in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
    done
    ((${#missing[@]})) || return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build_all() {
    # A compiler cache, when the machine has one, keeps rebuilds after a pull short.
    local launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
    cmake --build "$build" -j"$(nproc)"
}

install_missing
build_all
case "$action" in
    run) exec "$build/src/kavrelfont" ;;
    test) ctest --test-dir "$build" --output-on-failure --timeout 600 ;;
    bench) exec "$build/bench/kavrelfont_bench" "$@" ;;
    *) echo "usage: bash scripts/build.sh run | test | bench" >&2; exit 2 ;;
esac
