# SPDX-License-Identifier: GPL-3.0-or-later
# The Qt-free core. Each folder is its own static library, linked only to the folders below it,
# so that an include that points the wrong way fails to link instead of passing unnoticed.

function(moradel_core_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${ARG_SOURCES})
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    if(ARG_LINKS)
        target_link_libraries(${name} PUBLIC ${ARG_LINKS})
    endif()
endfunction()

# platform/: the Windows-shaped interface and the facts the port layer and its driver share, and
# the Qt-free services of files and of the 1 ms sleep.
moradel_core_library(moradel_platform SOURCES platform/*.cpp platform/*.h)
# Where an installed program finds what the installation ships, and the one version number.
include(GNUInstallDirs)
set_property(SOURCE ${PROJECT_SOURCE_DIR}/platform/FileLocations.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS MORADEL_INSTALLED_BIN="${CMAKE_INSTALL_FULL_BINDIR}"
                                 MORADEL_INSTALLED_DATA="${CMAKE_INSTALL_FULL_DATADIR}/moradel"
                                 MORADEL_INSTALLED_CONFIG="${CMAKE_INSTALL_FULL_SYSCONFDIR}/moradel")
target_compile_definitions(moradel_platform PUBLIC MORADEL_VERSION="${PROJECT_VERSION}")
# platform/linux/: the host the program runs on. Its system calls sit behind one seam.
# FTDI adapters through libftdi1 (Debian: libftdi1-dev), loaded with dlopen when an adapter is
# first opened or looked for: only its headers (and libusb's) are used here, not its library.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBFTDI1 REQUIRED libftdi1)
moradel_core_library(moradel_linuxsystem
                     SOURCES platform/linux/LinuxSystem.cpp platform/linux/SharedLibrary.cpp
                             platform/linux/FtdiLibrary.cpp
                     LINKS moradel_platform ${CMAKE_DL_LIBS})
target_include_directories(moradel_linuxsystem SYSTEM PUBLIC ${LIBFTDI1_INCLUDE_DIRS})
# platform/linux/driver/: the emulated kernel driver, its driver file and its port back ends.
moradel_core_library(moradel_driver SOURCES platform/linux/driver/*.cpp
                     LINKS moradel_linuxsystem)
# Compiled on their own: the window's device list and driver file editor leave the batches of the
# driver's own files as they were.
set_source_files_properties(${PROJECT_SOURCE_DIR}/platform/linux/driver/DeviceScan.cpp
                            ${PROJECT_SOURCE_DIR}/platform/linux/driver/DriverFileEditor.cpp
                            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
moradel_core_library(moradel_linuxhost
                     SOURCES platform/linux/LinuxHost.cpp platform/linux/ServiceTable.cpp
                             platform/linux/DriverDevice.cpp platform/linux/ThreadPriority.cpp
                             platform/linux/Privileges.cpp platform/linux/DisplayCheck.cpp
                             platform/linux/HostPortView.cpp
                     LINKS moradel_driver)
# platform/test/: the scriptable, recording host that the tests run on.
moradel_core_library(moradel_testhost SOURCES platform/test/*.cpp LINKS moradel_platform)

# port/: ddkint and tavrenio, written against platform/ only.
moradel_core_library(moradel_port SOURCES port/*.cpp LINKS moradel_platform)
# settings/: the settings file.
moradel_core_library(moradel_settings SOURCES settings/*.cpp LINKS moradel_platform)
# motormodel/: the motor's models (coils, STEP/DIR, lost steps, the figures), fed by a port view.
moradel_core_library(moradel_motormodel SOURCES motormodel/*.cpp LINKS moradel_platform)
# motion/: the motor panel's logic. Its tests and benchmarks check the writes against the models.
moradel_core_library(moradel_motion SOURCES motion/*.cpp
                     LINKS moradel_port moradel_platform moradel_motormodel)

add_library(moradel_core INTERFACE)
target_link_libraries(moradel_core INTERFACE moradel_motion moradel_settings moradel_port
                                             moradel_linuxhost moradel_motormodel)

# The default driver file, beside the executable: the virtual port. Copied again only when the
# shipped file changes, so that a local edit of bin/tavrenio.sys survives rebuilds.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/bin/tavrenio.sys
                   COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/data/tavrenio.sys
                           ${CMAKE_BINARY_DIR}/bin/tavrenio.sys
                   DEPENDS ${PROJECT_SOURCE_DIR}/data/tavrenio.sys
                   COMMENT "Driver file bin/tavrenio.sys")
add_custom_target(moradel_driver_file ALL DEPENDS ${CMAKE_BINARY_DIR}/bin/tavrenio.sys)
