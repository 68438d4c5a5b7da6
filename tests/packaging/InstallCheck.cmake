# Installs the build into a fresh prefix and checks that the program, its menu entry, its
# AppStream metadata and its icon land in the standard places and refer to each other.
#
# cmake -DBUILD_DIR=... -DPREFIX=... -DSOURCE_ICON=... -DVERSION=... -DAPPSTREAMCLI=...
#       -P InstallCheck.cmake
cmake_minimum_required(VERSION 3.25)

foreach(var BUILD_DIR PREFIX SOURCE_ICON VERSION APPSTREAMCLI)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()

set(errors "")
macro(fail text)
  string(APPEND errors "  ${text}\n")
endmacro()

# Exactly one file in each standard place, and nothing installed anywhere else.
set(places
    bin
    share/applications
    share/metainfo
    share/icons/hicolor/32x32/apps
    share/man/man1)
set(placed "")
foreach(dir IN LISTS places)
  file(GLOB found LIST_DIRECTORIES false RELATIVE "${PREFIX}" "${PREFIX}/${dir}/*")
  list(LENGTH found count)
  if(NOT count EQUAL 1)
    fail("${dir}: expected one file, found ${count}: ${found}")
    set(file_${dir} "")
  else()
    set(file_${dir} "${PREFIX}/${found}")
  endif()
  list(APPEND placed ${found})
endforeach()
# The package's documentation: the licenses and the changelog, nothing else.
set(docs share/doc/velometra/changelog.gz share/doc/velometra/copyright)
file(GLOB found_docs LIST_DIRECTORIES false RELATIVE "${PREFIX}" "${PREFIX}/share/doc/velometra/*")
list(SORT found_docs)
if(NOT found_docs STREQUAL docs)
  fail("share/doc/velometra: expected ${docs}, found ${found_docs}")
endif()
list(APPEND placed ${found_docs})
file(GLOB_RECURSE everything LIST_DIRECTORIES false RELATIVE "${PREFIX}" "${PREFIX}/*")
list(REMOVE_ITEM everything ${placed})
if(everything)
  fail("unexpected files installed: ${everything}")
endif()
if(errors)
  message(FATAL_ERROR "install layout under ${PREFIX}:\n${errors}")
endif()

set(exe "${file_bin}")
set(desktop "${file_share/applications}")
set(metainfo "${file_share/metainfo}")
set(icon "${file_share/icons/hicolor/32x32/apps}")
get_filename_component(exe_name "${exe}" NAME)
get_filename_component(desktop_name "${desktop}" NAME)
get_filename_component(metainfo_name "${metainfo}" NAME)
get_filename_component(icon_name "${icon}" NAME_WE)

# The program is an ELF executable, not a copy of something else.
file(READ "${exe}" magic LIMIT 4 HEX)
if(NOT magic STREQUAL "7f454c46")
  fail("${exe_name} is not an ELF file")
endif()

# The menu entry starts the installed program and names the installed icon.
file(STRINGS "${desktop}" exec_line REGEX "^Exec=")
file(STRINGS "${desktop}" icon_line REGEX "^Icon=")
if(NOT exec_line STREQUAL "Exec=${exe_name}")
  fail("${desktop_name}: \"${exec_line}\" does not start bin/${exe_name}")
endif()
if(NOT icon_line STREQUAL "Icon=${icon_name}")
  fail("${desktop_name}: \"${icon_line}\" does not name the installed icon ${icon_name}")
endif()

# The metadata file is named after its component id and launches the installed menu entry.
file(READ "${metainfo}" xml)
if(NOT xml MATCHES "<id>([^<]+)</id>")
  fail("${metainfo_name}: no <id>")
elseif(NOT metainfo_name STREQUAL "${CMAKE_MATCH_1}.metainfo.xml")
  fail("${metainfo_name}: not named after its id ${CMAKE_MATCH_1}")
endif()
if(NOT xml MATCHES "<launchable type=\"desktop-id\">([^<]+)</launchable>")
  fail("${metainfo_name}: no desktop-id launchable")
elseif(NOT CMAKE_MATCH_1 STREQUAL desktop_name)
  fail("${metainfo_name}: launches ${CMAKE_MATCH_1}, but the menu entry is ${desktop_name}")
endif()
if(NOT xml MATCHES "<release version=\"([^\"]+)\"")
  fail("${metainfo_name}: no release")
elseif(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  fail("${metainfo_name}: release ${CMAKE_MATCH_1}, the project is ${VERSION}")
endif()

if(NOT xml MATCHES "<project_license>MIT</project_license>")
  fail("${metainfo_name}: the project license is not MIT")
endif()

# The copyright file in Debian's machine-readable format: MIT for the program, OFL for the
# font built into it, each with its text.
set(copyright "${PREFIX}/share/doc/velometra/copyright")
file(STRINGS "${copyright}" format_line LIMIT_COUNT 1)
if(NOT format_line STREQUAL "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
  fail("copyright: not in the machine-readable format (${format_line})")
endif()
file(STRINGS "${copyright}" license_lines REGEX "^License: ")
foreach(license MIT OFL-1.1)
  list(FIND license_lines "License: ${license}" use)
  set(text -1)
  if(NOT use EQUAL -1)
    list(REMOVE_AT license_lines ${use})
    list(FIND license_lines "License: ${license}" text)
  endif()
  if(text EQUAL -1)
    fail("copyright: ${license} is not both named for files and given in full")
  endif()
endforeach()

# The icon is the program's 32 x 32 PNG, unchanged.
file(SHA256 "${icon}" installed_hash)
file(SHA256 "${SOURCE_ICON}" source_hash)
file(READ "${icon}" ihdr OFFSET 12 LIMIT 12 HEX)
if(NOT installed_hash STREQUAL source_hash)
  fail("${icon_name}.png differs from ${SOURCE_ICON}")
endif()
if(NOT ihdr STREQUAL "494844520000002000000020")
  fail("${icon_name}.png is not a 32 x 32 PNG (IHDR ${ihdr})")
endif()

# AppStream's own view of the installed tree: metadata, menu entry and icon together.
execute_process(COMMAND "${APPSTREAMCLI}" validate-tree --pedantic --strict --no-net "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR output MATCHES "pedantic: [0-9]")
  fail("appstreamcli validate-tree:\n${output}")
endif()

if(errors)
  message(FATAL_ERROR "installed files under ${PREFIX}:\n${errors}")
endif()
message("installed: bin/${exe_name}, ${desktop_name}, ${metainfo_name}, ${icon_name}.png, "
        "copyright, changelog.gz, a manual page")
