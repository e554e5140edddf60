#!/usr/bin/env bash
# Screenshots of the editor as people see it: on a private Xvfb display
# under the openbox window manager, with a real VGA BIOS open (SeaBIOS's
# vgabios-stdvga.bin, its 8 x 16 font at 000073C0), at the scales 1, 1.5
# and 2. For each scale it saves the main window with its status line, the
# Edit > Glyphs menu open, Glyph Operations, Find Fonts after its scan and
# Render from Font, each framed by the window manager, as
# OUTPUT-DIR/SCALE-NAME.png; with --readme it also makes the README's
# docs/screenshot.png (the main window at scale 1). Builds nothing.
#   bash scripts/screenshots.sh [--readme] [KAVRELFONT [OUTPUT-DIR]]
#       (defaults build/src/kavrelfont and build/screens)
# Needs: xvfb, x11-utils, xdotool, imagemagick, openbox, seabios.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
readme=false
[ "${1:-}" = --readme ] && { readme=true; shift; }
binary=$(realpath -- "${1:-$here/build/src/kavrelfont}")
output=$(realpath -m -- "${2:-$here/build/screens}")
bios=/usr/share/seabios/vgabios-stdvga.bin
[ -x "$binary" ] || { echo "no program at $binary (build it first: bash scripts/build.sh)" >&2; exit 1; }
[ -r "$bios" ] || { echo "no VGA BIOS at $bios (package seabios)" >&2; exit 1; }
for tool in Xvfb xdpyinfo xprop xdotool import convert openbox; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool (packages: xvfb x11-utils xdotool imagemagick openbox)" >&2; exit 1; }
done

# A short folder name, so the caption shows the whole path.
WORK_DIR=$(mktemp -d "${TMPDIR:-/tmp}/fw.XXXXXX")
source "$here/tests/e2e/x11-driver.sh"
WM_PID=""
stop_all() {
    x_cleanup_app_and_wm
    x_cleanup
}
x_cleanup_app_and_wm() {
    stop_process "$APP_PID"
    APP_PID=""
    stop_process "$WM_PID"
    WM_PID=""
}
trap 'stop_all; rm -rf "$WORK_DIR"' EXIT
trap 'fail "interrupted"' INT TERM
mkdir -p "$output"

# The "A" of the font, so the memory view starts at the capitals and the
# grid shows a letter.
font=$((0x73C0))
glyph=$((font + 0x41 * 16))

wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# The window with its frame, as the desktop shows it.
framed_shot() { timeout 30 import -silent -frame -window "$1" "$2" || fail "could not take a screenshot into $2"; }

# A rectangle of the screen: the main window's frame and whatever lies over it.
screen_shot() { # file left top width height
    timeout 30 import -silent -window root -crop "$4x$5+$2+$3" +repage "$1" || fail "could not take a screenshot into $1"
}

# The frame around the main window: its left, top, width and height on the screen.
main_frame() {
    local left top right bottom
    read -r left right top bottom < <(xprop -id "$MAIN_WINDOW" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    echo "$((WIN_X - left)) $((WIN_Y - top)) $((WIN_WIDTH + left + right)) $((WIN_HEIGHT + top + bottom))"
}

focus_main() { timeout 10 xdotool windowactivate --sync "$MAIN_WINDOW" >/dev/null 2>&1 || fail "could not focus the main window"; }

# close_tool WINDOW: Esc closes every tool window.
close_tool() {
    timeout 10 xdotool windowactivate --sync "$1" >/dev/null 2>&1
    xdotool key Escape
    wait_for 10 "the tool window to close on Esc" window_gone "$1"
}

shots_at() { # scale name
    local scale=$1 name=$2 size
    say "Scale $scale"
    image="$WORK_DIR/vgabios-stdvga.bin"
    cp "$bios" "$image"
    x_start_server 2400x1500x24
    XDG_CONFIG_HOME="$WORK_DIR/wm-config" openbox --sm-disable >"$WORK_DIR/openbox.log" 2>&1 &
    WM_PID=$!
    wait_for 20 "openbox to manage the screen" wm_ready
    X_SCALE=$scale
    app_start /usr/bin/env QT_SCALE_FACTOR="$scale" "$binary" --at "$(printf '%08X' "$glyph")" --width 8 --height 16 "$(basename "$image")"
    app_find_main_window "$image"
    focus_main

    # The pointer on a pixel of the "A" so the read-out line shows its byte;
    # the 8 x 16 grid is centred on (132, 280) in the client area.
    # Moved again once the window manager has placed the window.
    hover $((132 - 32 + 8 * 3 + 4)) $((280 - 64 + 8 * 5 + 4))
    sleep 0.3
    hover $((132 - 32 + 8 * 3 + 3)) $((280 - 64 + 8 * 5 + 4))
    sleep 0.5
    framed_shot "$MAIN_WINDOW" "$output/$name-main.png"

    # Edit > Glyphs open over the main window, from the keyboard.
    xdotool key alt+e
    sleep 0.3
    xdotool key g
    sleep 0.5
    read -r left top width height < <(main_frame)
    screen_shot "$output/$name-edit-glyphs-menu.png" "$left" "$top" "$((width * 3 / 2))" "$height"
    xdotool key Return
    app_wait_window 20 '^Glyph Operations$' "Glyph Operations"
    sleep 0.5
    framed_shot "$FOUND_WINDOW" "$output/$name-glyph-operations.png"
    close_tool "$FOUND_WINDOW"

    focus_main
    xdotool key alt+t f
    app_wait_window 20 '^Find Fonts$' "Find Fonts"
    # The scan of 39 KiB ends at once; the list and its pictures need a moment.
    sleep 1.5
    framed_shot "$FOUND_WINDOW" "$output/$name-find-fonts.png"
    close_tool "$FOUND_WINDOW"

    focus_main
    xdotool key alt+t r
    app_wait_window 20 '^Render from Font$' "Render from Font"
    sleep 1
    framed_shot "$FOUND_WINDOW" "$output/$name-render-from-font.png"
    close_tool "$FOUND_WINDOW"

    if [ "$scale" = 1 ] && $readme; then
        cp "$output/$name-main.png" "$here/docs/screenshot.png"
        say "Wrote $here/docs/screenshot.png"
    fi
    x_cleanup_app_and_wm
    x_cleanup
    cmp -s "$bios" "$image" || fail "the screenshots changed the image"
}

shots_at 1 scale1
shots_at 1.5 scale1.5
shots_at 2 scale2
say "Wrote $(ls "$output"/scale*.png | wc -l) pictures into $output"
