# The Windows programs' resources: the game's icon and version information,
# compiled into the program by windres (the toolchain's RC compiler).
# tethrix_windows_resources(TARGET DESCRIPTION) gives TARGET (tethrix or
# tethrix-replay) the icon made from icons/tethrix-<N>.png and a VERSIONINFO
# with the project's version, DESCRIPTION and LICENSE's copyright line.
# Windows shows both in Explorer and the file's properties; SDL takes the
# program's first icon for its window. Does nothing outside Windows. Needs
# icotool (Debian's icoutils), which makes the .ico when CMake configures.

function(tethrix_windows_resources target description)
  if(NOT WIN32)
    return()
  endif()
  set(icons ${CMAKE_SOURCE_DIR}/tools/packaging/icons)
  set(out ${CMAKE_BINARY_DIR}/windows-resources)
  set(TETHRIX_ICON_FILE ${out}/tethrix.ico)
  # One .ico for both programs, made again when an icon changes: every size
  # up to 256 pixels, the most an .ico entry can name (the 512 pixel icon is
  # the page's). The 256 pixel image stays PNG inside the .ico, as Windows
  # Vista and later read it.
  get_property(icon_made GLOBAL PROPERTY TETHRIX_ICON_MADE)
  if(NOT icon_made)
    find_program(TETHRIX_ICOTOOL icotool REQUIRED)
    set(pngs ${icons}/tethrix-64.png ${icons}/tethrix-128.png ${icons}/tethrix-192.png
             ${icons}/tethrix-256.png)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${pngs})
    file(MAKE_DIRECTORY ${out})
    execute_process(COMMAND ${TETHRIX_ICOTOOL} -c -o ${TETHRIX_ICON_FILE} ${icons}/tethrix-64.png
                            ${icons}/tethrix-128.png ${icons}/tethrix-192.png
                            --raw=${icons}/tethrix-256.png
                    RESULT_VARIABLE status ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "icotool could not make ${TETHRIX_ICON_FILE}:\n${errors}")
    endif()
    set_property(GLOBAL PROPERTY TETHRIX_ICON_MADE TRUE)
  endif()

  file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE copyright REGEX "^Copyright " LIMIT_COUNT 1)
  set(TETHRIX_RC_NAME ${target})
  set(TETHRIX_RC_DESCRIPTION "${description}")
  set(TETHRIX_RC_COPYRIGHT "${copyright}")
  set(TETHRIX_RC_VERSION_COMMAS
      "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  configure_file(${CMAKE_SOURCE_DIR}/tools/packaging/windows-resources.rc.in ${out}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${out}/${target}.rc)
  set_source_files_properties(${out}/${target}.rc PROPERTIES OBJECT_DEPENDS ${TETHRIX_ICON_FILE})
endfunction()
