# Installation, the Debian package and the Windows resources of Velometra.
# Every version number below comes from project(): the desktop entry, the AppStream
# release, the .deb and the Windows VERSIONINFO cannot drift apart.

include(GNUInstallDirs)

set(VELOMETRA_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")
set(VELOMETRA_PACKAGING_OUT "${PROJECT_BINARY_DIR}/packaging")
set(VELOMETRA_APP_ID "org.example.velometra")
# The lowercase command, the desktop entry, the icon, the X11 window class and the Wayland app
# id all carry this one name, so a desktop matches the window to its entry without guessing.
set(VELOMETRA_COMMAND "velometra")
set(VELOMETRA_DESKTOP_ID "${VELOMETRA_COMMAND}.desktop")
set(VELOMETRA_METAINFO_NAME "${VELOMETRA_APP_ID}.metainfo.xml")
set(VELOMETRA_RELEASE_DATE "2026-12-15")
set(VELOMETRA_RELEASE_DATE_RFC2822 "Tue, 15 Dec 2026 00:00:00 +0000") # the same day, for the changelog

# The project's web page, shown by software centres and in the package; left out when unset.
set(VELOMETRA_HOMEPAGE "" CACHE STRING "Homepage URL of the program (AppStream, .deb); empty: none")
if(VELOMETRA_HOMEPAGE)
  set(VELOMETRA_HOMEPAGE_ELEMENT "\n  <url type=\"homepage\">${VELOMETRA_HOMEPAGE}</url>")
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VELOMETRA_HOMEPAGE}")
else()
  set(VELOMETRA_HOMEPAGE_ELEMENT "")
endif()

configure_file("${VELOMETRA_PACKAGING_DIR}/velometra.desktop.in"
               "${VELOMETRA_PACKAGING_OUT}/${VELOMETRA_DESKTOP_ID}" @ONLY)
configure_file("${VELOMETRA_PACKAGING_DIR}/velometra.metainfo.xml.in"
               "${VELOMETRA_PACKAGING_OUT}/${VELOMETRA_METAINFO_NAME}" @ONLY)

install(TARGETS Velometra RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The compiler's signature (.comment) is dropped from the installed program, as Debian's own
# packaging tools drop it.
if(CMAKE_OBJCOPY AND NOT WIN32)
  install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/Velometra\"
                COMMAND_ERROR_IS_FATAL ANY)")
endif()
# The lowercase command is a link to the program, which keeps its name: the program's error
# report is titled after the executable it runs from.
file(CREATE_LINK Velometra "${VELOMETRA_PACKAGING_OUT}/${VELOMETRA_COMMAND}" SYMBOLIC)
install(FILES "${VELOMETRA_PACKAGING_OUT}/${VELOMETRA_COMMAND}" DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES "${VELOMETRA_PACKAGING_OUT}/${VELOMETRA_DESKTOP_ID}"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES "${VELOMETRA_PACKAGING_OUT}/${VELOMETRA_METAINFO_NAME}"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The icon at every size made from its design (scripts/make-icons.sh), and the design itself.
set(VELOMETRA_ICON_SIZES 16 20 24 32 40 48 64 128 256)
foreach(size IN LISTS VELOMETRA_ICON_SIZES)
  install(FILES "${VELOMETRA_PACKAGING_DIR}/icons/${size}x${size}/velometra.png"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES "${VELOMETRA_PACKAGING_DIR}/icons/velometra.svg"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The licenses (MIT for Velometra, OFL for the font built into it) in Debian's
# machine-readable form, and the changelog, compressed as Debian's policy asks: gzip -9,
# without a name or time stamp, so the package builds the same bytes every time.
set(VELOMETRA_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/velometra")
configure_file("${VELOMETRA_PACKAGING_DIR}/changelog.in" "${VELOMETRA_PACKAGING_OUT}/changelog"
               @ONLY)
find_program(GZIP_PROGRAM gzip REQUIRED)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${VELOMETRA_PACKAGING_DIR}/Velometra.1")
execute_process(COMMAND "${GZIP_PROGRAM}" -9 -n -c "${VELOMETRA_PACKAGING_OUT}/changelog"
                OUTPUT_FILE "${VELOMETRA_PACKAGING_OUT}/changelog.gz" COMMAND_ERROR_IS_FATAL ANY)
install(FILES "${VELOMETRA_PACKAGING_DIR}/copyright" "${VELOMETRA_PACKAGING_OUT}/changelog.gz"
        DESTINATION ${VELOMETRA_DOC_DIR})
execute_process(COMMAND "${GZIP_PROGRAM}" -9 -n -c "${VELOMETRA_PACKAGING_DIR}/Velometra.1"
                OUTPUT_FILE "${VELOMETRA_PACKAGING_OUT}/Velometra.1.gz" COMMAND_ERROR_IS_FATAL ANY)
file(CREATE_LINK Velometra.1.gz "${VELOMETRA_PACKAGING_OUT}/${VELOMETRA_COMMAND}.1.gz" SYMBOLIC)
install(FILES "${VELOMETRA_PACKAGING_OUT}/Velometra.1.gz"
              "${VELOMETRA_PACKAGING_OUT}/${VELOMETRA_COMMAND}.1.gz"
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Windows: icon, VERSIONINFO and the application manifest, compiled into the executable.
# project() leaves the unused trailing components empty; VERSIONINFO needs all four.
foreach(part MAJOR MINOR PATCH TWEAK)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    set(VELOMETRA_VERSION_${part} 0)
  else()
    set(VELOMETRA_VERSION_${part} ${PROJECT_VERSION_${part}})
  endif()
endforeach()
set(VELOMETRA_VERSION_COMMAS "${VELOMETRA_VERSION_MAJOR},${VELOMETRA_VERSION_MINOR},${VELOMETRA_VERSION_PATCH},${VELOMETRA_VERSION_TWEAK}")
# Explorer shows it in the executable's details; the holder and year are LICENSE's.
set(VELOMETRA_COPYRIGHT "Copyright (c) 2026 Velometra developers. MIT License.")
set(VELOMETRA_RC_ICON "${VELOMETRA_PACKAGING_DIR}/velometra.ico")
set(VELOMETRA_RC_MANIFEST "${VELOMETRA_PACKAGING_DIR}/velometra.manifest")
set(VELOMETRA_RC_FILE "${VELOMETRA_PACKAGING_OUT}/velometra.rc")
configure_file("${VELOMETRA_PACKAGING_DIR}/velometra.rc.in" "${VELOMETRA_RC_FILE}" @ONLY)

# The bundled fallback face rides along for systems without "Segoe UI".
set(VELOMETRA_RC_FONT "${VELOMETRA_PACKAGING_DIR}/fonts/NotoSans-Regular.ttf")
set(VELOMETRA_FONT_RC_FILE "${VELOMETRA_PACKAGING_OUT}/velometra-font.rc")
configure_file("${VELOMETRA_PACKAGING_DIR}/velometra-font.rc.in" "${VELOMETRA_FONT_RC_FILE}" @ONLY)

if(WIN32)
  enable_language(RC)
  target_sources(Velometra PRIVATE "${VELOMETRA_RC_FILE}" "${VELOMETRA_FONT_RC_FILE}")
  # The .rc carries the manifest; a second one from the linker would be a duplicate resource.
  if(MSVC)
    target_link_options(Velometra PRIVATE /MANIFEST:NO)
  endif()

  # The installer, build-windows/Velometra-<version>-x64.msi, by wixl (Debian's msitools).
  # wixl reads its sources relative to where it runs, so they are gathered in one folder.
  find_program(WIXL wixl REQUIRED)
  set(VELOMETRA_PUBLISHER "Velometra developers")
  set(VELOMETRA_MSI_ICON "velometra.ico")
  set(VELOMETRA_MSI_EXE "Velometra.exe")
  set(msi_dir "${PROJECT_BINARY_DIR}/msi")
  set(VELOMETRA_MSI "${PROJECT_BINARY_DIR}/Velometra-${PROJECT_VERSION}-x64.msi")
  # The upgrade code never changes: it is how every later build finds the installed one.
  set(VELOMETRA_UPGRADE_CODE "57E7597C-8B4F-4721-8760-295FDE03A297")
  configure_file("${VELOMETRA_PACKAGING_DIR}/velometra.wxs.in" "${msi_dir}/velometra.wxs" @ONLY)
  # Two corrections to what wixl writes, in the database itself (msibuild, from msitools):
  # - the version stays 1.0.0.0 from build to build, and wixl's major upgrade only replaces
  #   older versions, which would install a rebuild beside the installed copy; a second
  #   Upgrade row, this version inclusive at both ends and migrating features, makes
  #   RemoveExistingProducts take the same version away too (what WiX's
  #   AllowSameVersionUpgrades writes). Its ActionProperty is its own, and secure (listed in
  #   SecureCustomProperties): Windows Installer's ICE61 rejects a property shared between rows;
  # - wixl writes the HKMU root as 4, which is no root at all; Windows' number for it is -1.
  set(same_version_upgrade
      "INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMin`, `VersionMax`, `Attributes`, `ActionProperty`) VALUES ('{${VELOMETRA_UPGRADE_CODE}}', '${PROJECT_VERSION}', '${PROJECT_VERSION}', 769, 'VELOMETRA_SAME_VERSION_DETECTED')")
  set(secure_properties
      "UPDATE `Property` SET `Value` = 'WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED;VELOMETRA_SAME_VERSION_DETECTED' WHERE `Property` = 'SecureCustomProperties'")
  set(hkmu_root "UPDATE `Registry` SET `Root` = -1 WHERE `Root` = 4")
  find_program(MSIBUILD msibuild REQUIRED)
  # Signing, off unless a key is given at build time, in the environment (a PKCS#12 file or a
  # PKCS#11 token; see scripts/sign-windows.sh): the executable is signed as soon as it is
  # linked, so the one in the build folder is signed as well as the copy that goes into the
  # installer, and then the installer itself. A key without a time-stamping service is refused
  # unless VELOMETRA_SIGN_UNTIMESTAMPED=1 asks for a test signature.
  set(VELOMETRA_TIMESTAMP_URL "" CACHE STRING
      "RFC 3161 time-stamping service for signing the Windows program (required to sign)")
  set(sign "${PROJECT_SOURCE_DIR}/scripts/sign-windows.sh")
  add_custom_command(TARGET Velometra POST_BUILD
    COMMAND ${sign} $<TARGET_FILE:Velometra> ${VELOMETRA_TIMESTAMP_URL}
    VERBATIM)
  add_custom_command(OUTPUT "${VELOMETRA_MSI}"
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Velometra> "${VELOMETRA_RC_ICON}" "${msi_dir}"
    COMMAND ${WIXL} -a x64 -o "${VELOMETRA_MSI}.tmp" velometra.wxs
    COMMAND ${MSIBUILD} "${VELOMETRA_MSI}.tmp" -q "${same_version_upgrade}" -q "${secure_properties}"
            -q "${hkmu_root}"
    COMMAND ${sign} "${VELOMETRA_MSI}.tmp" ${VELOMETRA_TIMESTAMP_URL}
    COMMAND ${CMAKE_COMMAND} -E rename "${VELOMETRA_MSI}.tmp" "${VELOMETRA_MSI}"
    WORKING_DIRECTORY "${msi_dir}"
    DEPENDS Velometra "${msi_dir}/velometra.wxs" "${VELOMETRA_RC_ICON}" "${sign}"
    COMMENT "Building the installer ${VELOMETRA_MSI}"
    VERBATIM)
  add_custom_target(msi ALL DEPENDS "${VELOMETRA_MSI}")
endif()

# The Debian package: `cpack -G DEB` in a Release build.
set(CPACK_PACKAGE_NAME "velometra")
set(CPACK_PACKAGE_VENDOR "Velometra developers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Velometra developers <velometra@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "simulated dial gauge and tank for the classroom")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Velometra shows two simulated instruments side by side in one window:\n"
    "a dial gauge whose needle sweeps a 0-100 scale, and an 800-litre tank\n"
    "that fills, holds and empties.")
set(CPACK_GENERATOR "DEB")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Velometra developers <velometra@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION "education")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# dpkg-shlibdeps finds the linked Qt libraries; the platform plugins are loaded at run time,
# so no linker dependency names them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# Qt's Wayland platform: without it a Wayland desktop runs the program through XWayland,
# which the compositor enlarges, soft, on a scaled screen.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
# velometra_<version>_<arch>.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)
