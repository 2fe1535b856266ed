find_package(GTest REQUIRED)
include(GoogleTest)

# tellwave_add_test(NAME <name> SOURCES <files…> LIBS <targets…> [LABELS <labels…>])
# A GoogleTest program whose cases ctest lists one by one. Every test carries the label "unit"
# unless LABELS says otherwise; the sanitizer build runs the "unit" ones.
function(tellwave_add_test)
    cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
    if(NOT ARG_LABELS)
        set(ARG_LABELS unit)
    endif()
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    # Only the files that read fixtures are told where they are, so that the rest compile alike
    # in every checkout and ccache shares them between worktrees.
    foreach(source ${ARG_SOURCES})
        file(STRINGS ${source} readsFixtures REGEX TELLWAVE_FIXTURES_DIR LIMIT_COUNT 1)
        if(readsFixtures)
            set_property(SOURCE ${source} APPEND PROPERTY COMPILE_DEFINITIONS
                TELLWAVE_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
        endif()
    endforeach()
    set_target_properties(${ARG_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    gtest_discover_tests(${ARG_NAME} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS "${ARG_LABELS}")
endfunction()
