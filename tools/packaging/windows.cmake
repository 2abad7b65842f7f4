# The Windows packages of the Windows build (included by CMakeLists.txt in
# this folder): an installer made with NSIS, and a portable zip.
#
# `cmake --install BUILD --prefix DIR` lays the game out flat, as it runs:
#   tethrix.exe, tethrix-replay.exe, SDL2.dll   the programs and SDL
#   data/                                       the seven images and sounds
#   README.md, LICENSE.txt                      with Windows line ends
# The program reads data/ from its working directory, which the Start-menu
# entry sets to the installation's folder. The programs carry the game's
# icon and version information (windows-resources.cmake).
#
# In the build directory, `cpack -G NSIS` makes
# tethrix-<version>-windows-x86_64-setup.exe: it installs into
# Program Files\Tethrix with a Start-menu entry, registers its uninstaller
# with Windows, and that uninstaller removes every file, the entry and every
# registry key the installer wrote; /S installs and uninstalls without
# asking. Its first page names the version; its last offers a desktop
# shortcut and "Run Tethrix", both ticked (/S makes the shortcut and runs
# nothing).
# `cpack -G ZIP` makes tethrix-<version>-windows-x86_64.zip, the same files
# in a folder of that name, to unpack anywhere.
# tools/check/windows-package-test.sh checks both (CTest label package).

install(TARGETS tethrix tethrix-replay RUNTIME DESTINATION . COMPONENT tethrix)
install(FILES ${SDL2_PREFIX}/bin/SDL2.dll DESTINATION . COMPONENT tethrix)
list(TRANSFORM TETHRIX_DATA_FILES PREPEND ${CMAKE_SOURCE_DIR}/data/ OUTPUT_VARIABLE data_paths)
install(FILES ${data_paths} DESTINATION data COMPONENT tethrix)
# README.md and LICENSE with Windows line ends, which every Windows editor
# shows as lines (made when CMake configures).
set(windows_docs ${CMAKE_CURRENT_BINARY_DIR}/windows-docs)
foreach(doc README.md LICENSE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${doc})
  file(READ ${CMAKE_SOURCE_DIR}/${doc} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${windows_docs}/${doc} "${text}")
endforeach()
install(FILES ${windows_docs}/README.md DESTINATION . COMPONENT tethrix)
install(FILES ${windows_docs}/LICENSE DESTINATION . RENAME LICENSE.txt COMPONENT tethrix)

set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_NAME tethrix)
set(CPACK_PACKAGE_VENDOR "Tethrix maintainers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-dimensional action platformer with a rope hook")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Tethrix)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Tethrix)
set(CPACK_RESOURCE_FILE_LICENSE ${windows_docs}/LICENSE)
set(CPACK_STRIP_FILES ON)
# The NSIS lines below hold quotes and backslashes that must reach makensis as written.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${CMAKE_PROJECT_NAME};tethrix;/")
# Each generator's file name (windows-cpack.cmake picks it per generator).
set(TETHRIX_WINDOWS_PACKAGE_NAME tethrix-${PROJECT_VERSION}-windows-x86_64)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/windows-cpack.cmake.in
               ${CMAKE_CURRENT_BINARY_DIR}/windows-cpack.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/windows-cpack.cmake)

# The installer: 64-bit Program Files; the Start-menu entry starts the game
# in its folder, where data/ is (CPack's own entries would look in bin\).
# A 64-bit installer, like the game: it needs no 32-bit Windows layer (wine32).
# The finish page's two boxes run functions of this script in the
# installation's folder, where data/ is (CPack's own "run" box would look in
# bin\). A silent installation (/S) shows no page: it makes the shortcut
# that the box offers ticked, and starts nothing.
string(CONCAT CPACK_NSIS_DEFINES
  "Target amd64-unicode\n"
  "  BrandingText \"Tethrix ${PROJECT_VERSION}\"\n"
  "  !define MUI_FINISHPAGE_RUN\n"
  "  !define MUI_FINISHPAGE_RUN_TEXT \"Run Tethrix\"\n"
  "  !define MUI_FINISHPAGE_RUN_FUNCTION TethrixRun\n"
  "  !define MUI_FINISHPAGE_SHOWREADME\n"
  "  !define MUI_FINISHPAGE_SHOWREADME_TEXT \"Create a desktop shortcut\"\n"
  "  !define MUI_FINISHPAGE_SHOWREADME_FUNCTION TethrixDesktopShortcut\n"
  "Function TethrixRun\n"
  "  SetOutPath \"$INSTDIR\"\n"
  "  Exec '\"$INSTDIR\\tethrix.exe\"'\n"
  "FunctionEnd\n"
  "Function TethrixDesktopShortcut\n"
  "  SetOutPath \"$INSTDIR\"\n"
  "  CreateShortCut \"$DESKTOP\\Tethrix.lnk\" \"$INSTDIR\\tethrix.exe\"\n"
  "FunctionEnd")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_PACKAGE_NAME Tethrix)
set(CPACK_NSIS_DISPLAY_NAME Tethrix)
set(CPACK_NSIS_WELCOME_TITLE "Welcome to the setup of Tethrix ${PROJECT_VERSION}")
set(CPACK_NSIS_URL_INFO_ABOUT ${TETHRIX_HOMEPAGE})
set(CPACK_NSIS_INSTALLED_ICON_NAME tethrix.exe)
# The installer and the uninstaller show the game's icon (the one of tethrix.exe).
set(CPACK_NSIS_MUI_ICON ${CMAKE_BINARY_DIR}/windows-resources/tethrix.ico)
set(CPACK_NSIS_MUI_UNIICON ${CMAKE_BINARY_DIR}/windows-resources/tethrix.ico)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_CREATE_ICONS_EXTRA
    "SetOutPath \"$INSTDIR\"\n  CreateShortCut \"$SMPROGRAMS\\$STARTMENU_FOLDER\\Tethrix.lnk\" \"$INSTDIR\\tethrix.exe\"")
string(CONCAT CPACK_NSIS_EXTRA_INSTALL_COMMANDS
  "IfSilent 0 +2\n"
  "    Call TethrixDesktopShortcut")
# CPack's uninstaller removes Software\<vendor>\Tethrix but leaves the
# vendor's key above it, empty: these lines come after that removal, and
# take the vendor's key too unless something else has put a key in it.
string(CONCAT CPACK_NSIS_DELETE_ICONS_EXTRA
  "Delete \"$SMPROGRAMS\\$MUI_TEMP\\Tethrix.lnk\"\n"
  "  Delete \"$DESKTOP\\Tethrix.lnk\"\n"
  "  DeleteRegKey /ifempty SHCTX \"Software\\${CPACK_PACKAGE_VENDOR}\"")

include(CPack)
