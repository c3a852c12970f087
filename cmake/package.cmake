# SPDX-License-Identifier: GPL-2.0-or-later
# CPack: the Debian package vorkap-tandel_VERSION_ARCH.deb, from the install rules. Wget is
# a real dependency (VORKAP runs it for every download); dpkg-shlibdeps adds the shared
# libraries the programs link.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorkap-tandel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "VORKAP team <team@vorkap.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DEPENDS wget)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "download newer versions of the packages of a FreeDOS installation
TANDEL reads the package metadata files of a FreeDOS installation (a disk,
an image or a copy) and writes the list of the installed packages and their
versions. VORKAP reads that list, downloads the index of every configured
repository through Wget, and has Wget download the archive of every package
that a repository holds in a newer version. It installs nothing.")

include(CPack)
