# SPDX-License-Identifier: GPL-3.0-or-later
# What `cmake --install` (and so the Debian package) puts where: the same GNUInstallDirs folders
# that the program is told to look in (cmake/Core.cmake), DATADIR/moradel for the help pages and
# picture, SYSCONFDIR/moradel for the default driver file.
if(NOT TARGET moradel)
    return()
endif()

include(GNUInstallDirs)

set(desktop ${PROJECT_SOURCE_DIR}/data/desktop)
set(app_id org.example.moradel)

install(TARGETS moradel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/help.htm ${PROJECT_SOURCE_DIR}/data/help_en.htm
              ${PROJECT_SOURCE_DIR}/data/motore.jpg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/moradel)
install(FILES ${PROJECT_SOURCE_DIR}/data/tavrenio.sys
        DESTINATION ${CMAKE_INSTALL_SYSCONFDIR}/moradel)
if(EXISTS ${PROJECT_SOURCE_DIR}/data/esempi)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/esempi/
            DESTINATION ${CMAKE_INSTALL_DATADIR}/moradel/esempi FILES_MATCHING PATTERN "*.txt" PATTERN "*.INI")
endif()

install(FILES ${desktop}/${app_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${desktop}/${app_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

configure_file(${PROJECT_SOURCE_DIR}/docs/moradel.1.in ${CMAKE_CURRENT_BINARY_DIR}/moradel.1
               @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/moradel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The control socket's client beside the program, with its manual page, its bash completion and
# the Python example.
if(TARGET moradelctl)
    install(TARGETS moradelctl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    configure_file(${PROJECT_SOURCE_DIR}/docs/moradelctl.1.in
                   ${CMAKE_CURRENT_BINARY_DIR}/moradelctl.1 @ONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/moradelctl.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${PROJECT_SOURCE_DIR}/data/completion/moradelctl
            DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
    install(FILES ${PROJECT_SOURCE_DIR}/docs/moradel_control.py
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/moradel)
endif()

# The icon: the drawing itself, and pictures of it at the sizes menus and docks ask for,
# rendered when rsvg-convert (librsvg2-bin) is there.
install(FILES ${desktop}/moradel.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
    set(icons "")
    foreach(size 16 32 48 64 128 256)
        set(icon ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}/apps/moradel.png)
        add_custom_command(OUTPUT ${icon}
                           COMMAND ${CMAKE_COMMAND} -E make_directory
                                   ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}/apps
                           COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${icon}
                                   ${desktop}/moradel.svg
                           DEPENDS ${desktop}/moradel.svg)
        list(APPEND icons ${icon})
    endforeach()
    add_custom_target(moradel_icons DEPENDS ${icons})
    add_dependencies(moradel moradel_icons)
    install(DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/icons/
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
else()
    message(STATUS "rsvg-convert not found: only the scalable icon is installed")
endif()
