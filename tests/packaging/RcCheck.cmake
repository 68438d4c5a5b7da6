# Compiles Velometra's configured .rc with the MinGW resource compiler and checks the result
# with the resource checker. With MUTATE=ON it instead compiles a series of broken copies of
# the .rc and requires the checker to reject each for the right reason, so a checker that
# accepts anything cannot pass.
#
# cmake -DWINDRES=... -DPREPROCESSOR=... -DCHECKER=... -DRC=... -DVERSION=... -DMANIFEST=...
#       -DICO=... -DWORK=... [-DMUTATE=ON] -P RcCheck.cmake
cmake_minimum_required(VERSION 3.25)

foreach(var WINDRES PREPROCESSOR CHECKER RC VERSION MANIFEST ICO WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# windres runs the C preprocessor itself; point it at the host compiler, since no MinGW
# compiler is needed otherwise.
function(compile_and_check rc res result output)
  execute_process(
    COMMAND "${WINDRES}" "--preprocessor=${PREPROCESSOR}" --preprocessor-arg=-E
            --preprocessor-arg=-xc --preprocessor-arg=-DRC_INVOKED -O res -i "${rc}" -o "${res}"
    RESULT_VARIABLE rc_result ERROR_VARIABLE rc_error OUTPUT_VARIABLE rc_output)
  if(NOT rc_result EQUAL 0)
    message(FATAL_ERROR "windres failed on ${rc}:\n${rc_output}${rc_error}")
  endif()
  execute_process(COMMAND "${CHECKER}" "${res}" "${VERSION}" "${MANIFEST}" "${ICO}"
                  RESULT_VARIABLE check_result OUTPUT_VARIABLE check_output ERROR_VARIABLE check_output)
  set(${result} "${check_result}" PARENT_SCOPE)
  set(${output} "${check_output}" PARENT_SCOPE)
endfunction()

if(NOT MUTATE)
  compile_and_check("${RC}" "${WORK}/velometra.res" result output)
  message("${output}")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the compiled resources are not as expected")
  endif()
  return()
endif()

file(READ "${RC}" original)
string(REPLACE "." "," version_commas "${VERSION}")
set(failures 0)
# One broken copy: replace `search` by `replace` and expect the checker to fail with a
# message that contains `reason`.
function(mutation name search replace reason)
  string(FIND "${original}" "${search}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${name}: \"${search}\" is not in ${RC}; update this table")
  endif()
  string(REPLACE "${search}" "${replace}" broken "${original}")
  file(WRITE "${WORK}/${name}.rc" "${broken}")
  compile_and_check("${WORK}/${name}.rc" "${WORK}/${name}.res" result output)
  if(result EQUAL 0)
    message("${name}: accepted, but it should have been rejected")
    math(EXPR failures "${failures} + 1")
  elseif(NOT output MATCHES "FAIL: [^\n]*${reason}")
    message("${name}: rejected, but not for \"${reason}\":\n${output}")
    math(EXPR failures "${failures} + 1")
  else()
    message("${name}: rejected (${reason})")
  endif()
  set(failures ${failures} PARENT_SCOPE)
endfunction()

mutation(prerelease_flag "FILEFLAGS 0x0L" "FILEFLAGS 0x2L" "dwFileFlags")
mutation(dll_file_type "FILETYPE 0x1L" "FILETYPE 0x2L" "dwFileType")
mutation(nt_file_os "FILEOS 0x4L" "FILEOS 0x40004L" "dwFileOS")
mutation(product_version "PRODUCTVERSION ${version_commas}" "PRODUCTVERSION 9,9,9,9"
         "dwProductVersionMS")
mutation(file_version_string "\"FileVersion\", \"${VERSION}\"" "\"FileVersion\", \"9.9\""
         "FileVersion")
mutation(unicode_code_page "BLOCK \"040904E4\"" "BLOCK \"040904B0\"" "string table")
mutation(product_name "\"ProductName\", \"Velometra\"" "\"ProductName\", \"Velometra Pro\""
         "ProductName")
mutation(italian_translation "0x0409, 1252" "0x0410, 1252" "Translation language")
mutation(manifest_missing "1 24 \"" "// 1 24 \"" "manifest resource")
mutation(manifest_id_2 "1 24 \"" "2 24 \"" "manifest resource named 1")
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} broken resource file(s) got past the checker")
endif()
