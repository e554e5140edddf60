# Drives kavrelfont on a private Xvfb display with real X input (xdotool).
# Source this file (bash), call x_test_setup (or set WORK_DIR to a writable
# folder yourself), then call x_start_server, app_start and app_find_main_window; x_cleanup stops
# both processes and belongs in an EXIT trap.
# Needs: Xvfb (xvfb), xdpyinfo (x11-utils), xdotool, import (imagemagick).
# Positions given to the click and hover functions are pixels in the main
# window's 412 x 473 client area. Without a window manager the X window is
# the whole main window and sits where the program placed it; the client
# area lies CLIENT_TOP pixels down, below the menu bar and above the status
# line. With X_SCALE set to the program's QT_SCALE_FACTOR (1.5, 2) positions
# are still client pixels; the driver scales them to the screen's.

# x_test_setup NAME "TOOL ..." KAVRELFONT OUTPUT-DIR CLOSE-WINDOW-HELPER
# checks a window test's arguments and the tools it needs besides the X
# ones, sets binary, output and close_helper to full paths, and WORK_DIR to
# a fresh OUTPUT-DIR/e2e-NAME-work.
x_test_setup() {
    local name=$1 tools=$2 tool
    shift 2
    [ $# -eq 3 ] || { echo "usage: $0 KAVRELFONT OUTPUT-DIR CLOSE-WINDOW-HELPER" >&2; exit 2; }
    binary=$(realpath -- "$1")
    output=$(realpath -m -- "$2")
    close_helper=$(realpath -- "$3")
    for tool in Xvfb xdpyinfo xdotool import timeout $tools; do
        command -v "$tool" >/dev/null || { echo "missing tool: $tool (packages: xvfb x11-utils xdotool imagemagick)" >&2; exit 1; }
    done
    [ -x "$binary" ] || { echo "no program at $binary" >&2; exit 1; }
    [ -x "$close_helper" ] || { echo "no close helper at $close_helper" >&2; exit 1; }
    mkdir -p "$output"
    WORK_DIR="$output/e2e-$name-work"
    rm -rf "$WORK_DIR"
    mkdir -p "$WORK_DIR"
}

XVFB_PID=""
APP_PID=""
APP_STATUS=""
MAIN_WINDOW=""
WIN_X=0
WIN_Y=0
CLIENT_HEIGHT=473
CLIENT_TOP=0
X_SCALE=${X_SCALE:-1}
STARTED_US=${EPOCHREALTIME/./}

now_us() { echo "${EPOCHREALTIME/./}"; }

elapsed() {
    local us=$(($(now_us) - STARTED_US))
    printf '%d.%02d' $((us / 1000000)) $((us / 10000 % 100))
}

say() { printf '[%6ss] %s\n' "$(elapsed)" "$*"; }

# On failure: the whole screen into FAILURE_SHOT (set by the caller) and the
# program's output.
FAILURE_SHOT=""
on_failure() {
    [ -n "$XVFB_PID" ] && [ -n "$FAILURE_SHOT" ] && timeout 20 import -silent -window root "$FAILURE_SHOT" 2>/dev/null &&
        echo "screen at the failure: $FAILURE_SHOT" >&2
    echo "--- program output ---" >&2
    cat "$WORK_DIR/app.log" >&2 2>/dev/null
}

fail() {
    printf '[%6ss] FAIL: %s\n' "$(elapsed)" "$*" >&2
    on_failure
    exit 1
}

# wait_for SECONDS DESCRIPTION COMMAND [ARGS...]: runs the command every
# 0.1 s until it succeeds; fails with the description when time is up.
wait_for() {
    local limit=$1 what=$2
    shift 2
    local deadline=$(($(now_us) + limit * 1000000))
    until "$@"; do
        [ "$(now_us)" -lt "$deadline" ] || fail "timed out after ${limit} s waiting for $what"
        sleep 0.1
    done
}

xvfb_ready() {
    kill -0 "$XVFB_PID" 2>/dev/null || fail "Xvfb ended before it was ready: $(cat "$WORK_DIR/xvfb.log")"
    grep -qx '[0-9][0-9]*' "$WORK_DIR/xvfb.display" 2>/dev/null
}

# Starts Xvfb on the first free display number (Xvfb picks it itself, so
# concurrent runs cannot collide) and exports DISPLAY for it.
x_start_server() {
    local size=${1:-1024x768x24}
    rm -f "$WORK_DIR/xvfb.display"
    Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp -noreset \
        3>"$WORK_DIR/xvfb.display" >"$WORK_DIR/xvfb.log" 2>&1 &
    XVFB_PID=$!
    wait_for 20 "Xvfb to choose a display" xvfb_ready
    DISPLAY=:$(head -n 1 "$WORK_DIR/xvfb.display")
    export DISPLAY
    wait_for 20 "the X server on $DISPLAY to answer" xdpyinfo_quiet
}

xdpyinfo_quiet() { xdpyinfo >/dev/null 2>&1; }

# Ends a process started by this script: politely, then by force, bounded.
stop_process() {
    local pid=$1 i
    [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 0
    kill "$pid" 2>/dev/null
    for ((i = 0; i < 30; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return 0
}

x_cleanup() {
    stop_process "$APP_PID"
    APP_PID=""
    stop_process "$XVFB_PID"
    XVFB_PID=""
}

# app_start BINARY [ARGUMENTS...]: starts the editor (an absolute path) on
# the xcb platform, its output in WORK_DIR/app.log. Its settings go to
# WORK_DIR/config, never to the user's own.
app_start() {
    local binary=$1
    shift
    (cd "$WORK_DIR" && exec env -u QT_QPA_PLATFORMTHEME -u QT_STYLE_OVERRIDE -u QT_SCALE_FACTOR \
        XDG_CONFIG_HOME="$WORK_DIR/config" QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 "$binary" "$@") >"$WORK_DIR/app.log" 2>&1 &
    APP_PID=$!
}

app_running() { kill -0 "$APP_PID" 2>/dev/null; }

# Visible top-level windows of the editor whose name matches a regular
# expression (case-insensitive), one id a line.
app_windows() {
    xdotool search --all --onlyvisible --pid "$APP_PID" --name "$1" 2>/dev/null
}

# app_wait_window SECONDS NAME-REGEX DESCRIPTION: sets FOUND_WINDOW to the
# first visible window of the editor, other than the main window, whose
# name matches.
app_wait_window() {
    local limit=$1 pattern=$2 what=$3 id
    local deadline=$(($(now_us) + limit * 1000000))
    FOUND_WINDOW=""
    while :; do
        app_running || fail "the program ended while waiting for $what (log: $(cat "$WORK_DIR/app.log"))"
        for id in $(app_windows "$pattern"); do
            [ "$id" = "$MAIN_WINDOW" ] || { FOUND_WINDOW=$id; return 0; }
        done
        [ "$(now_us)" -lt "$deadline" ] || fail "timed out after ${limit} s waiting for $what"
        sleep 0.1
    done
}

window_gone() { ! app_windows '.*' | grep -qx "$1"; }

main_window_shown() {
    app_running || fail "the program ended before its window appeared (log: $(cat "$WORK_DIR/app.log"))"
    MAIN_WINDOW=$(app_windows "$1" | head -n 1)
    [ -n "$MAIN_WINDOW" ]
}

# A text as a regular expression that matches only itself.
regex_quote() { printf '%s' "$1" | sed 's/[][\.*^$+?(){}|]/\\&/g'; }

# app_find_main_window [CAPTION]: sets MAIN_WINDOW, the editor's window of
# that caption (by default the one before any Open), and its position and
# size on the screen.
app_find_main_window() {
    local caption=${1:-Kavrel Font Editor}
    wait_for 30 "the main window '$caption' to appear" main_window_shown "^$(regex_quote "$caption")\$"
    # xwininfo, not xdotool: under a window manager xdotool adds the frame's
    # extents to the position a second time.
    local info
    info=$(xwininfo -id "$MAIN_WINDOW") || fail "could not read the main window's geometry"
    WIN_X=$(awk '/Absolute upper-left X:/ { print $NF }' <<<"$info")
    WIN_Y=$(awk '/Absolute upper-left Y:/ { print $NF }' <<<"$info")
    WIN_WIDTH=$(awk '/^ *Width:/ { print $NF }' <<<"$info")
    WIN_HEIGHT=$(awk '/^ *Height:/ { print $NF }' <<<"$info")
    wait_for 10 "the client area's top edge to show" client_top_found
}

# The client area's top: the top edge of "Open" (client row 8) is the first
# line dark across the button's width; the menu bar's captions never are.
client_top_found() {
    local shot="$WORK_DIR/client-top.png" row
    timeout 30 import -silent -window "$MAIN_WINDOW" "$shot" 2>/dev/null || return 1
    row=$(convert "$shot" -crop "$(on_screen 67)x$(on_screen 80)+$(on_screen 12)+0" +repage -colorspace gray -depth 8 txt:- |
        awk -F'[ ,:()]+' -v from="$(on_screen 8)" -v to="$(on_screen 80)" \
            'NR > 1 && (!($2 in lightest) || $3 > lightest[$2]) { lightest[$2] = $3 }
            END { for (y = from; y < to; y++) if ((y in lightest) && lightest[y] < 200) { print y; exit } }')
    [ -n "$row" ] || return 1
    CLIENT_TOP=$((row - $(on_screen 8)))
    # The client area and the status line below it fit in the window.
    [ $((CLIENT_TOP + $(on_screen CLIENT_HEIGHT))) -le "$WIN_HEIGHT" ]
}

# A length in client pixels as screen pixels at X_SCALE.
on_screen() {
    local pixels=$(($1))
    if [ "$X_SCALE" = 1 ]; then echo "$pixels"; else awk -v p="$pixels" -v s="$X_SCALE" 'BEGIN { printf "%d", p * s }'; fi
}

window_name() { xdotool getwindowname "$1" 2>/dev/null; }

main_caption_is() { [ "$(window_name "$MAIN_WINDOW")" = "$1" ]; }

# hover X Y / click X Y: pointer to a client position of the main window,
# then (click) a press and release of the left button.
hover() { xdotool mousemove "$((WIN_X + $(on_screen "$1")))" "$((WIN_Y + CLIENT_TOP + $(on_screen "$2")))"; }

click() {
    hover "$1" "$2"
    xdotool click 1
}

# The window that holds the keyboard focus, as a decimal id.
focused_window() { xdotool getwindowfocus -f 2>/dev/null; }

# file_dialog_enter DESCRIPTION NAME-REGEX PATH: waits for the editor's file
# dialog, types PATH into its focused file-name field and presses Return,
# then waits until the dialog has closed.
file_dialog_enter() {
    local what=$1 pattern=$2 path=$3 dialog
    app_wait_window 20 "$pattern" "the $what dialog"
    dialog=$FOUND_WINDOW
    say "  $what dialog '$(window_name "$dialog")' is up"
    # Without a window manager nobody hands out the focus but the program.
    local deadline=$(($(now_us) + 5000000))
    while [ "$(focused_window)" != "$dialog" ] && [ "$(now_us)" -lt "$deadline" ]; do
        sleep 0.1
    done
    if [ "$(focused_window)" != "$dialog" ]; then
        say "  note: the $what dialog did not take the keyboard focus itself; giving it the focus"
        timeout 10 xdotool windowfocus --sync "$dialog" || fail "could not focus the $what dialog"
    fi
    xdotool type --delay 10 -- "$path"
    xdotool key Return
    wait_for 20 "the $what dialog to close after Return" window_gone "$dialog"
}

# byte_at FILE OFFSET: the byte's value in decimal.
byte_at() { od -An -tu1 -j "$2" -N 1 "$1" | tr -d ' \n'; }

byte_is() { [ "$(byte_at "$1" "$2")" = "$3" ]; }

# screenshot WINDOW FILE
screenshot() {
    timeout 30 import -silent -window "$1" "$2" || fail "could not take a screenshot into $2"
}
