# Run by `cmake --install` after the files are copied: `current` pointed at this version (a new
# link renamed over the old, as the updater does), the launcher that follows it, and the desktop
# entry naming the launcher and the `tellwave://` scheme.
# Given: TELLWAVE_VERSION, TELLWAVE_HOST_DIR.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(versions "${root}/lib/tellwave")

file(REMOVE "${versions}/.current-next")
file(CREATE_LINK "${TELLWAVE_VERSION}" "${versions}/.current-next" SYMBOLIC)
file(RENAME "${versions}/.current-next" "${versions}/current")
message(STATUS "Current version: ${versions}/current -> ${TELLWAVE_VERSION}")

file(MAKE_DIRECTORY "${root}/bin")
file(REMOVE "${root}/bin/tellwave")
file(CREATE_LINK "../lib/tellwave/current/bin/tellwave" "${root}/bin/tellwave" SYMBOLIC)
message(STATUS "Launcher: ${root}/bin/tellwave")

set(TELLWAVE_LAUNCHER "${CMAKE_INSTALL_PREFIX}/bin/tellwave")
configure_file("${TELLWAVE_HOST_DIR}/app.tellwave.desktop.desktop.in"
               "${root}/share/applications/app.tellwave.desktop.desktop" @ONLY)
message(STATUS "Desktop entry: ${root}/share/applications/app.tellwave.desktop.desktop")

# The desktop finds the scheme's handler through these caches, where the tools exist.
find_program(update_desktop_database update-desktop-database)
if(update_desktop_database)
    execute_process(COMMAND ${update_desktop_database} -q "${root}/share/applications")
endif()
find_program(update_icon_cache gtk-update-icon-cache)
if(update_icon_cache AND EXISTS "${root}/share/icons/hicolor/index.theme")
    execute_process(COMMAND ${update_icon_cache} -q -t "${root}/share/icons/hicolor")
endif()
