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
function(compile_and_check rc res manifest result output)
  execute_process(
    COMMAND "${WINDRES}" "--preprocessor=${PREPROCESSOR}" --preprocessor-arg=-E
            --preprocessor-arg=-xc --preprocessor-arg=-DRC_INVOKED -O res -i "${rc}" -o "${res}"
    RESULT_VARIABLE rc_result ERROR_VARIABLE rc_error OUTPUT_VARIABLE rc_output)
  if(NOT rc_result EQUAL 0)
    message(FATAL_ERROR "windres failed on ${rc}:\n${rc_output}${rc_error}")
  endif()
  execute_process(COMMAND "${CHECKER}" "${res}" "${VERSION}" "${manifest}" "${ICO}"
                  RESULT_VARIABLE check_result OUTPUT_VARIABLE check_output ERROR_VARIABLE check_output)
  set(${result} "${check_result}" PARENT_SCOPE)
  set(${output} "${check_output}" PARENT_SCOPE)
endfunction()

if(NOT MUTATE)
  compile_and_check("${RC}" "${WORK}/velometra.res" "${MANIFEST}" result output)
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
  compile_and_check("${WORK}/${name}.rc" "${WORK}/${name}.res" "${MANIFEST}" result output)
  judge("${name}" "${result}" "${output}" "${reason}")
  set(failures ${failures} PARENT_SCOPE)
endfunction()

# A broken copy of the manifest, compiled in place of the real one and handed to the
# checker as the expected file: the bytes match, so only the settings check can catch it.
file(READ "${MANIFEST}" original_manifest)
function(manifest_mutation name search replace reason)
  string(FIND "${original_manifest}" "${search}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${name}: \"${search}\" is not in ${MANIFEST}; update this table")
  endif()
  string(REPLACE "${search}" "${replace}" broken "${original_manifest}")
  file(WRITE "${WORK}/${name}.manifest" "${broken}")
  string(REPLACE "${MANIFEST}" "${WORK}/${name}.manifest" rc "${original}")
  file(WRITE "${WORK}/${name}.rc" "${rc}")
  compile_and_check("${WORK}/${name}.rc" "${WORK}/${name}.res" "${WORK}/${name}.manifest"
                    result output)
  judge("${name}" "${result}" "${output}" "${reason}")
  set(failures ${failures} PARENT_SCOPE)
endfunction()

function(judge name result output reason)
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
mutation(no_copyright "VALUE \"LegalCopyright\"" "// VALUE \"LegalCopyright\"" "LegalCopyright string present")
mutation(other_copyright "Velometra developers. MIT License." "Velometra developers." "LegalCopyright")
mutation(italian_translation "0x0409, 1252" "0x0410, 1252" "Translation language")
mutation(manifest_missing "1 24 \"" "// 1 24 \"" "manifest resource")
mutation(manifest_id_2 "1 24 \"" "2 24 \"" "manifest resource named 1")
manifest_mutation(no_dpi_awareness "<dpiAwareness" "<!-- dpiAwareness" "exactly one dpiAwareness")
manifest_mutation(no_dpi_awareness_line
  "<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2, PerMonitor</dpiAwareness>"
  "" "exactly one dpiAwareness")
manifest_mutation(per_monitor_v2_only "PerMonitorV2, PerMonitor<" "PerMonitorV2<" "PerMonitorV2 falling back")
manifest_mutation(system_aware ">PerMonitorV2, PerMonitor<" ">System<" "PerMonitorV2 falling back")
manifest_mutation(old_dpi_aware_system "true/pm" "true" "dpiAware")
manifest_mutation(common_controls_5 "version=\"6.0.0.0\"" "version=\"5.82.0.0\"" "Common-Controls version")
manifest_mutation(no_common_controls "Microsoft.Windows.Common-Controls" "Microsoft.Windows.Other"
  "a dependency on Microsoft.Windows.Common-Controls")
manifest_mutation(administrator "level=\"asInvoker\"" "level=\"requireAdministrator\"" "requestedExecutionLevel")
manifest_mutation(ui_access "uiAccess=\"false\"" "uiAccess=\"true\"" "uiAccess")
manifest_mutation(no_windows_10 "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>" ""
  "supportedOS")
manifest_mutation(vista_twice "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}" "{e2011457-1546-43c5-a5fe-008deee3d3f0}"
  "supportedOS")
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} broken resource file(s) got past the checker")
endif()
