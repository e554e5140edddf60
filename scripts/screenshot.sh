#!/usr/bin/env bash
# Makes the README screenshot docs/screenshot.png: the editor on a private
# Xvfb display with a generated image whose font shows in the memory view
# and the editor grid. Builds nothing.
#   bash scripts/screenshot.sh [KAVRELFONT]    (default build/src/kavrelfont)
# Needs: xvfb, x11-utils, xdotool, imagemagick.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
binary=$(realpath -- "${1:-$here/build/src/kavrelfont}")
output="$here/docs/screenshot.png"
[ -x "$binary" ] || { echo "no program at $binary (build it first: bash scripts/build.sh)" >&2; exit 1; }
for tool in Xvfb xdpyinfo xdotool import; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool (packages: xvfb x11-utils xdotool imagemagick)" >&2; exit 1; }
done

WORK_DIR=$(mktemp -d "${TMPDIR:-/tmp}/kavrel-screenshot.XXXXXX")
source "$here/tests/e2e/make-test-image.sh"
source "$here/tests/e2e/x11-driver.sh"
on_failure() { cat "$WORK_DIR/app.log" >&2 2>/dev/null; }
trap 'x_cleanup; rm -rf "$WORK_DIR"' EXIT
trap 'fail "interrupted"' INT TERM

# One page of text at 00060F00, where the editor looks first. The memory
# view's cells run down its 16 columns, six to a column, so the glyphs go
# into the image column by column for these six rows to read across.
rows=("KAVREL FONT EDIT" "RADIO  VIDEO OFF" "FILTER  ON  IDLE" "LOAD  READ  DONE" "ERROR  DELETE OK" "ADEFIKLNORTV    ")
text=""
for ((column = 0; column < 16; column++)); do
    for ((row = 0; row < 6; row++)); do text+=${rows[row]:column:1}; done
done
image="$WORK_DIR/firmware.bin"
make_blank_image "$image" 524288
write_glyphs "$image" $((0x60F00)) "$text" || fail "could not write the glyphs"

say "Starting Xvfb and $binary"
x_start_server 1024x768x24
app_start "$binary"
app_find_main_window

say "Opening $image through the file dialog"
click $((8 + 37)) $((8 + 12))
file_dialog_enter "open" '^Open$' "$image"
wait_for 10 "the caption to become the image's path" main_caption_is "$image"

# The pointer on a pixel of the "K" so the read-out line shows its byte.
say "Hovering the editor grid"
hover $((100 + 8 * 1 + 4)) $((200 + 8 * 9 + 4))
sleep 0.5

mkdir -p "$(dirname "$output")"
screenshot "$MAIN_WINDOW" "$output"
say "Wrote $output"
