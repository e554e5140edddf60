#!/usr/bin/env bash
# Runs kavrelfont_framebench on a private Xvfb display (no window manager):
# the editor with a 512 KiB image on the disk of OUTPUT-DIR against the bare
# Qt window, both on the xcb platform at scale 1.
#   bash framebench.sh FRAMEBENCH BARE KAVRELFONT OUTPUT-DIR [ROUNDS [CLICKS]]
# KAVREL_FRAMEBENCH_IMAGE_SIZE sets the image's size in bytes (524288).
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
[ $# -ge 4 ] || { echo "usage: $0 FRAMEBENCH BARE KAVRELFONT OUTPUT-DIR [ROUNDS [CLICKS]]" >&2; exit 2; }
framebench=$(realpath -- "$1")
bare=$(realpath -- "$2")
editor=$(realpath -- "$3")
rounds=${5:-10}
clicks=${6:-10}
source "$here/../../tests/e2e/x11-driver.sh"
WORK_DIR=$(realpath -m -- "$4")/framebench-work
rm -rf "$WORK_DIR"
mkdir -p "$WORK_DIR"
trap x_cleanup EXIT

# On the disk, not in /tmp, so a pixel click's flush is a real one.
image="$WORK_DIR/firmware.bin"
head -c "${KAVREL_FRAMEBENCH_IMAGE_SIZE:-524288}" /dev/zero >"$image"
x_start_server 1024x768x24
mkdir -m 700 "$WORK_DIR/runtime"
export QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$WORK_DIR/config" XDG_RUNTIME_DIR="$WORK_DIR/runtime" LC_ALL=C.UTF-8
unset QT_SCALE_FACTOR QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE
"$framebench" "$rounds" "$clicks" -- "$bare" -- "$editor" --at 00060000 --width 8 --height 16 "$image"
