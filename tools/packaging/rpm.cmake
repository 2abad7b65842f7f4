# The RPM package (Fedora, openSUSE and their family), from the same install
# layout as the Debian package: `cpack -G RPM` in a Linux build directory
# makes tethrix-<version>-1.<arch>.rpm with prefix /usr. Included by
# CMakeLists.txt in this folder before CPack. The package owns its own
# folders only; the shared ones (/usr/games, the icon theme's, the desktop
# entries' ...) belong to the distribution's base packages. Its library
# dependencies come from rpm's own scan of the program.
# tools/check/rpm-test.sh builds and checks it (CTest label package).

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(CPACK_RPM_PACKAGE_ARCHITECTURE i686)
elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL aarch64)
  set(CPACK_RPM_PACKAGE_ARCHITECTURE aarch64)
else()
  set(CPACK_RPM_PACKAGE_ARCHITECTURE x86_64)
endif()
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP "Amusements/Games")
set(CPACK_RPM_PACKAGE_URL ${TETHRIX_HOMEPAGE})
set(CPACK_RPM_PACKAGE_SUMMARY "Two-dimensional action platformer with a rope hook")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_PACKAGE_VENDOR "Tethrix maintainers")
set(CPACK_RPM_PACKAGE_AUTOREQ ON)
set(CPACK_RPM_PACKAGE_AUTOPROV OFF)
# No /usr/lib/.build-id links: the program is the only binary, and the
# folder is not this package's.
set(CPACK_RPM_SPEC_MORE_DEFINE "%define _build_id_links none")
set(CPACK_RPM_CHANGELOG_FILE ${CMAKE_CURRENT_BINARY_DIR}/rpm-changelog)
# Files and folders belong to root, whoever built the package; files keep
# the modes that the installation gives them, folders get the usual one.
set(CPACK_RPM_DEFAULT_USER root)
set(CPACK_RPM_DEFAULT_GROUP root)
set(CPACK_RPM_DEFAULT_DIR_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/games /usr/lib/games /usr/share/games /usr/share/applications /usr/share/metainfo
    /usr/share/icons /usr/share/icons/hicolor /usr/share/man /usr/share/man/man6 /usr/share/doc)
file(GLOB icon_dirs LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/icons
     ${CMAKE_CURRENT_SOURCE_DIR}/icons/tethrix-*.png)
foreach(icon ${icon_dirs})
  string(REGEX REPLACE "^tethrix-([0-9]+)\\.png$" "\\1" size ${icon})
  list(APPEND CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
       /usr/share/icons/hicolor/${size}x${size} /usr/share/icons/hicolor/${size}x${size}/apps)
endforeach()
