# The Qt-free core. Each area is its own static library so that a fault in one area's sources
# does not stop the others from building; moradel_core bundles them for the program.

function(moradel_core_library name)
    file(GLOB sources CONFIGURE_DEPENDS ${ARGN})
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# The Windows-shaped interface, the driver service helpers and the port access layer.
moradel_core_library(moradel_port platform/*.cpp port/ddkint.cpp port/tavrenio.cpp)
# What the program runs on: the in-process service table, the driver and its port back ends.
moradel_core_library(moradel_linuxhost platform/linux/*.cpp port/backends/*.cpp)
target_link_libraries(moradel_linuxhost PUBLIC moradel_port)
# The scriptable, recording host that the tests run on.
moradel_core_library(moradel_testhost platform/test/*.cpp)
target_link_libraries(moradel_testhost PUBLIC moradel_port)

moradel_core_library(moradel_motion motion/*.cpp)
target_link_libraries(moradel_motion PUBLIC moradel_port)
moradel_core_library(moradel_settings settings/*.cpp)
target_link_libraries(moradel_settings PUBLIC moradel_motion)

add_library(moradel_core INTERFACE)
target_link_libraries(moradel_core INTERFACE moradel_port moradel_linuxhost moradel_motion
                                             moradel_settings)

# The default driver file, beside the executable: the virtual port. Copied again only when the
# shipped file changes, so that a local edit of bin/tavrenio.sys survives rebuilds.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/bin/tavrenio.sys
                   COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/data/tavrenio.sys
                           ${CMAKE_BINARY_DIR}/bin/tavrenio.sys
                   DEPENDS ${PROJECT_SOURCE_DIR}/data/tavrenio.sys
                   COMMENT "Driver file bin/tavrenio.sys")
add_custom_target(moradel_driver_file ALL DEPENDS ${CMAKE_BINARY_DIR}/bin/tavrenio.sys)
