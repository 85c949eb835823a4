# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a file of the core includes a Qt header or the core's link line names Qt.
file(GLOB_RECURSE files ${ROOT}/platform/* ${ROOT}/port/* ${ROOT}/settings/* ${ROOT}/motion/*
     ${ROOT}/motormodel/*)
set(offenders "")
foreach(file IN LISTS files)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]Q")
    if(lines)
        list(APPEND offenders "${file}: ${lines}")
    endif()
endforeach()
file(READ ${ROOT}/cmake/Core.cmake core)
if(core MATCHES "Qt[0-9]*::")
    list(APPEND offenders "cmake/Core.cmake links Qt")
endif()
if(offenders)
    list(JOIN offenders "\n" report)
    message(FATAL_ERROR "Qt in the core:\n${report}")
endif()
