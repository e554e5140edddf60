#!/bin/sh
# Installs the build tree into a temporary prefix, then checks that the
# program, its menu entry, its icons and its metainfo are where desktops look
# for them and that the validators accept them.
#
# usage: check_install.sh CMAKE BUILD_DIR BINDIR DATADIR PROGRAM VERSION
#                         DESKTOP_FILE_VALIDATE APPSTREAMCLI
set -u

cmake=$1 build_dir=$2 bindir=$3 datadir=$4 program=$5 version=$6
desktop_file_validate=$7 appstreamcli=$8

app_id=io.kavrel.FontEditor
icon=kavrelfont
sizes="16 24 32 48 64 128 256"

prefix=$(mktemp -d "${TMPDIR:-/tmp}/kavrelfont-install.XXXXXX") || exit 1
trap 'rm -rf "$prefix"' EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

for tool in "$desktop_file_validate" "$appstreamcli"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "FAIL: validator not found ($tool); install desktop-file-utils and appstream"
        exit 1
    fi
done

if ! "$cmake" --install "$build_dir" --prefix "$prefix"; then
    echo "FAIL: cmake --install $build_dir"
    exit 1
fi

share=$prefix/$datadir
desktop=$share/applications/$app_id.desktop
metainfo=$share/metainfo/$app_id.metainfo.xml

[ -x "$prefix/$bindir/$program" ] || fail "no executable $bindir/$program"
# The command-line tool sits beside the editor and runs from there.
[ "$("$prefix/$bindir/kavrelfont-cli" --version)" = "kavrelfont-cli $version" ] ||
    fail "no working $bindir/kavrelfont-cli of version $version"
[ -f "$desktop" ] || fail "no desktop file $desktop"
[ -f "$metainfo" ] || fail "no metainfo $metainfo"
[ -s "$share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon"
grep -q '<svg' "$share/icons/hicolor/scalable/apps/$icon.svg" 2>/dev/null || fail "scalable icon is not SVG"

# Each PNG must really be a PNG of the size its folder names: the icon theme
# picks files by folder, so a wrong size shows up scaled and blurred.
for size in $sizes; do
    png=$share/icons/hicolor/${size}x${size}/apps/$icon.png
    if [ ! -f "$png" ]; then
        fail "no ${size}x${size} icon"
        continue
    fi
    signature=$(od -An -tx1 -N8 "$png" | tr -d ' \n')
    [ "$signature" = 89504e470d0a1a0a ] || fail "${size}x${size} icon is not a PNG"
    dims=$(od -An -tu1 -j16 -N8 "$png" | tr -s ' \n' ' ')
    set -- $dims
    width=$(( ($1 << 24) | ($2 << 16) | ($3 << 8) | $4 ))
    height=$(( ($5 << 24) | ($6 << 16) | ($7 << 8) | $8 ))
    [ "$width" = "$size" ] && [ "$height" = "$size" ] \
        || fail "${size}x${size} icon is ${width}x${height}"
done

if [ -f "$desktop" ]; then
    "$desktop_file_validate" "$desktop" || fail "desktop-file-validate rejects $app_id.desktop"
    exec_line=$(sed -n 's/^Exec=//p' "$desktop")
    icon_line=$(sed -n 's/^Icon=//p' "$desktop")
    [ "$exec_line" = "$program %f" ] || fail "desktop file runs '$exec_line', not '$program %f'"
    [ "$icon_line" = "$icon" ] || fail "desktop file names icon '$icon_line', not '$icon'"
fi

if [ -f "$metainfo" ]; then
    "$appstreamcli" validate --no-net "$metainfo" || fail "appstreamcli rejects $app_id.metainfo.xml"
    grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" \
        || fail "metainfo does not launch $app_id.desktop"
    grep -q "<release version=\"$version\"" "$metainfo" \
        || fail "metainfo has no release entry for version $version"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "install layout OK in $prefix"
