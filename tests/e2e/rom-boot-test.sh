#!/usr/bin/env bash
# A VGA BIOS whose font was redrawn from the command line boots in QEMU and
# shows the new glyphs once its checksum is fixed; left broken, the BIOS
# refuses it and the display is never set up.
#   bash rom-boot-test.sh KAVRELFONT-CLI WORK-FOLDER
set -euo pipefail

cli=$1
work=$2/rom-boot
rom=/usr/share/seabios/vgabios-stdvga.bin
rm -rf "$work" && mkdir -p "$work"
cd "$work"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Boots QEMU with ROM as its VGA BIOS and takes a screen dump every second
# into shot.ppm until the screen is in 720 x 400 text mode or 30 seconds
# passed; prints the last dump's size.
boot() {
    local rom=$1 size=none
    coproc QEMU { exec qemu-system-i386 -display none -nodefaults -vga none -device VGA,romfile="$rom" \
        -m 32 -no-reboot -monitor stdio 2>/dev/null; }
    for _ in $(seq 30); do
        sleep 1
        rm -f shot.ppm
        echo "screendump $work/shot.ppm" >&"${QEMU[1]}"
        for _ in $(seq 20); do [ -s shot.ppm ] && break; sleep 0.1; done
        size=$(identify -format '%wx%h' shot.ppm 2>/dev/null || echo none)
        # The text needs a moment more to be drawn after the mode is set.
        [ "$size" = 720x400 ] && { sleep 2; echo "screendump $work/shot.ppm" >&"${QEMU[1]}"; sleep 1; break; }
    done
    echo quit >&"${QEMU[1]}" || true
    wait "$QEMU_PID" 2>/dev/null || true
    echo "$size"
}

cp "$rom" original.bin
[ "$(boot "$work/original.bin")" = 720x400 ] || fail "the unchanged ROM did not reach text mode"
convert shot.ppm -crop 63x16+0+0 +repage original-name.png
convert shot.ppm -crop 72x16+72+0 +repage original-version.png

# The capitals A to Z redrawn as the Cyrillic А to Щ: "SeaBIOS" shows as "ТеаБИОТ".
cp "$rom" edited.bin
"$cli" render edited.bin --font "DejaVu Sans Mono" --size 14 --at 77D0 --width 8 --height 16 \
    --first U+0410 --last U+0429 2>render.err >/dev/null || fail "render failed: $(cat render.err)"
grep -q "the write broke the PC option ROM at 00000000" render.err || fail "render did not report the broken sum"
cp edited.bin broken.bin
if "$cli" checksum broken.bin >/dev/null; then fail "checksum called the edited ROM valid"; fi
"$cli" checksum edited.bin --fix >/dev/null || fail "checksum --fix failed"
"$cli" checksum edited.bin >/dev/null || fail "the fixed ROM is not valid"

[ "$(boot "$work/broken.bin")" != 720x400 ] || fail "the ROM with a broken sum was run"
[ "$(boot "$work/edited.bin")" = 720x400 ] || fail "the fixed ROM did not reach text mode"
cp shot.ppm fixed-screen.ppm
convert shot.ppm -crop 63x16+0+0 +repage fixed-name.png
convert shot.ppm -crop 72x16+72+0 +repage fixed-version.png

# The redrawn capitals differ, the small letters of "version" do not.
[ "$(compare -metric AE original-name.png fixed-name.png null: 2>&1 || true)" != 0 ] || fail "the new glyphs are not on the screen"
[ "$(compare -metric AE original-version.png fixed-version.png null: 2>&1 || true)" = 0 ] || fail "glyphs that were not edited changed"
echo "PASS: the fixed ROM boots with the new glyphs; the broken one is refused"
