# The shipped programs: no C runtime, an entry point of their own, system
# DLLs only, an icon and a manifest.
enable_language(RC)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(ICOTOOL icotool REQUIRED)

set(QUORVANE_BIN_DIR ${CMAKE_BINARY_DIR}/bin)

# The product's name as common/product.h spells it, for the version resources.
file(STRINGS ${CMAKE_SOURCE_DIR}/common/product.h product_name_line REGEX "^#define PRODUCT_NAME \"")
string(REGEX REPLACE "^#define PRODUCT_NAME \"([^\"]+)\".*$" "\\1" PRODUCT_NAME "${product_name_line}")
if(NOT PRODUCT_NAME MATCHES "^[^\"#]+$")
    message(FATAL_ERROR "common/product.h names no product")
endif()
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${QUORVANE_BIN_DIR})

# -malign-data=abi: the texts keep their own alignment instead of 32 bytes
# each, which would pad the small programs' read-only data by a file block.
set(WINDOWS_PROGRAM_COMPILE_OPTIONS
    -Os -malign-data=abi -ffreestanding -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
    -fno-stack-protector -ffunction-sections -fdata-sections -Wall -Wextra -Werror)

# The text operations again, built the way the programs are.
add_library(program_text_ops STATIC ${TEXT_OPS_SOURCES})
target_include_directories(program_text_ops PUBLIC ${TEXT_OPS_INCLUDES})
target_compile_options(program_text_ops PRIVATE ${WINDOWS_PROGRAM_COMPILE_OPTIONS})

add_library(program_start STATIC
    ${CMAKE_SOURCE_DIR}/common/entry.cpp
    ${CMAKE_SOURCE_DIR}/common/freestanding.cpp)
target_include_directories(program_start PUBLIC ${CMAKE_SOURCE_DIR}/common)
target_compile_options(program_start PRIVATE ${WINDOWS_PROGRAM_COMPILE_OPTIONS})
set_source_files_properties(${CMAKE_SOURCE_DIR}/common/freestanding.cpp
    PROPERTIES COMPILE_OPTIONS "-fno-builtin;-fno-tree-loop-distribute-patterns")

# icon_from_pixmaps(OUTPUT out.ico PIXMAPS a.pixmap b.pixmap ...)
function(icon_from_pixmaps)
    cmake_parse_arguments(ARG "" "OUTPUT" "PIXMAPS" ${ARGN})
    set(pngs)
    foreach(pixmap IN LISTS ARG_PIXMAPS)
        get_filename_component(stem ${pixmap} NAME_WE)
        set(png ${CMAKE_CURRENT_BINARY_DIR}/${stem}.png)
        add_custom_command(OUTPUT ${png}
            COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/cmake/pixmap-to-png.py
                    ${CMAKE_CURRENT_SOURCE_DIR}/${pixmap} ${png}
            DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pixmap} ${CMAKE_SOURCE_DIR}/cmake/pixmap-to-png.py
            VERBATIM)
        list(APPEND pngs ${png})
    endforeach()
    add_custom_command(OUTPUT ${ARG_OUTPUT}
        COMMAND ${ICOTOOL} -c -o ${ARG_OUTPUT} ${pngs}
        DEPENDS ${pngs}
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

# windows_program(NAME [NO_INSTALL] SOURCES ... LIBRARIES ... RESOURCE x.rc ICON x.ico MANIFEST x.manifest
#                 DESCRIPTION text)
# The resource script names the manifest as x.min.manifest: the copy built
# without its comments and blanks.
function(windows_program name)
    cmake_parse_arguments(ARG "NO_INSTALL" "ICON;RESOURCE;DESCRIPTION;MANIFEST" "SOURCES;LIBRARIES" ${ARGN})
    set(resource_inputs ${ARG_ICON})
    if(ARG_MANIFEST)
        get_filename_component(stem ${ARG_MANIFEST} NAME_WE)
        set(minified ${CMAKE_CURRENT_BINARY_DIR}/${stem}.min.manifest)
        add_custom_command(OUTPUT ${minified}
            COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/cmake/minify-manifest.py
                    ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_MANIFEST} ${minified}
            DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_MANIFEST} ${CMAKE_SOURCE_DIR}/cmake/minify-manifest.py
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
    target_compile_options(${name} PRIVATE ${WINDOWS_PROGRAM_COMPILE_OPTIONS})
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR})
    if(ARG_RESOURCE)
        set_source_files_properties(${ARG_RESOURCE} PROPERTIES OBJECT_DEPENDS "${resource_inputs}")
    endif()
    target_link_options(${name} PRIVATE ${WINDOWS_PROGRAM_LINK_OPTIONS})
    target_link_libraries(${name} PRIVATE program_start program_text_ops ${ARG_LIBRARIES} gcc)
    if(NOT ARG_NO_INSTALL)
        install(TARGETS ${name} RUNTIME DESTINATION .)
    endif()
endfunction()

# The Wine harness: every cross-built test runs in the prefix below.
set(WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(WINE_HOME ${CMAKE_BINARY_DIR}/winehome)
set(WINE_BINARIES ${QUORVANE_BIN_DIR})
set(WINE_SCRATCH ${CMAKE_BINARY_DIR}/scratch)
set(WINE_SETTINGS "${CMAKE_SOURCE_DIR}/cmake/wine-settings.reg ${CMAKE_SOURCE_DIR}/cmake/wine-headless.reg")
set(WINE_PREFIX_SCRIPT ${CMAKE_SOURCE_DIR}/cmake/wine-prefix)
set(WINE_ARCH win64)
set(WINE_ENV ${CMAKE_BINARY_DIR}/wine-env)
set(WINE_PREFIX_TOOL ${CMAKE_BINARY_DIR}/wine-prefix)
configure_file(${CMAKE_SOURCE_DIR}/cmake/wine-env.in ${WINE_ENV} @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/cmake/wine-prefix-test.in ${WINE_PREFIX_TOOL}
    @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
# One wrapper a code page: 1252 by default, 932 for the double-byte cases.
set(WINE_LOCALE en_US.UTF-8)
configure_file(${CMAKE_SOURCE_DIR}/cmake/wine-run.in ${CMAKE_BINARY_DIR}/wine-run
    @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
set(WINE_LOCALE ja_JP.UTF-8)
configure_file(${CMAKE_SOURCE_DIR}/cmake/wine-run.in ${CMAKE_BINARY_DIR}/wine-run-932
    @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)

# A second prefix that is a 32-bit Windows (one registry view), made and
# guarded by the same script: its own C:, HOME and scratch T:, the same B:.
set(WINE32_PREFIX ${CMAKE_BINARY_DIR}/wineprefix32)
set(WINE32_SCRATCH ${CMAKE_BINARY_DIR}/scratch32)
set(WINE32_PREFIX_TOOL ${CMAKE_BINARY_DIR}/wine-prefix-32)
set(WINE32_RUN ${CMAKE_BINARY_DIR}/wine-run-32)
block(SCOPE_FOR VARIABLES)
    set(WINE_PREFIX ${WINE32_PREFIX})
    set(WINE_HOME ${CMAKE_BINARY_DIR}/winehome32)
    set(WINE_SCRATCH ${WINE32_SCRATCH})
    set(WINE_ARCH win32)
    set(WINE_ENV ${CMAKE_BINARY_DIR}/wine-env-32)
    configure_file(${CMAKE_SOURCE_DIR}/cmake/wine-env.in ${WINE_ENV} @ONLY)
    configure_file(${CMAKE_SOURCE_DIR}/cmake/wine-prefix-test.in ${WINE32_PREFIX_TOOL}
        @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
    set(WINE_LOCALE en_US.UTF-8)
    configure_file(${CMAKE_SOURCE_DIR}/cmake/wine-run.in ${WINE32_RUN}
        @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
endblock()
