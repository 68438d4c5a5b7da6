# Packs the build into a .deb with CPack and runs lintian on it with informational tags shown:
# any tag fails (errors, warnings and infos alike), and in particular
# the tags of a package that hides its licenses or history, and every hardening tag (a
# program built without Debian's hardening flags). Fortify needs optimisation: a Debug build
# (BUILD_TYPE) is let off that one tag.
#
# cmake -DBUILD_DIR=... -DWORK=... -DLINTIAN=... -DBUILD_TYPE=... -P DebCheck.cmake
cmake_minimum_required(VERSION 3.25)

foreach(var BUILD_DIR WORK LINTIAN BUILD_TYPE)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "" OR "${${var}}" MATCHES "-NOTFOUND$")
    message(FATAL_ERROR "${var} is not set (is lintian installed? run scripts/install-deps.sh)")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

execute_process(COMMAND cpack -G DEB -B "${WORK}" --config "${BUILD_DIR}/CPackConfig.cmake"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(GLOB debs "${WORK}/*.deb")
list(LENGTH debs count)
if(NOT result EQUAL 0 OR NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made ${count} package(s):\n${output}")
endif()

# A Wayland desktop runs the program natively only with Qt's Wayland platform.
execute_process(COMMAND dpkg-deb --field ${debs} Recommends
                RESULT_VARIABLE result OUTPUT_VARIABLE recommends ERROR_VARIABLE recommends)
if(NOT result EQUAL 0 OR NOT recommends MATCHES "(^|[ ,])qt6-wayland([ ,(]|\n|$)")
  message(FATAL_ERROR "the package does not recommend qt6-wayland: ${recommends}")
endif()

execute_process(COMMAND "${LINTIAN}" --fail-on error --display-info --tag-display-limit 0 ${debs}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
message("lintian ${debs}:\n${output}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "lintian found errors")
endif()
foreach(tag no-copyright-file no-changelog copyright-without-copyright-notice
            changelog-not-compressed-with-max-compression no-manual-page)
  if(output MATCHES " ${tag}( |\n|$)")
    message(FATAL_ERROR "lintian: ${tag}")
  endif()
endforeach()
# Clean with informational tags shown (-I) too: any tag at all fails, but for the one a
# Debug build is let off below.
string(REGEX MATCHALL "(^|\n)[EWI]: [^\n]+" tags "${output}")
if(BUILD_TYPE STREQUAL "Debug")
  list(FILTER tags EXCLUDE REGEX " hardening-no-fortify-functions( |$)")
endif()
if(tags)
  message(FATAL_ERROR "lintian tags: ${tags}")
endif()
string(REGEX MATCHALL " hardening-[a-z-]+" hardening "${output}")
list(TRANSFORM hardening STRIP)
if(BUILD_TYPE STREQUAL "Debug")
  list(REMOVE_ITEM hardening hardening-no-fortify-functions)
endif()
if(hardening)
  list(REMOVE_DUPLICATES hardening)
  message(FATAL_ERROR "lintian: ${hardening} (built without Debian's hardening flags?)")
endif()
