# The shipped programs: no C runtime, an entry point of their own, system
# DLLs only, an icon and a manifest.
enable_language(RC)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(ICOTOOL icotool REQUIRED)

set(QUORVANE_BIN_DIR ${CMAKE_BINARY_DIR}/bin)

# The product's name, for the version resources, the manifests and the tests.
include(${CMAKE_CURRENT_LIST_DIR}/product-name.cmake)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${QUORVANE_BIN_DIR})

# -malign-data=abi: the texts keep their own alignment instead of 32 bytes
# each, which would pad the small programs' read-only data by a file block.
# -Oz and no frame pointer: nothing unwinds or walks the stack (no SEH, no
# exceptions), and each function saves a few bytes of prologue.
# The stack probe: a frame over a page (every path field is 64 KB) must touch
# each page in turn, or it steps past the guard page Windows grows the stack
# by. -fstack-clash-protection writes that loop into the function itself.
# ___chkstk_ms would do the same, but with it GCC stores every outgoing
# argument with a mov instead of a push: 1 KB more of the remover's code.
# The stack kept at the 4 bytes that Windows' own x86 convention keeps, not
# GCC's 16: no adjustment around every call (a field that wants 8 bytes
# aligns its own frame).
# A function called once stays a function of its own: folded into a caller
# whose frame holds 64 KB fields, its every access to a local takes a 32-bit
# offset. A switch stays a switch, not a table in the read-only data.
set(WINDOWS_PROGRAM_COMPILE_OPTIONS
    -Oz -fomit-frame-pointer -malign-data=abi -mpreferred-stack-boundary=2 -mno-stack-arg-probe -fstack-clash-protection
    -fno-inline-functions-called-once -fno-tree-switch-conversion -ffreestanding -fno-exceptions -fno-rtti
    -fno-asynchronous-unwind-tables -fno-stack-protector -ffunction-sections -fdata-sections -Wall -Wextra -Werror)
# The programs themselves are optimised whole at the link: a function used
# within the program passes its arguments in registers, and what nothing
# calls goes. Only for the programs, whose link is their own.
set(WINDOWS_PROGRAM_WHOLE_OPTIONS -flto)

# The text operations again, built the way the programs are (each program's
# folder adds its own, as it does to text_ops).
add_library(program_text_ops STATIC ${CMAKE_SOURCE_DIR}/common/text.cpp ${CMAKE_SOURCE_DIR}/common/tail.cpp)
target_include_directories(program_text_ops PUBLIC ${CMAKE_SOURCE_DIR}/common)
target_compile_options(program_text_ops PRIVATE ${WINDOWS_PROGRAM_COMPILE_OPTIONS} ${WINDOWS_PROGRAM_WHOLE_OPTIONS})

add_library(program_start STATIC
    ${CMAKE_SOURCE_DIR}/common/entry.cpp
    ${CMAKE_SOURCE_DIR}/common/freestanding.cpp)
target_include_directories(program_start PUBLIC ${CMAKE_SOURCE_DIR}/common)
target_compile_options(program_start PRIVATE ${WINDOWS_PROGRAM_COMPILE_OPTIONS} ${WINDOWS_PROGRAM_WHOLE_OPTIONS})
# memset and memcpy outside the whole-program step: the calls to them that
# the compiler writes come after it, and must still find them.
set_source_files_properties(${CMAKE_SOURCE_DIR}/common/freestanding.cpp
    PROPERTIES COMPILE_OPTIONS "-fno-builtin;-fno-tree-loop-distribute-patterns;-fno-lto")

# icon_from_pixmaps(OUTPUT out.ico PIXMAPS a.pixmap b.pixmap ...)
# Every image a PNG stored as it is, its palette cut to the colours it uses:
# a few hundred bytes where a bitmap with its mask and full palette takes
# over a thousand; Windows reads PNG images in icons since Vista.
function(icon_from_pixmaps)
    cmake_parse_arguments(ARG "" "OUTPUT" "PIXMAPS" ${ARGN})
    set(pngs)
    set(raw_pngs)
    foreach(pixmap IN LISTS ARG_PIXMAPS)
        get_filename_component(stem ${pixmap} NAME_WE)
        set(png ${CMAKE_CURRENT_BINARY_DIR}/${stem}.png)
        add_custom_command(OUTPUT ${png}
            COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/cmake/pixmap-to-png.py
                    ${CMAKE_CURRENT_SOURCE_DIR}/${pixmap} ${png}
            DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pixmap} ${CMAKE_SOURCE_DIR}/cmake/pixmap-to-png.py
            VERBATIM)
        list(APPEND pngs ${png})
        list(APPEND raw_pngs -r ${png})
    endforeach()
    add_custom_command(OUTPUT ${ARG_OUTPUT}
        COMMAND ${ICOTOOL} -c -o ${ARG_OUTPUT} ${raw_pngs}
        COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/cmake/pixmap-to-png.py --depths ${ARG_OUTPUT}
        DEPENDS ${pngs} ${CMAKE_SOURCE_DIR}/cmake/pixmap-to-png.py
        VERBATIM)
endfunction()

# The PE header of a program without the C runtime: ASLR, DEP, terminal-server
# aware, no SEH (nothing installs a handler), subsystem 6.1 (Windows 7, the
# oldest the manifests list), and no time stamp, so that a build can be
# reproduced byte for byte.
set(WINDOWS_PROGRAM_LINK_OPTIONS
    -nostdlib -nostartfiles -Wl,-e,_WinMainCRTStartup@0 -Wl,--subsystem,windows:6.1
    -Wl,--dynamicbase -Wl,--nxcompat -Wl,--tsaware -Wl,--no-seh -Wl,--no-insert-timestamp
    -Wl,--gc-sections -s)
list(APPEND WINDOWS_PROGRAM_LINK_OPTIONS ${WINDOWS_PROGRAM_WHOLE_OPTIONS})

# windows_program(NAME [NO_INSTALL] SOURCES ... LIBRARIES ... RESOURCE x.rc ICON x.ico MANIFEST x.manifest.in
#                 DESCRIPTION text)
# The resource script names the manifest as x.min.manifest: the copy built
# without its comments and blanks.
function(windows_program name)
    cmake_parse_arguments(ARG "NO_INSTALL" "ICON;RESOURCE;DESCRIPTION;MANIFEST" "SOURCES;LIBRARIES" ${ARGN})
    set(resource_inputs ${ARG_ICON})
    if(ARG_MANIFEST)
        # The manifest names the product: filled in from x.manifest.in here.
        get_filename_component(stem ${ARG_MANIFEST} NAME_WE)
        set(filled ${CMAKE_CURRENT_BINARY_DIR}/${stem}.manifest)
        configure_file(${CMAKE_CURRENT_SOURCE_DIR}/${ARG_MANIFEST} ${filled} @ONLY)
        set(minified ${CMAKE_CURRENT_BINARY_DIR}/${stem}.min.manifest)
        add_custom_command(OUTPUT ${minified}
            COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/cmake/minify-manifest.py ${filled} ${minified}
            DEPENDS ${filled} ${CMAKE_SOURCE_DIR}/cmake/minify-manifest.py
            VERBATIM)
        list(APPEND resource_inputs ${minified})
    endif()
    set(version_rc)
    if(ARG_DESCRIPTION)
        set(VERSION_DESCRIPTION ${ARG_DESCRIPTION})
        set(VERSION_FILE_NAME ${name}.exe)
        set(version_rc ${CMAKE_CURRENT_BINARY_DIR}/${name}-version.rc)
        configure_file(${CMAKE_SOURCE_DIR}/common/version.rc.in ${version_rc} @ONLY)
    endif()
    add_executable(${name} WIN32 ${ARG_SOURCES} ${ARG_RESOURCE} ${version_rc})
    target_compile_options(${name} PRIVATE ${WINDOWS_PROGRAM_COMPILE_OPTIONS} ${WINDOWS_PROGRAM_WHOLE_OPTIONS})
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR})
    if(ARG_RESOURCE)
        set_source_files_properties(${ARG_RESOURCE} PROPERTIES OBJECT_DEPENDS "${resource_inputs}")
    endif()
    target_link_options(${name} PRIVATE ${WINDOWS_PROGRAM_LINK_OPTIONS})
    target_link_libraries(${name} PRIVATE program_start program_text_ops ${ARG_LIBRARIES} gcc)
    if(NOT ARG_NO_INSTALL)
        install(TARGETS ${name} RUNTIME DESTINATION .)
        # The ctest label of every test that needs this program (tests/wine).
        set_target_properties(${name} PROPERTIES QUORVANE_TEST_LABEL ${name})
    endif()
endfunction()
