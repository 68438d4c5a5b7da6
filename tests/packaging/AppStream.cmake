# Runs appstreamcli and judges its report: any error, warning, info or pedantic note fails,
# with one exception. Debian 12's AppStream (0.16) predates the <developer> element that
# AppStream 1.0 brought in place of <developer_name>, and notes it as an unknown tag (an info);
# that note alone is let through while appstreamcli is older than 1.0. Newer ones know the
# element, and warn about the old one instead.
#
# appstream_check(OUT_PROBLEMS COMMAND...) sets OUT_PROBLEMS to the report when it fails,
# to "" otherwise.
function(appstream_check out_problems)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  string(ASCII 27 escape)
  string(REGEX REPLACE "${escape}\\[[0-9;]*m" "" report "${output}")
  list(GET ARGN 0 appstreamcli)
  execute_process(COMMAND "${appstreamcli}" --version OUTPUT_VARIABLE version)
  set(judged "${report}")
  if(version MATCHES "version: 0\\.")
    # validate: "I: org.example.velometra:34: unknown-tag developer"
    string(REGEX REPLACE "(^|\n) *I: [^\n]*: unknown-tag developer" "\\1" judged "${judged}")
    # compose: "I: asv-unknown-tag", then "`:34` - developer" and an explanation
    string(REGEX REPLACE "I: asv-unknown-tag[ \n]+`:[0-9]+` - developer\n" "" judged "${judged}")
  endif()
  if(NOT result EQUAL 0 OR judged MATCHES "(^|\n) *[EWIP]: ")
    set(${out_problems} "${report}" PARENT_SCOPE)
  else()
    set(${out_problems} "" PARENT_SCOPE)
  endif()
endfunction()

# Script mode, for a test of its own: cmake -DAPPSTREAMCLI=... -DFILE=... -P AppStream.cmake
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  appstream_check(problems "${APPSTREAMCLI}" validate --pedantic --no-net "${FILE}")
  if(problems)
    message(FATAL_ERROR "appstreamcli validate ${FILE}:\n${problems}")
  endif()
  message("${FILE}: valid")
endif()
