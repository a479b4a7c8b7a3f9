# The Debian package, kelvane_VERSION_ARCH.deb; scripts/package makes it from a Release build.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvane)
set(CPACK_PACKAGE_VENDOR "Robin Example")
set(CPACK_PACKAGE_CONTACT "Robin Example <robin@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "encrypt, decrypt and burn files with a password")
set(CPACK_PACKAGE_DESCRIPTION [=[
Kelvane is a small desktop program for single files: it encrypts a file with
a password of one to nine characters, decrypts such a file, and burns a file
(overwrites it in place with random bytes a chosen number of rounds, then
deletes it). The console tool kelvane-cli does the same from a terminal.

The encrypted format is a legacy XOR format, kept byte for byte compatible
with the files of an old Windows program. It is not strong encryption and it
has no password check. Burning cannot reach the copies that solid-state
drives, journaling or copy-on-write file systems and backups keep elsewhere.]=])
set(CPACK_PACKAGE_HOMEPAGE_URL https://example.org/)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends: from the libraries the programs link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)

include(CPack)
