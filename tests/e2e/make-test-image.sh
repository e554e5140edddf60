# Test firmware images for the window test and the README screenshot.
# Source this file (bash), then:
#   make_ramp_image PATH SIZE     every byte is its offset modulo 256
#   make_blank_image PATH SIZE    all bytes 0
#   write_glyphs PATH OFFSET TEXT
#       writes TEXT as 8 x 20 glyphs in the ordinary layout, one 20-byte
#       glyph per character, from OFFSET on: one byte per pixel row, the
#       leftmost pixel in the top bit, the shapes 7 pixels wide with a
#       blank column on the left. Letters: A D E F I K L N O R T V, space.
# Needs only bash and coreutils.

# 7 x 14 letter shapes, one column of words per letter, in this order.
GLYPH_LETTERS="KAVRELFONTDI"
GLYPH_SHAPES=(
"##...## ..###.. ##...## ######. ####### ##..... ####### .#####. ##...## ####### #####.. .#####."
"##...## .#####. ##...## ####### ####### ##..... ####### ####### ##...## ####### ######. .#####."
"##..##. ##...## ##...## ##...## ##..... ##..... ##..... ##...## ###..## ..###.. ##..### ..###.."
"##..##. ##...## ##...## ##...## ##..... ##..... ##..... ##...## ###..## ..###.. ##...## ..###.."
"##.##.. ##...## ##...## ##...## ##..... ##..... ##..... ##...## ####.## ..###.. ##...## ..###.."
"##.##.. ##...## ##...## ####### ##..... ##..... ##..... ##...## ####.## ..###.. ##...## ..###.."
"####... ####### ##...## ######. ######. ##..... ######. ##...## ##.#### ..###.. ##...## ..###.."
"####... ####### ##...## ##.##.. ######. ##..... ######. ##...## ##.#### ..###.. ##...## ..###.."
"##.##.. ##...## .##.##. ##.##.. ##..... ##..... ##..... ##...## ##..### ..###.. ##...## ..###.."
"##.##.. ##...## .##.##. ##..##. ##..... ##..... ##..... ##...## ##..### ..###.. ##...## ..###.."
"##..##. ##...## .##.##. ##..##. ##..... ##..... ##..... ##...## ##...## ..###.. ##...## ..###.."
"##..##. ##...## ..###.. ##...## ##..... ##..... ##..... ##...## ##...## ..###.. ##..### ..###.."
"##...## ##...## ..###.. ##...## ####### ####### ##..... ####### ##...## ..###.. ######. .#####."
"##...## ##...## ...#... ##...## ####### ####### ##..... .#####. ##...## ..###.. #####.. .#####."
)
GLYPH_ROWS=20       # bytes per glyph
GLYPH_TOP=3         # blank rows above the shape

make_ramp_image() {
    local path=$1 size=$2 block="$1.ramp"
    # 256 bytes 0..255, doubled until the image fits, then cut to size.
    printf "$(printf '\\%03o' {0..255})" >"$block"
    while [ "$(stat -c %s "$block")" -lt "$size" ]; do
        cat "$block" "$block" >"$block.2" && mv "$block.2" "$block"
    done
    head -c "$size" "$block" >"$path"
    rm -f "$block"
}

make_blank_image() {
    head -c "$2" /dev/zero >"$1"
}

# The 20 byte values of one glyph, as decimal numbers on one line.
glyph_bytes() {
    local letter=$1 index=-1 i row shape words bits value bytes=()
    [ "$letter" = " " ] || {
        for ((i = 0; i < ${#GLYPH_LETTERS}; i++)); do
            [ "${GLYPH_LETTERS:i:1}" = "$letter" ] && index=$i
        done
        [ "$index" -ge 0 ] || { echo "make-test-image: no glyph for '$letter'" >&2; return 1; }
    }
    for ((row = 0; row < GLYPH_ROWS; row++)); do
        value=0
        shape=$((row - GLYPH_TOP))
        if [ "$index" -ge 0 ] && [ "$shape" -ge 0 ] && [ "$shape" -lt ${#GLYPH_SHAPES[@]} ]; then
            read -ra words <<<"${GLYPH_SHAPES[shape]}"
            bits=${words[index]}
            for ((i = 0; i < ${#bits}; i++)); do
                [ "${bits:i:1}" = "#" ] && value=$((value | (0x40 >> i)))
            done
        fi
        bytes+=("$value")
    done
    echo "${bytes[*]}"
}

write_glyphs() {
    local path=$1 offset=$2 text=$3 i bytes value escapes=""
    for ((i = 0; i < ${#text}; i++)); do
        bytes=$(glyph_bytes "${text:i:1}") || return 1
        for value in $bytes; do
            escapes+=$(printf '\\%03o' "$value")
        done
    done
    printf "$escapes" | dd of="$path" bs=1 seek="$offset" conv=notrunc status=none
}
