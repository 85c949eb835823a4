# SPDX-License-Identifier: GPL-3.0-or-later
# Brings a copy of a .ts file up to date with the sources, as update_translations would but
# keeping what the sources no longer have, and checks the copy.
#   cmake -DTS=file.ts -DCOPY=copy.ts -DSOURCES=list -DINCLUDE=dir -DOPTIONS=... -DLUPDATE=lupdate
#         -DCHECK=check_translations -P CheckCurrent.cmake
get_filename_component(folder ${COPY} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
configure_file(${TS} ${COPY} COPYONLY)
execute_process(COMMAND ${LUPDATE} -silent ${OPTIONS} -I ${INCLUDE} @${SOURCES} -ts ${COPY}
                RESULT_VARIABLE updated)
if(NOT updated EQUAL 0)
    message(FATAL_ERROR "lupdate failed (${updated})")
endif()
execute_process(COMMAND ${CHECK} ${COPY} RESULT_VARIABLE checked)
if(NOT checked EQUAL 0)
    message(FATAL_ERROR
            "${TS} is not current with the sources: run `cmake --build build --target "
            "update_translations`, then translate what is unfinished")
endif()
