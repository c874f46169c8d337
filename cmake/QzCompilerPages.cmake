# Every compile of the build runs with cmake/qz_compiler_pages.c loaded
# (LD_PRELOAD): huge pages for the compiler's collector, the precompiled
# header mapped in one go. The objects are the same; what changes is the
# number of page faults, which on a virtual machine cost a clean build a
# fifth or more of its CPU (docs/building.md).
#
# The library is built here, when the build folder is configured, with the
# C compiler of the build, since it must exist before the first compile. It
# is put in front of the compiler launchers (the compiler cache, or
# tools/build-cost.sh's step timer) through RULE_LAUNCH_COMPILE, so each of
# them and the compiler under it inherit it. Off (-DQZ_COMPILER_PAGES=OFF),
# or where it cannot be built, the compilers run as they are.
option(QZ_COMPILER_PAGES "Load cmake/qz_compiler_pages.c into the compilers (fewer page faults)" ON)

if(QZ_COMPILER_PAGES AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(qz_pages_source ${PROJECT_SOURCE_DIR}/cmake/qz_compiler_pages.c)
  set(qz_pages_library ${CMAKE_BINARY_DIR}/qz_compiler_pages.so)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${qz_pages_source})
  set(qz_pages_libs)
  foreach(lib ${CMAKE_DL_LIBS})
    list(APPEND qz_pages_libs -l${lib})
  endforeach()
  if(NOT EXISTS ${qz_pages_library} OR ${qz_pages_source} IS_NEWER_THAN ${qz_pages_library})
    execute_process(
      COMMAND ${CMAKE_C_COMPILER} -O2 -shared -fPIC -o ${qz_pages_library} ${qz_pages_source} ${qz_pages_libs}
      RESULT_VARIABLE qz_pages_result
      OUTPUT_VARIABLE qz_pages_output
      ERROR_VARIABLE qz_pages_output)
    if(NOT qz_pages_result EQUAL 0)
      file(REMOVE ${qz_pages_library})
      message(STATUS "The compilers run without qz_compiler_pages: ${qz_pages_output}")
    endif()
  endif()
  if(EXISTS ${qz_pages_library})
    set_property(GLOBAL PROPERTY RULE_LAUNCH_COMPILE "env \"LD_PRELOAD=${qz_pages_library}\"")
  endif()
endif()
