# ctest labels: each test carries its kind (native, fuzz, wine, wine32,
# artifacts) and the programs it is about (starter, remover, setup), so that
# `ctest -L remover` picks a program's tests without a pattern on their names.

# test_labels(OUT kind targets...): the kind, and the label of each target
# named that carries one (QUORVANE_TEST_LABEL: the programs and the setup, and
# the in-process builds of their sources); other names are passed over.
function(test_labels out kind)
    set(labels ${kind})
    foreach(item IN LISTS ARGN)
        if(TARGET ${item})
            get_target_property(label ${item} QUORVANE_TEST_LABEL)
            if(label)
                list(APPEND labels ${label})
            endif()
        endif()
    endforeach()
    list(REMOVE_DUPLICATES labels)
    set(${out} ${labels} PARENT_SCOPE)
endfunction()

# label_discovered_tests(target labels...): the labels on every test that
# gtest_discover_tests finds in target. Its PROPERTIES cannot carry a list,
# so a script run after the discovery sets them on the list it leaves.
function(label_discovered_tests target)
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
    file(WRITE ${script}
        "if(${target}_TESTS)\n"
        "    set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS \"${ARGN}\")\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
