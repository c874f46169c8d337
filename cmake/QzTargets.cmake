# Helpers shared by every target of the project.

# Compiles a version into the binary of a target as an ELF note: the stand-in
# for the file version of a Windows version resource. Every target of the
# project gets the project's version through qz_target_defaults; a test may
# give another one: qz_version_note(target 5.10.2.11).
function(qz_version_note target version)
  set(QZ_NOTE_VERSION ${version})
  set(note ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_note.c)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/qz_version_note.c.in ${note} @ONLY)
  target_sources(${target} PRIVATE ${note})
endfunction()

# Warnings, the version and the precompiled Qt header for one of our own targets.
function(qz_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  target_compile_definitions(${target} PRIVATE QZ_VERSION_TEXT="${PROJECT_VERSION}")
  target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/qz_pch.h)
  qz_version_note(${target} ${PROJECT_VERSION})
endfunction()

# A shared library of the project: qz_add_library(name SOURCES ... LINKS ...).
function(qz_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;PRIVATE_LINKS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET default)
  qz_target_defaults(${name})
endfunction()

# A GoogleTest executable registered with CTest. Every test gets a temporary
# home folder through QZ_HOME and runs Qt without a display; its main
# (Tests/Support) shuts the database engine down after the tests.
function(qz_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} qzTestSupport GTest::gtest GTest::gmock)
  qz_target_defaults(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QZ_TEST_TMP=${CMAKE_BINARY_DIR}/testtmp"
    TIMEOUT 600)
endfunction()

# A Google Benchmark executable (not run by CTest).
function(qz_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} benchmark::benchmark)
  qz_target_defaults(${name})
endfunction()
