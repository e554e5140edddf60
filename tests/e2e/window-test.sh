#!/usr/bin/env bash
# End-to-end test of the editor's window on a private X server, driven by
# real X pointer and key input only.
#   bash window-test.sh KAVRELFONT OUTPUT-DIR CLOSE-WINDOW-HELPER
# Opens a generated image through the file dialog, edits pixels through the
# memory view and the editor grid in four geometries, saves a block through
# the save dialog, closes the window and checks every byte on disk. Then
# starts the program again with the image and --at on its command line and
# moves through it with Page Down and Ctrl+G.
# Leaves OUTPUT-DIR/e2e-window.png (the window before closing) and, on a
# failure, OUTPUT-DIR/e2e-failure.png (the whole screen).
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/make-test-image.sh"
source "$here/x11-driver.sh"
x_test_setup window "convert od cmp dd" "$@"
rm -f "$output/e2e-window.png" "$output/e2e-failure.png"
FAILURE_SHOT="$output/e2e-failure.png"
trap x_cleanup EXIT
trap 'fail "interrupted"' INT TERM

image="$WORK_DIR/firmware.bin"
pristine="$WORK_DIR/firmware.orig"
block="$WORK_DIR/block.bin"
image_size=524288
first_page=397056 # 00060F00, where the memory view and the editor start

# --- expected positions, all in pixels of the 412 x 473 client area ---
memory_left=272 memory_top=44
grid_centre_x=132 grid_centre_y=280

# Grid position of the centre of glyph pixel (column, row) in a grid of the
# given size; the grid is centred on (132, 280).
grid_point() { # width-pixels height-rows column row -> "x y"
    local w=$((8 * $1)) h=$((8 * $2))
    echo "$((grid_centre_x - w / 2 + 8 * $3 + 4)) $((grid_centre_y - h / 2 + 8 * $4 + 4))"
}

# Clicks one glyph pixel and waits until the file holds its byte with the
# bit flipped. Records the edit for the final comparison.
declare -A edits=()
toggle_pixel() { # description width-pixels height-rows column row offset bit-column
    local what=$1 offset=$6 bit=$7 point before after
    point=$(grid_point "$2" "$3" "$4" "$5")
    before=$(byte_at "$image" "$offset")
    after=$((before ^ (0x80 >> bit)))
    # Two moves: the read-out follows the pointer, the click uses the last one.
    hover ${point% *} ${point#* }
    click ${point% *} ${point#* }
    wait_for 10 "byte $offset to change from $before to $after after $what" byte_is "$image" "$offset" "$after"
    edits[$offset]=$after
    say "  $what: grid pixel ($4, $5) flipped byte $offset from $before to $after"
}

say "Making a $image_size-byte test image with glyphs at offset $first_page"
make_ramp_image "$image" "$image_size"
write_glyphs "$image" "$first_page" "KAVREL FONT EDITOR" || fail "could not write the glyphs"
cp "$image" "$pristine"

say "Starting Xvfb"
x_start_server 1024x768x24
say "  display $DISPLAY"

say "Starting $binary (QT_QPA_PLATFORM=xcb)"
app_start "$binary"
app_find_main_window
caption=$(window_name "$MAIN_WINDOW")
say "  main window $MAIN_WINDOW '$caption' at $WIN_X,$WIN_Y, $WIN_WIDTH x $WIN_HEIGHT"
[ "$caption" = "Kavrel Font Editor" ] || fail "caption before Open is '$caption'"
say "  menu bar $CLIENT_TOP pixels high above the client area"
[ "$CLIENT_TOP" -gt 10 ] && [ "$CLIENT_TOP" -lt 60 ] || fail "no menu bar above the client area: window is $WIN_WIDTH x $WIN_HEIGHT"
status_height=$((WIN_HEIGHT - CLIENT_TOP - 473))
say "  status line $status_height pixels high below it"
[ "$WIN_WIDTH" = 412 ] && [ "$status_height" -gt 10 ] && [ "$status_height" -lt 60 ] ||
    fail "no 412 x 473 client area between a menu bar and a status line: window is $WIN_WIDTH x $WIN_HEIGHT"
# Centred on the 1024 x 768 screen.
centred="306,$(((768 - WIN_HEIGHT) / 2))"
[ "$WIN_X,$WIN_Y" = "$centred" ] || fail "window placed at $WIN_X,$WIN_Y, not centred at $centred"

# A file-size limit must make a write fail with EFBIG, reported like any
# other failed write, not kill the editor in the middle of a merge.
sigign=$(awk '/^SigIgn:/ {print $2}' "/proc/$APP_PID/status")
[ -n "$sigign" ] && (( (0x$sigign >> ($(kill -l XFSZ) - 1)) & 1 )) ||
    fail "the program does not ignore SIGXFSZ (SigIgn ${sigign:-unknown})"
say "  SIGXFSZ is ignored"

say "Pressing Open and typing the image's path"
click $((8 + 37)) $((8 + 12))
file_dialog_enter "open" '^Open$' "$image"
wait_for 10 "the caption to become the image's path" main_caption_is "$image"
say "  caption is '$(window_name "$MAIN_WINDOW")'"

say "Clicking memory-view cell column 2, row 3 (height 20), then a pixel of its glyph"
hover $((memory_left + 2 * 8 + 4)) $((memory_top + 3 * 20 + 10))
click $((memory_left + 2 * 8 + 4)) $((memory_top + 3 * 20 + 10))
symbol=$((first_page + (6 * 2 + 3) * 20))
toggle_pixel "8 x 20" 8 20 3 5 $((symbol + 5)) 3

# Radio items share the group's height below its title evenly; these points
# lie inside item "16" of "Width" (4 items) and item "24" of "Height"
# (5 items) for any title height from 10 to 16 pixels, on the indicator.
say "Choosing width 16 and clicking a pixel in the glyph's right half"
click $((144 + 12)) $((4 + 36))
toggle_pixel "16 x 20" 16 20 14 7 $((symbol + 20 + 7)) 6

say "Choosing height 24 and clicking a pixel in row 22"
click $((200 + 12)) $((4 + 43))
symbol=$((first_page + (6 * 2 + 3) * 24))
toggle_pixel "16 x 24" 16 24 1 22 $((symbol + 22)) 1

say "Checking SubTitle and clicking a pixel in the right byte of row 10"
click $((196 + 7)) $((452 + 8))
symbol=$((first_page + (6 * 2 + 3) * 36))
# The memory view is drawn now and not again after the pixel click.
page_drawn="$WORK_DIR/page-as-drawn.bin"
dd if="$image" of="$page_drawn" bs=1 skip=$first_page count=$((96 * 36)) status=none
toggle_pixel "subtitle 16 x 18" 16 18 12 10 $((symbol + 2 * 10 + 1)) 4

say "Typing From 00060F00 and To 00061200, then running Save Block"
block_from=$first_page block_to=$((0x61200))
for field in "392 00060F00" "416 00061200"; do
    click $((304 + 34)) $((${field% *} + 10))
    xdotool key ctrl+a
    xdotool type --delay 10 "${field#* }"
done
click $((272 + 32)) $((444 + 12))
file_dialog_enter "save" '^Save' "$block"
block_size() { [ -f "$block" ] && [ "$(stat -c %s "$block")" -eq $((block_to - block_from)) ]; }
wait_for 10 "$block to hold $((block_to - block_from)) bytes" block_size
if app_windows '^Warning$' | grep -q .; then fail "Save Block showed a warning"; fi
cmp "$block" <(tail -c +$((block_from + 1)) "$image" | head -c $((block_to - block_from))) ||
    fail "the saved block differs from image bytes $block_from to $((block_to - 1))"
say "  $block holds image bytes $block_from to $((block_to - 1))"

say "Hovering the grid and taking a screenshot"
point=$(grid_point 16 18 3 4)
hover ${point% *} ${point#* }
sleep 0.5
screenshot "$MAIN_WINDOW" "$output/e2e-window.png"
say "  $output/e2e-window.png"

# The screen must show what the file holds: every square of the subtitle grid
# (black for a set bit, white for a clear one, sampled at the square's
# centre) and every pixel of the memory view (silver on the cell lines), as
# it was when the view was last drawn: a pixel click does not redraw it.
grey_pixels() { # x y width height -> one grey value 0..255 per line
    convert "$output/e2e-window.png" -crop "$3x$4+$1+$(($2 + CLIENT_TOP))" +repage -colorspace gray -depth 8 gray:- |
        od -An -tu1 -v | tr -s ' ' '\n' | sed '/^$/d'
}
file_bytes() { od -An -tu1 -v -j "$2" -N "$3" "$1" | tr -s ' ' '\n' | sed '/^$/d'; }

say "Comparing the subtitle grid on screen with the file"
mismatch=$(awk -v symbol=$symbol '
    FNR == NR { byte[FNR - 1] = $1; next }
    { x = (FNR - 1) % 128; y = int((FNR - 1) / 128)
      if (x % 8 != 4 || y % 8 != 4) next
      column = int(x / 8); row = int(y / 8)
      b = byte[2 * row + int(column / 8)]; set = int(b / 2 ^ (7 - column % 8)) % 2
      want = set ? 0 : 255
      if ($1 != want) { printf "square (%d, %d): grey %d, byte %d says %d\n", column, row, $1, symbol + 2 * row + int(column / 8), want; bad++ } }
    END { exit bad > 0 }' <(file_bytes "$image" $symbol 36) <(grey_pixels 68 208 128 144)) ||
    fail "grid differs from the file: $(head -5 <<<"$mismatch")"

# memory_view_mismatch FILE OFFSET HEIGHT: the first wrong pixels of the
# memory view in the last screenshot against a page of HEIGHT-byte cells
# read from FILE at OFFSET; empty when every pixel matches.
memory_view_mismatch() {
    awk -v h="$3" '
    FNR == NR { byte[FNR - 1] = $1; next }
    { x = (FNR - 1) % 128; y = int((FNR - 1) / 128)
      i = int(x / 8); j = int(y / h); r = y % h
      if ((x % 8 == 0 && x > 0) || (r == 0 && y > 0)) want = 192
      else { b = byte[(6 * i + j) * h + r]; want = int(b / 2 ^ (7 - x % 8)) % 2 ? 0 : 255 }
      if ($1 != want) { printf "pixel (%d, %d): grey %d, want %d\n", x, y, $1, want; if (++bad == 5) exit 1 } }
    END { exit bad > 0 }' <(file_bytes "$1" "$2" $((96 * $3))) <(grey_pixels $memory_left $memory_top 128 $((6 * $3)))
}

say "Comparing the memory view (height 36) on screen with the file as it was drawn"
mismatch=$(memory_view_mismatch "$page_drawn" 0 36) || fail "memory view differs from the file: $mismatch"

say "Closing the window (WM_DELETE_WINDOW, as from a close box)"
"$close_helper" "$MAIN_WINDOW" || fail "could not ask the window to close"
wait_for 10 "the program to end after the close request" eval '! app_running'
wait "$APP_PID"
status=$?
APP_PID=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"
say "  the program ended with status 0"

say "Checking that the image holds exactly the ${#edits[@]} edits"
expected=$(for offset in "${!edits[@]}"; do
    printf '%d %o %o\n' $((offset + 1)) "$(byte_at "$pristine" "$offset")" "${edits[$offset]}"
done | sort -n)
actual=$(cmp -l "$pristine" "$image" | awk '{ print $1, $2 + 0, $3 + 0 }')
[ "$actual" = "$expected" ] || fail "image changes differ; expected (offset+1, old, new in octal):
$expected
found:
$actual"
[ "$(stat -c %s "$image")" -eq "$image_size" ] || fail "the image's size changed"

# --- a second run from the command line, driven by shortcuts ---
memory_view_shows() { # page: takes a screenshot and compares the height-20 view
    screenshot "$MAIN_WINDOW" "$output/e2e-window.png"
    memory_view_mismatch "$image" "$1" 20 >/dev/null
}

start_page=$((0x61000))
say "Starting $binary --at 61000 with the image on its command line"
app_start "$binary" --at 61000 "$image"
app_find_main_window "$image"
say "  main window $MAIN_WINDOW '$(window_name "$MAIN_WINDOW")', $WIN_WIDTH x $WIN_HEIGHT"
[ "$WIN_WIDTH x $((WIN_HEIGHT - CLIENT_TOP - status_height))" = "412 x 473" ] || fail "client area is not 412 x 473 after a start with a file"
wait_for 10 "the memory view to show page $start_page" memory_view_shows $start_page
say "  the memory view shows the page at 00061000"

say "Pressing Page Down (next page)"
# Without a window manager the keys go to the window under the pointer.
click $((272 + 20)) $((24 + 5))
xdotool key Next
wait_for 10 "the memory view to show page $((start_page + 96 * 20)) after Page Down" memory_view_shows $((start_page + 96 * 20))
say "  the memory view moved one page of $((96 * 20)) bytes on"

say "Pressing Ctrl+G, typing 00060F00 and Return"
xdotool key ctrl+g
xdotool type --delay 10 00060F00
xdotool key Return
wait_for 10 "the memory view to show page $first_page after Ctrl+G" memory_view_shows $first_page
say "  the memory view shows the page at 00060F00"

"$close_helper" "$MAIN_WINDOW" || fail "could not ask the window to close"
wait_for 10 "the program to end after the close request" eval '! app_running'
wait "$APP_PID"
status=$?
APP_PID=""
[ "$status" -eq 0 ] || fail "the second run ended with status $status"

say "PASS in $(elapsed) s"
