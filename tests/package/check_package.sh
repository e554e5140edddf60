#!/bin/sh
# Builds the Debian package from the build tree, runs lintian on it, unpacks
# it and runs the unpacked program's --version.
#
# usage: check_package.sh CMAKE CPACK BUILD_DIR VERSION
set -u

cmake=$1 cpack=$2 build_dir=$3 version=$4
deb_name=kavrelfont_${version}_amd64.deb

work=$(mktemp -d "${TMPDIR:-/tmp}/kavrelfont-package.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

for tool in lintian dpkg-deb; do
    command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool not found; install lintian and dpkg"; exit 1; }
done

if ! "$cpack" -G DEB -B "$work/out" --config "$build_dir/CPackConfig.cmake" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "FAIL: cpack -G DEB"
    exit 1
fi
deb=$work/out/$deb_name
[ -f "$deb" ] || { ls "$work/out"; echo "FAIL: no $deb_name"; exit 1; }
echo "built $deb_name"

# Errors and warnings (a program without a manual page, say) fail the test;
# informational tags are shown.
lintian --fail-on error,warning --info --display-info "$deb" >"$work/lintian.log" 2>&1
status=$?
cat "$work/lintian.log"
[ "$status" -eq 0 ] || fail "lintian reports errors or warnings (status $status)"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
case $depends in
    *libqt6widgets6*) ;;
    *) fail "Depends names no Qt widgets library: '$depends'" ;;
esac

dpkg-deb -x "$deb" "$work/root" || { echo "FAIL: dpkg-deb -x"; exit 1; }
root=$work/root
for file in usr/bin/kavrelfont \
    usr/share/applications/io.kavrel.FontEditor.desktop \
    usr/share/metainfo/io.kavrel.FontEditor.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/kavrelfont.svg \
    usr/share/icons/hicolor/48x48/apps/kavrelfont.png \
    usr/share/man/man1/kavrelfont.1.gz \
    usr/share/man/man1/kavrelfont-cli.1.gz \
    usr/share/doc/kavrelfont/copyright \
    usr/share/doc/kavrelfont/changelog.gz; do
    [ -f "$root/$file" ] || fail "the package has no /$file"
done
# Everything the build installs is in the package, programs added later too.
"$cmake" --install "$build_dir" --prefix "$work/installed" >/dev/null || fail "cmake --install $build_dir"
for file in $(cd "$work/installed" && find . -type f); do
    [ -f "$root/usr/$file" ] || fail "the package has no /usr/${file#./}"
done

# No display: --version must work without one.
shown=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/kavrelfont" --version 2>&1)
[ "$shown" = "kavrelfont $version" ] || fail "unpacked kavrelfont --version printed '$shown'"

[ "$failures" -eq 0 ] || exit 1
echo "PASS: $deb_name is free of lintian errors and warnings and its program runs"
