# `cmake --install` follows the Linux conventions: the VST3 bundle goes to lib/vst3 (with the
# default prefix /usr/local/lib/vst3, a folder every Linux host scans; never the multiarch
# library folder, which hosts do not look in), the application to bin and its desktop entry to
# share/applications, so it shows in the desktop's menu.
include(GNUInstallDirs)

get_target_property(TOLVAKOR_VST3_BUNDLE Tolvakor_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
install(DIRECTORY "${TOLVAKOR_VST3_BUNDLE}"
    DESTINATION lib/vst3
    USE_SOURCE_PERMISSIONS
    COMPONENT plugin)

install(TARGETS Tolvakor_Standalone
    RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}"
    COMPONENT application)

# The entry names the installed binary by its full path, which is known only at install time
# (`--prefix` may change it): it is written into the build folder then, and installed from there
# as a file, so that install_manifest.txt lists it with everything else installed (packagers
# and uninstall scripts read that list).
set(TOLVAKOR_DESKTOP_ENTRY "${CMAKE_BINARY_DIR}/desktop/tolvakor.desktop")
install(CODE "
    file(READ \"${CMAKE_SOURCE_DIR}/standalone/tolvakor.desktop.in\" entry)
    string(REPLACE \"@BINDIR@\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\" entry \"\${entry}\")
    file(WRITE \"${TOLVAKOR_DESKTOP_ENTRY}\" \"\${entry}\")"
    COMPONENT application)
install(FILES "${TOLVAKOR_DESKTOP_ENTRY}"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/applications"
    COMPONENT application)
