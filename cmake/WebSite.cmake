# Gathers the site (cmake/Web.cmake): SITE is its folder, FILES its "name=source" pairs,
# PROGRAM the linked Velometra.js (its .wasm beside it), WEB_SOURCE the page's sources,
# VERSION the program's version.
file(REMOVE_RECURSE "${SITE}")
file(MAKE_DIRECTORY "${SITE}")
get_filename_component(program_dir "${PROGRAM}" DIRECTORY)
list(APPEND FILES "Velometra.js=${PROGRAM}" "Velometra.wasm=${program_dir}/Velometra.wasm")

set(digests "")
# The licences are served but not kept offline: the page does not need them to run. Each
# kept file goes into the worker with its digest, which it checks before keeping it.
set(kept "")
function(take name)
  file(SHA256 "${SITE}/${name}" digest)
  string(APPEND digests "${name} ${digest}\n")
  set(digests "${digests}" PARENT_SCOPE)
  if(NOT name MATCHES "^licenses/")
    if(kept)
      string(APPEND kept ",\n")
    endif()
    string(APPEND kept "  \"${name}\": \"${digest}\"")
    set(kept "${kept}" PARENT_SCOPE)
  endif()
endfunction()

foreach(entry IN LISTS FILES)
  string(REGEX MATCH "^[^=]*" name "${entry}")
  string(REGEX REPLACE "^[^=]*=" "" source "${entry}")
  configure_file("${source}" "${SITE}/${name}" COPYONLY)
  take("${name}")
endforeach()

# The manifest is part of what is kept, so it is written before the digest is taken.
configure_file("${WEB_SOURCE}/manifest.webmanifest.in" "${SITE}/manifest.webmanifest" @ONLY)
take("manifest.webmanifest")

string(SHA256 CACHE_VERSION "${digests}")
string(SUBSTRING "${CACHE_VERSION}" 0 16 CACHE_VERSION)
set(KEPT_FILES "${kept}")
configure_file("${WEB_SOURCE}/sw.js.in" "${SITE}/sw.js" @ONLY)
