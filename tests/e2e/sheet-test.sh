#!/usr/bin/env bash
# End-to-end test of the font sheets in the editor's window on a private X
# server, driven by real X pointer and key input only.
#   bash sheet-test.sh KAVREL OUTPUT-DIR CLOSE-WINDOW-HELPER
# Starts the program with a generated image, exports 256 glyphs through
# File > Export Glyphs as PNG..., redraws one pixel of the sheet with
# ImageMagick, imports it through File > Import Glyphs from PNG... and checks
# that exactly that bit changed; then Ctrl+Z and Ctrl+Y, and Ctrl+C, ">>",
# Ctrl+V through the X clipboard. On a failure it leaves
# OUTPUT-DIR/e2e-sheet-failure.png (the whole screen).
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/make-test-image.sh"
source "$here/x11-driver.sh"
x_test_setup sheet "convert identify od cmp" "$@"
rm -f "$output/e2e-sheet-failure.png"
FAILURE_SHOT="$output/e2e-sheet-failure.png"
trap x_cleanup EXIT
trap 'fail "interrupted"' INT TERM

image="$WORK_DIR/firmware.bin"
pristine="$WORK_DIR/firmware.orig"
sheet="$WORK_DIR/font.png"
edited="$WORK_DIR/font-edited.png"
first_glyph=397056 # 00060F00, where the editor starts

# Without a window manager the program takes the keyboard focus only when
# it is clicked: a click on the "Memory View" caption, which does nothing.
focus_main_window() { click $((272 + 20)) $((24 + 5)); }

# menu_item MENU-KEY ITEM-KEY: opens a menu by its mnemonic and runs one of
# its items by its own.
menu_item() {
    focus_main_window
    xdotool key "alt+$1"
    sleep 0.5
    xdotool key "$2"
}

# The image's bytes that differ from the pristine copy, one a line: offset
# + 1, old and new in octal, as cmp -l gives them; empty when none.
changes() { cmp -l "$pristine" "$image" 2>/dev/null | awk '{ print $1, $2 + 0, $3 + 0 }'; }
changes_are() { [ "$(changes)" = "$1" ]; }
file_exists() { [ -s "$1" ]; }

say "Making a test image with glyphs at offset $first_glyph"
make_ramp_image "$image" 524288
write_glyphs "$image" "$first_glyph" "KAVREL FONT EDITOR" || fail "could not write the glyphs"
cp "$image" "$pristine"

say "Starting Xvfb and $binary with the image"
x_start_server 1024x768x24
app_start "$binary" "$image"
app_find_main_window "$image"

say "File > Export Glyphs as PNG..."
menu_item f e
app_wait_window 20 '^Export Glyphs as PNG$' "the sheet dialog"
say "  sheet dialog up; Return takes 256 glyphs, 16 columns, scale 1"
sheet_dialog=$FOUND_WINDOW
wait_for 5 "the sheet dialog to take the keyboard focus" eval '[ "$(focused_window)" = "$sheet_dialog" ]'
xdotool key Return
# Typed without its suffix: the sheet's save dialog adds ".png".
file_dialog_enter "save" '^Save As$' "${sheet%.png}"
wait_for 10 "the sheet $sheet to be written" file_exists "$sheet"
text=$(identify -format '%[Offset] %[Layout] %[Glyph Width]x%[Glyph Height] %[Count] %[Columns] %[Scale]' "$sheet")
[ "$text" = "00060F00 ORD 8x20 256 16 1" ] || fail "the sheet's text is '$text'"
[ "$(identify -format '%wx%h' "$sheet")" = "143x335" ] || fail "the sheet is $(identify -format '%wx%h' "$sheet") pixels"
say "  $sheet: $text"

# Pixel (0, 0) of the first glyph is the top bit of its first byte.
old=$(byte_at "$image" $first_glyph)
if [ $((old & 0x80)) -ne 0 ]; then colour=white; else colour=black; fi
new=$((old ^ 0x80))
say "Drawing pixel (0, 0) $colour with ImageMagick"
convert "$sheet" -fill "$colour" -draw 'point 0,0' "$edited" || fail "convert could not edit the sheet"
one_change=$(printf '%d %o %o' $((first_glyph + 1)) "$old" "$new")

say "File > Import Glyphs from PNG..."
menu_item f i
file_dialog_enter "open" '^Open$' "$edited"
wait_for 10 "the import to flip exactly the top bit of byte $first_glyph" changes_are "$one_change"
say "  only byte $first_glyph changed, from $old to $new"

say "Ctrl+Z, then Ctrl+Y"
focus_main_window
xdotool key ctrl+z
wait_for 10 "Ctrl+Z to give the image back its bytes" changes_are ""
xdotool key ctrl+y
wait_for 10 "Ctrl+Y to import again" changes_are "$one_change"
xdotool key ctrl+z
wait_for 10 "the second Ctrl+Z" changes_are ""
say "  undone, redone and undone again"

say "Ctrl+C, \">>\", Ctrl+V through the X clipboard"
xdotool key ctrl+c
click $((120 + 10)) $((56 + 12))
xdotool key ctrl+v
glyph_pasted() { [ "$(od -An -tu1 -j $((first_glyph + 20)) -N 20 "$image")" = "$(od -An -tu1 -j $first_glyph -N 20 "$pristine")" ]; }
wait_for 10 "the second glyph to become a copy of the first" glyph_pasted
[ "$(changes | awk '$1 <= '$((first_glyph + 20))' || $1 > '$((first_glyph + 40)))" = "" ] ||
    fail "the paste changed bytes outside the second glyph: $(changes | head -5)"
say "  the second glyph is now a copy of the first"

"$close_helper" "$MAIN_WINDOW" || fail "could not ask the window to close"
wait_for 10 "the program to end after the close request" eval '! app_running'
wait "$APP_PID"
status=$?
APP_PID=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"

say "PASS in $(elapsed) s"
