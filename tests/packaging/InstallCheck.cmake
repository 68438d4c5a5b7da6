# Installs the build into a fresh prefix and checks that the program, its menu entry, its
# AppStream metadata and its icon land in the standard places and refer to each other.
#
# cmake -DBUILD_DIR=... -DPREFIX=... -DVERSION=... -DAPPSTREAMCLI=... -DXMLLINT=...
#       -DRSVG_CONVERT=... [-DHOMEPAGE=...] -P InstallCheck.cmake
cmake_minimum_required(VERSION 3.25)

foreach(var BUILD_DIR PREFIX VERSION APPSTREAMCLI XMLLINT RSVG_CONVERT)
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

# Every file in its standard place, and nothing installed anywhere else.
set(icon_sizes 16 20 24 32 40 48 64 128 256)
set(expected
    bin/Velometra
    bin/velometra
    share/applications/velometra.desktop
    share/metainfo/org.example.velometra.metainfo.xml
    share/icons/hicolor/scalable/apps/velometra.svg
    share/man/man1/Velometra.1.gz
    share/man/man1/velometra.1.gz
    share/doc/velometra/changelog.gz
    share/doc/velometra/copyright)
foreach(size IN LISTS icon_sizes)
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/velometra.png)
endforeach()
list(SORT expected)
file(GLOB_RECURSE everything LIST_DIRECTORIES false RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT everything)
set(missing ${expected})
if(everything)
  list(REMOVE_ITEM missing ${everything})
endif()
set(unexpected ${everything})
list(REMOVE_ITEM unexpected ${expected})
if(missing)
  fail("not installed: ${missing}")
endif()
if(unexpected)
  fail("unexpected files installed: ${unexpected}")
endif()
if(errors)
  message(FATAL_ERROR "install layout under ${PREFIX}:\n${errors}")
endif()

# The lowercase command and its manual page are links to the program's own, which keeps its
# name (the title of its error report).
foreach(link bin/velometra share/man/man1/velometra.1.gz)
  file(READ_SYMLINK "${PREFIX}/${link}" target)
  get_filename_component(link_name "${link}" NAME)
  string(REGEX REPLACE "^velometra" "Velometra" want "${link_name}")
  if(NOT IS_SYMLINK "${PREFIX}/${link}" OR NOT target STREQUAL want)
    fail("${link} is not a link to ${want} beside it (it points to \"${target}\")")
  endif()
endforeach()

set(exe "${PREFIX}/bin/Velometra")
set(command velometra)
set(desktop "${PREFIX}/share/applications/velometra.desktop")
set(metainfo "${PREFIX}/share/metainfo/org.example.velometra.metainfo.xml")
set(icon_name velometra)
set(desktop_name velometra.desktop)
set(metainfo_name org.example.velometra.metainfo.xml)

# The program is an ELF executable, not a copy of something else.
file(READ "${exe}" magic LIMIT 4 HEX)
if(NOT magic STREQUAL "7f454c46")
  fail("Velometra is not an ELF file")
endif()

# The lowercase command runs the program, which still calls itself Velometra: without a
# display it says so in its own name.
execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                        --unset=QT_QPA_PLATFORM "${PREFIX}/bin/${command}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT 30)
set(want_line "Velometra: cannot start: no display could be opened (DISPLAY is not set)")
if(NOT result EQUAL 1 OR NOT output STREQUAL "${want_line}\n")
  fail("bin/${command} without a display ended with ${result}, saying \"${output}\" rather than \"${want_line}\"")
endif()

# The menu entry starts the lowercase command, names the installed icon, asks for launch
# feedback and names the window class the program's window has: the entry's own name.
string(REGEX REPLACE "\\.desktop$" "" desktop_base "${desktop_name}")
set(want_lines "Exec=${command}" "Icon=${icon_name}" "StartupNotify=true"
               "StartupWMClass=${desktop_base}")
foreach(want IN LISTS want_lines)
  string(REGEX REPLACE "=.*" "=" key "${want}")
  file(STRINGS "${desktop}" line REGEX "^${key}")
  if(NOT line STREQUAL want)
    fail("${desktop_name}: \"${line}\" where \"${want}\" belongs")
  endif()
endforeach()
if(NOT desktop_base STREQUAL command)
  fail("${desktop_name} is not named after the command ${command}")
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
# The developer in the current form; the old developer_name draws validators' warnings.
if(NOT xml MATCHES "<developer id=\"[^\"]+\">[ \n]*<name>Velometra developers</name>"
   OR xml MATCHES "<developer_name>")
  fail("${metainfo_name}: no <developer> with its name, or the old <developer_name>")
endif()
if(NOT xml MATCHES "<binary>${command}</binary>")
  fail("${metainfo_name}: does not provide the command ${command}")
endif()
# The homepage is a build setting: there when set, left out when not.
if(HOMEPAGE)
  string(FIND "${xml}" "<url type=\"homepage\">${HOMEPAGE}</url>" at)
  if(at EQUAL -1)
    fail("${metainfo_name}: no homepage ${HOMEPAGE}")
  endif()
elseif(xml MATCHES "<url type=\"homepage\">")
  fail("${metainfo_name}: a homepage, though none was set")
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

# Each size of the icon is an 8-bit RGBA PNG (see-through corners) of the size its folder
# names; the scalable one is an SVG document the desktop's renderer draws.
foreach(size IN LISTS icon_sizes)
  set(png "${PREFIX}/share/icons/hicolor/${size}x${size}/apps/${icon_name}.png")
  file(READ "${png}" signature LIMIT 8 HEX)
  file(READ "${png}" ihdr OFFSET 12 LIMIT 14 HEX)
  math(EXPR hex_size "${size}" OUTPUT_FORMAT HEXADECIMAL)
  string(REGEX REPLACE "^0x" "" hex_size "${hex_size}")
  string(TOLOWER "${hex_size}" hex_size)
  string(LENGTH "${hex_size}" length)
  math(EXPR pad "8 - ${length}")
  string(REPEAT "0" ${pad} zeros)
  set(want "49484452${zeros}${hex_size}${zeros}${hex_size}0806")
  if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT ihdr STREQUAL want)
    fail("${size}x${size}/apps/${icon_name}.png is not an 8-bit RGBA PNG of ${size} x ${size} (IHDR ${ihdr})")
  endif()
endforeach()
set(svg "${PREFIX}/share/icons/hicolor/scalable/apps/${icon_name}.svg")
execute_process(COMMAND "${XMLLINT}" --noout --nonet "${svg}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  fail("${icon_name}.svg is not well-formed XML:\n${output}")
endif()
file(READ "${svg}" svg_text)
if(NOT svg_text MATCHES "<svg xmlns=\"http://www.w3.org/2000/svg\"[^>]*viewBox=\"0 0 ([0-9]+) ([0-9]+)\""
   OR NOT CMAKE_MATCH_1 STREQUAL CMAKE_MATCH_2)
  fail("${icon_name}.svg: no SVG root element with a square view box")
endif()
execute_process(COMMAND "${RSVG_CONVERT}" --width 48 --height 48 --format png
                        --output "${PREFIX}.svg-check.png" "${svg}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR output)
  fail("${icon_name}.svg does not render cleanly:\n${output}")
endif()
file(REMOVE "${PREFIX}.svg-check.png")

# AppStream's own view of the installed tree: metadata, menu entry and icon together.
include("${CMAKE_CURRENT_LIST_DIR}/AppStream.cmake")
appstream_check(problems "${APPSTREAMCLI}" validate-tree --pedantic --no-net "${PREFIX}")
if(problems)
  fail("appstreamcli validate-tree:\n${problems}")
endif()

# What a distribution's catalogue makes of the tree: the component, its icons at the sizes a
# catalogue wants (64 x 64 and up) and its menu entry, with no error, warning or note.
set(composed "${PREFIX}.compose")
file(REMOVE_RECURSE "${composed}")
appstream_check(problems "${APPSTREAMCLI}" compose --no-color --no-net --print-report=full
                --prefix=/ --origin=velometra --result-root=${composed} "${PREFIX}")
file(GLOB catalogue "${composed}/share/swcatalog/xml/*.xml.gz")
if(problems OR NOT catalogue)
  fail("appstreamcli compose made no clean catalogue:\n${problems}")
else()
  foreach(size 64 128)
    file(GLOB icon "${composed}/share/swcatalog/icons/velometra/${size}x${size}/*.png")
    if(NOT icon)
      fail("appstreamcli compose: no ${size} x ${size} icon in the catalogue")
    endif()
  endforeach()
endif()

if(errors)
  message(FATAL_ERROR "installed files under ${PREFIX}:\n${errors}")
endif()
message("installed: bin/Velometra and bin/${command}, ${desktop_name}, ${metainfo_name}, "
        "${icon_name} at every size and scalable, copyright, changelog.gz, the manual page")
