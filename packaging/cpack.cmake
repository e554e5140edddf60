# The Debian package: `cpack -G DEB` in the build folder makes
# kavrelfont_<version>_amd64.deb from everything the build installs, so a
# program installed later joins it without a change here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kavrelfont)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "Kavrel Font Editor maintainers <maintainers@kavrel.io>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for the bitmap fonts inside firmware images")
# CPack puts the summary on the Description line itself; this is only the
# extended text below it, whose lines it indents.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Kavrel Font Editor opens a firmware image in place and shows its raw bytes
as pixels, so that the 1-bit bitmap fonts stored in it stand out. Glyphs are
edited pixel by pixel, each click written straight into the file and open to
undo, and blocks of bytes can be saved to a file and merged back in.
.
kavrelfont-cli exports runs of glyphs to PNG sheets and imports them back.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies from the libraries the programs link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
