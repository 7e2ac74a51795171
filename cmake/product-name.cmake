# The product's name as common/product.h spells it: the one reader of that
# line. Included, it sets PRODUCT_NAME; run as a script (cmake -P), it prints
# the name, for the packaging scripts.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../common/product.h product_name_line REGEX "^#define PRODUCT_NAME \"")
string(REGEX REPLACE "^#define PRODUCT_NAME \"([^\"]+)\".*$" "\\1" PRODUCT_NAME "${product_name_line}")
if(NOT PRODUCT_NAME MATCHES "^[^\"#]+$")
    message(FATAL_ERROR "common/product.h names no product")
endif()
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${PRODUCT_NAME}")
else()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../common/product.h)
endif()
