# The page: Velometra.js and Velometra.wasm with the page around them, gathered into
# ${CMAKE_BINARY_DIR}/site, a folder any static web server can serve (`make web`), and an
# archive of it with the licences (`make package-web`).
set(VELOMETRA_WEB_SOURCE "${PROJECT_SOURCE_DIR}/packaging/web")
set(VELOMETRA_SITE "${CMAKE_BINARY_DIR}/site")

# The runtime runs in a page only, evaluates no strings as code (the page's
# Content-Security-Policy allows none) and keeps running after main has returned into the
# browser's event loop. The pre-script loads the bundled font before the program starts.
target_link_options(Velometra PRIVATE -sENVIRONMENT=web -sDYNAMIC_EXECUTION=0 -sEXIT_RUNTIME=0
                    "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/src/platform/web/WebPre.js")
set_property(TARGET Velometra APPEND PROPERTY LINK_DEPENDS
             "${PROJECT_SOURCE_DIR}/src/platform/web/WebPre.js")

# What the site holds besides the program, relative to the site's folder: its sources.
set(VELOMETRA_SITE_FILES
    "index.html=${VELOMETRA_WEB_SOURCE}/index.html"
    "velometra.css=${VELOMETRA_WEB_SOURCE}/velometra.css"
    "start.js=${VELOMETRA_WEB_SOURCE}/start.js"
    "NotoSans-Regular.ttf=${PROJECT_SOURCE_DIR}/packaging/fonts/NotoSans-Regular.ttf"
    "icons/velometra.svg=${PROJECT_SOURCE_DIR}/packaging/icons/velometra.svg")
foreach(size 16 20 24 32 40 48 64 128 256)
  list(APPEND VELOMETRA_SITE_FILES
       "icons/velometra-${size}.png=${PROJECT_SOURCE_DIR}/packaging/icons/${size}x${size}/velometra.png")
endforeach()
foreach(size 192 512)
  list(APPEND VELOMETRA_SITE_FILES
       "icons/velometra-${size}.png=${VELOMETRA_WEB_SOURCE}/icons/velometra-${size}.png")
endforeach()
list(APPEND VELOMETRA_SITE_FILES
     "licenses/LICENSE.txt=${PROJECT_SOURCE_DIR}/LICENSE"
     "licenses/NotoSans-LICENSE.txt=${PROJECT_SOURCE_DIR}/packaging/fonts/NotoSans-LICENSE.txt")
set(site_sources "")
foreach(entry IN LISTS VELOMETRA_SITE_FILES)
  string(REGEX REPLACE "^[^=]*=" "" source "${entry}")
  list(APPEND site_sources "${source}")
endforeach()

# The manifest and the service worker are written with the version of this build: the
# worker's name for its cache is a digest of every file it keeps, so any change to any of
# them makes a new cache, filled whole before it replaces the old one.
add_custom_command(
  OUTPUT "${VELOMETRA_SITE}/sw.js" "${VELOMETRA_SITE}/manifest.webmanifest"
         "${VELOMETRA_SITE}/Velometra.js" "${VELOMETRA_SITE}/Velometra.wasm"
  COMMAND "${CMAKE_COMMAND}" -D "SITE=${VELOMETRA_SITE}" -D "FILES=${VELOMETRA_SITE_FILES}"
          -D "PROGRAM=$<TARGET_FILE:Velometra>" -D "WEB_SOURCE=${VELOMETRA_WEB_SOURCE}"
          -D "VERSION=${PROJECT_VERSION}" -P "${PROJECT_SOURCE_DIR}/cmake/WebSite.cmake"
  DEPENDS Velometra ${site_sources} "${PROJECT_SOURCE_DIR}/cmake/WebSite.cmake"
          "${VELOMETRA_WEB_SOURCE}/sw.js.in" "${VELOMETRA_WEB_SOURCE}/manifest.webmanifest.in"
  COMMENT "Gathering the site into ${VELOMETRA_SITE}"
  VERBATIM)
add_custom_target(site ALL DEPENDS "${VELOMETRA_SITE}/sw.js")

# The archive a school unpacks onto its own server: the site's folder as it is served.
set(VELOMETRA_WEB_ARCHIVE "${CMAKE_BINARY_DIR}/velometra-web-${PROJECT_VERSION}.zip")
add_custom_target(package-web
  COMMAND "${CMAKE_COMMAND}" -E rm -rf "${CMAKE_BINARY_DIR}/package-web"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/package-web"
  COMMAND "${CMAKE_COMMAND}" -E copy_directory "${VELOMETRA_SITE}"
          "${CMAKE_BINARY_DIR}/package-web/velometra"
  COMMAND "${CMAKE_COMMAND}" -E rm -f "${VELOMETRA_WEB_ARCHIVE}"
  COMMAND "${CMAKE_COMMAND}" -E chdir "${CMAKE_BINARY_DIR}/package-web" "${CMAKE_COMMAND}" -E tar
          cf "${VELOMETRA_WEB_ARCHIVE}" --format=zip -- velometra
  DEPENDS site
  COMMENT "Packing the site into ${VELOMETRA_WEB_ARCHIVE}"
  VERBATIM)
