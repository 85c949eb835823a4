# SPDX-License-Identifier: GPL-3.0-or-later
# MORADEL_FUZZ: a build of its own, with clang, of the core and the fuzz targets only. Every
# library gets libFuzzer's coverage hooks and the address and undefined-behaviour sanitizers.
option(MORADEL_FUZZ "Build the libFuzzer targets (clang) instead of the program and its tests" OFF)

if(MORADEL_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "MORADEL_FUZZ needs clang: -DCMAKE_CXX_COMPILER=clang++")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
