# Helpers shared by every target of the project. docs/building.md says how a
# target is added and what each of these settings costs or saves.

# How much debug information the compilers write: "full" (-g, for stepping
# through the code in a debugger), "lines" (-g1: functions and line numbers,
# enough for a backtrace; what ./test.sh builds) or "none". Only the
# RelWithDebInfo and Debug build types write debug information.
set(QZ_DEBUG_INFO full CACHE STRING "Debug information: full, lines or none")
set_property(CACHE QZ_DEBUG_INFO PROPERTY STRINGS full lines none)
if(QZ_DEBUG_INFO STREQUAL "full")
  set(qz_g -g)
elseif(QZ_DEBUG_INFO STREQUAL "lines")
  set(qz_g -g1)
elseif(QZ_DEBUG_INFO STREQUAL "none")
  set(qz_g "")
else()
  message(FATAL_ERROR "QZ_DEBUG_INFO is full, lines or none, not \"${QZ_DEBUG_INFO}\"")
endif()
# Puts <flag> (it may be empty) in place of the options that match <pattern>
# in the C and C++ flags of each build type named after it.
macro(qz_replace_build_flag pattern flag)
  foreach(lang C CXX)
    foreach(config ${ARGN})
      string(REGEX REPLACE "(^| )${pattern}" "" flags "${CMAKE_${lang}_FLAGS_${config}}")
      string(STRIP "${flags} ${flag}" CMAKE_${lang}_FLAGS_${config})
    endforeach()
  endforeach()
endmacro()
qz_replace_build_flag("-g[0-9a-z-]*" "${qz_g}" RELWITHDEBINFO DEBUG)

# How far a RelWithDebInfo build optimises the project's code (empty: -O2,
# the build type's). ./test.sh builds at -O0: the same sources with the same
# macros (NDEBUG too), so the tests run the same code, for less than half
# the compile; most of a library batch's cost is the optimiser's work
# (qzBaseLibrary's first batch: 52 CPU s at -O2, 34 s at -O1, 24 s at -Og,
# 22 s at -O0, 7 s of it parsing). Release builds, where the benchmarks are
# measured, are not affected.
set(QZ_OPTIMIZATION "" CACHE STRING "Optimisation of RelWithDebInfo builds (e.g. -Og; empty: the build type's -O2)")
if(QZ_OPTIMIZATION)
  qz_replace_build_flag("-O[0-9a-z]*" "${QZ_OPTIMIZATION}" RELWITHDEBINFO)
endif()

# The compilers write the tree's paths nowhere: file names in the debug
# information and in __FILE__ are written relative to the tree (as
# "./Sources/...", the build folder as "./build"), so that two trees at
# different paths (/work/main, a developer's second checkout) compile to the
# same objects and share the compiler cache. A debugger finds the sources
# from the tree's folder ("directory /path/to/tree" in gdb).
file(RELATIVE_PATH qz_build_in_tree ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.)
if(qz_build_in_tree MATCHES "^\\.\\./")
  add_compile_options(-ffile-prefix-map=${PROJECT_BINARY_DIR}=./build)
endif()

# GCC's garbage collector: by default it collects whenever its heap has
# grown by a third over a few hundred megabytes, and a batch of ours (one
# large unit of many files) spends a tenth or more of its compile doing so
# (13% in a test batch, -ftime-report). Collecting only past 2 GB, and then
# when the heap has doubled, a test batch cost a fifth less CPU (the
# bill-screen batch, twice side by side: 77 -> 59 s and 83 -> 66 s) for a
# quarter more memory (907 -> 1144 MB; the largest batch, the server tests',
# 1.6 GB), and in a clean build at -Og the library batches cost 15% less
# (334 -> 283 CPU s, side by side on two cores each). Empty: GCC's own
# settings. Clang has no such collector.
set(QZ_GCC_COLLECTOR "--param=ggc-min-expand=100;--param=ggc-min-heapsize=2097152" CACHE STRING
    "Parameters of GCC's garbage collector for the C++ compiles (empty: GCC's defaults)")
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND QZ_GCC_COLLECTOR)
  add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:${QZ_GCC_COLLECTOR}>")
endif()

# How far the tests' own code is optimised: the test programs, the
# test-support library and the test modules. The code under test, the
# libraries and programs of the project, is compiled as QZ_OPTIMIZATION or
# the build type says; the test code around it spends its time waiting for
# that code and for the database. Most of a test batch's
# compile is code generation for the test bodies (the assertions' expansions)
# even at -Og; at -O0 (with a precompiled header built at -O0 too) a batch
# costs a sixth less than at -Og, which costs a third less than -O2.
# Empty: as the rest of the code. It applies to
# RelWithDebInfo builds only: a Debug build keeps -O0, and a Release build,
# where the benchmarks are measured, compiles the test-support code they use
# as it compiles the rest.
set(QZ_TEST_OPTIMIZATION -O0 CACHE STRING "Optimisation of the tests' own code (e.g. -O0, -Og; empty: the build type's)")
set(qz_test_opt $<$<CONFIG:RelWithDebInfo>:${QZ_TEST_OPTIMIZATION}>)

# Libraries and test programs compile their sources in batches of
# QZ_UNITY_BATCH_SIZE files, one unit per batch: the headers and templates the
# files share are then compiled once per batch instead of once per file, which
# cuts the cost of a clean build to a third. Names at file scope, in anonymous
# namespaces included, must therefore differ between the files of one target;
# a file that cannot follow this is compiled on its own
# (qz_compile_separately). Turn the batches off while editing one file over
# and over, so that only that file is compiled again: -DQZ_UNITY_BUILD=OFF.
option(QZ_UNITY_BUILD "Compile the sources of libraries and test programs in batches" ON)
set(QZ_UNITY_BATCH_SIZE 16 CACHE STRING "Sources per batch (0: all of a target in one)")
# Test code, compiled at -O0 (QZ_TEST_OPTIMIZATION), takes larger batches:
# without -O2's work, which grows faster than the code it is given, a batch
# costs little more than the headers it shares, so fewer batches cost less
# (batches of 32 cost 15% less CPU than batches of 16).
set(QZ_TEST_UNITY_BATCH_SIZE 32 CACHE STRING "Sources per batch of test code (0: all of a target in one)")

# A faster linker than the system's ld where one is installed: lld links the
# programs and libraries with their debug information several times faster.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld QZ_HAVE_LLD)
if(QZ_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()
# A binary records only the shared libraries it uses, as Debian's GCC links
# by default; Clang's driver has to be told. Tests rely on it: a test
# program linked with a library of windows it does not call (through the
# test-support library) must not load it, nor run what it installs.
add_link_options(LINKER:--as-needed)

# Compiles a version into the binary of a target as an ELF note: the stand-in
# for the file version of a Windows version resource. Every target of the
# project gets the project's version through qz_target_defaults; a test may
# give another one: qz_version_note(target 5.10.2.11).
# The note of the project's version is compiled once, in qzVersionNote, and
# its object linked into every binary that carries that version; another
# version is compiled for the target that asks for it.
function(qz_version_note target version)
  if(version STREQUAL PROJECT_VERSION AND NOT target STREQUAL "qzVersionNote")
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:qzVersionNote>)
    return()
  endif()
  set(QZ_NOTE_VERSION ${version})
  set(note ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_note.c)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/qz_version_note.c.in ${note} @ONLY)
  target_sources(${target} PRIVATE ${note})
  # A few lines of C: a precompiled header would cost more than it saves.
  set_source_files_properties(${note} PROPERTIES SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
add_library(qzVersionNote OBJECT)
qz_version_note(qzVersionNote ${PROJECT_VERSION})

# The precompiled headers: built once each, in the targets below, and reused
# by every target of the project (a header precompiled per target costs more
# than it saves). qz_pch.h holds the Qt and standard headers that most units
# include; qz_test_pch.h adds GoogleTest for the test programs. The flags that
# decide whether a precompiled header can be used (debug information,
# optimisation, position-independent code, the macros it tests) come from the
# build type and the project's settings and are the same for every target.
set(qz_pch_source ${CMAKE_BINARY_DIR}/qz_pch.cpp)
file(CONFIGURE OUTPUT ${qz_pch_source} CONTENT "// Builds the shared precompiled headers.\n")
# The headers are named by the include path, not by their absolute paths,
# so that the headers CMake writes around them (and with them the
# precompiled headers) are the same in every tree.
add_library(qzPrecompiled OBJECT ${qz_pch_source})
target_link_libraries(qzPrecompiled PRIVATE Qt6::Core)
target_precompile_headers(qzPrecompiled PRIVATE <qz_pch.h>)
add_library(qzPrecompiledTests OBJECT ${qz_pch_source})
target_link_libraries(qzPrecompiledTests PRIVATE Qt6::Core GTest::gtest)
target_precompile_headers(qzPrecompiledTests PRIVATE <qz_test_pch.h>)
foreach(donor qzPrecompiled qzPrecompiledTests)
  target_include_directories(${donor} PRIVATE ${PROJECT_SOURCE_DIR}/cmake)
  # Beside each precompiled header a checksum of what it is made of, which
  # ccache hashes in place of the header (cmake/qz_pch_sum.sh).
  set_target_properties(${donor} PROPERTIES CXX_COMPILER_LAUNCHER
    "${PROJECT_SOURCE_DIR}/cmake/qz_pch_sum.sh;${PROJECT_SOURCE_DIR};${CMAKE_CXX_COMPILER_LAUNCHER}")
  target_compile_options(${donor} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  target_compile_definitions(${donor} PRIVATE QZ_VERSION_TEXT="${PROJECT_VERSION}")
  # Clang records the headers' times in a precompiled header and refuses it
  # when they differ; the compiler cache needs it not to.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${donor} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
endforeach()
target_compile_options(qzPrecompiledTests PRIVATE ${qz_test_opt})

# The project's folders as a regular expression, for qz_moc_run.
set(qz_moc_own_folders)
foreach(folder ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  string(REGEX REPLACE "([][+.*()^$?|\\{}])" "\\\\\\1" folder "${folder}")
  if(qz_moc_own_folders)
    string(APPEND qz_moc_own_folders "|")
  endif()
  string(APPEND qz_moc_own_folders "${folder}")
endforeach()
set(qz_moc_own_folders "^(${qz_moc_own_folders})(/|$)")

# One run of moc for a target: <input> (a header, or a source that
# includes its own .moc) to <output>. moc is given the target's definitions
# and only those of its include folders that belong to the project (in the
# source or the build tree): given Qt's folders too, it would read Qt's
# headers behind every #include, about a second of CPU per header. What moc
# learns from the project's headers (their classes, Q_DECLARE_METATYPE,
# Q_MOC_INCLUDE) it still learns. What it would learn only from Qt's headers
# is named where it is needed: a Qt header's Q_MOC_INCLUDE line by that
# line in our header, a Qt class used as a pointer in a property, signal or
# slot (whose type moc registers when it knows the class is a QObject) by
# the header that declares it, listed in the QZ_MOC_QT_HEADERS property of
# our header relative to Qt's include folder; moc reads it first
# (--include), without what it includes.
function(qz_moc_run target input output)
  set(dirs "$<REMOVE_DUPLICATES:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>>")
  set(dirs "$<FILTER:${dirs},INCLUDE,${qz_moc_own_folders}>")
  # Neither in nor from the folder of the target's moc outputs: a source
  # that includes its own .moc would read its previous output there, and
  # depend on it.
  get_filename_component(outDir ${output} DIRECTORY)
  string(REGEX REPLACE "([][+.*()^$?|\\{}])" "\\\\\\1" outDirPattern "${outDir}")
  set(dirs "$<FILTER:${dirs},EXCLUDE,^${outDirPattern}$>")
  set(defs "$<REMOVE_DUPLICATES:$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>>")
  set(parameters "$<$<BOOL:${defs}>:-D$<JOIN:${defs},\n-D>\n>$<$<BOOL:${dirs}>:-I$<JOIN:${dirs},\n-I>\n>")
  get_source_file_property(qtHeaders ${input} QZ_MOC_QT_HEADERS)
  set(read)
  if(qtHeaders)
    foreach(header ${qtHeaders})
      set(header ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_HEADERS}/${header})
      if(NOT EXISTS ${header})
        message(FATAL_ERROR "${input}: no Qt header ${header} for moc")
      endif()
      string(APPEND parameters "--include\n${header}\n")
      list(APPEND read ${header})
    endforeach()
  endif()
  # With Ninja moc writes the headers it read into a dependency file, so
  # that a change to a header of ours that the input includes reruns this
  # moc, and only this one. The file names the output as Ninja does,
  # relative to the build folder, and the headers by absolute paths, so
  # Ninja reads it as it is: CMake's own translation of a dependency file
  # (policy CMP0116) would run one more CMake process for every moc. The
  # parameters file is a dependency too: new definitions or include folders
  # rerun the target's mocs.
  set(depfile)
  if(CMAKE_GENERATOR MATCHES "Ninja")
    file(RELATIVE_PATH rule ${CMAKE_BINARY_DIR} ${output})
    string(APPEND parameters "--output-dep-file\n--dep-file-path\n${output}.d\n--dep-file-rule-name\n${rule}\n")
    set(depfile DEPFILE ${output}.d)
  endif()
  string(APPEND parameters "-o\n${output}\n${input}\n")
  set(file "${output}_parameters$<$<BOOL:$<CONFIG>>:_$<CONFIG>>")
  file(GENERATE OUTPUT ${file} CONTENT "${parameters}")
  cmake_policy(PUSH)
  cmake_policy(SET CMP0116 OLD)
  add_custom_command(OUTPUT ${output}
    COMMAND Qt6::moc @${file}
    DEPENDS ${input} ${read} ${file}
    ${depfile}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    VERBATIM)
  cmake_policy(POP)
  set_source_files_properties(${output} PROPERTIES SKIP_AUTOMOC ON SKIP_AUTOUIC ON)
endfunction()

# The meta-object compiler for a target's own classes, by a rule of ours in
# place of automatic moc. A header declaring Q_OBJECT, Q_GADGET or
# Q_NAMESPACE, listed or beside a listed source of the same name, is given
# to moc, and its output joins the target's sources right after that source:
# it is compiled in the source's batch, where the header is already parsed,
# instead of in one more unit of all the target's moc outputs that parses
# every such header again. A source that includes its own "<name>.moc" gets
# that file made before it is compiled. Called when the folder that made the
# target is finished, so sources added from its subfolders count too.
function(qz_moc target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(bin ${target} BINARY_DIR)
  set(out ${bin}/${target}_moc)
  set(listed)
  foreach(source ${sources})
    if(NOT source MATCHES "^\\$<")
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
      list(APPEND listed ${path})
    endif()
  endforeach()
  set(result)
  set(made)
  foreach(source ${sources})
    list(APPEND result ${source})
    if(source MATCHES "^\\$<")
      continue()
    endif()
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
    if(NOT EXISTS ${path} OR IS_DIRECTORY ${path})
      continue()   # generated: none of ours declares a meta-object
    endif()
    get_filename_component(name ${path} NAME_WE)
    set(headers)
    if(path MATCHES "\\.(cpp|cc|cxx)$")
      file(STRINGS ${path} includesMoc LIMIT_COUNT 1 REGEX "#[ \t]*include[ \t]*[\"<]${name}\\.moc[\">]")
      if(includesMoc)
        qz_moc_run(${target} ${path} ${out}/${name}.moc)
        list(APPEND made ${out}/${name}.moc)
      endif()
      get_filename_component(base ${path} DIRECTORY)
      foreach(ext h hpp hxx hh)
        foreach(header ${base}/${name}.${ext} ${base}/${name}_p.${ext})
          if(EXISTS ${header} AND NOT header IN_LIST listed)
            list(APPEND headers ${header})
          endif()
        endforeach()
      endforeach()
    elseif(path MATCHES "\\.(h|hpp|hxx|hh)$")
      set(headers ${path})
    endif()
    foreach(header ${headers})
      file(STRINGS ${header} declares LIMIT_COUNT 1 REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
      if(declares)
        get_filename_component(hname ${header} NAME_WE)
        qz_moc_run(${target} ${header} ${out}/moc_${hname}.cpp)
        list(APPEND result ${out}/moc_${hname}.cpp)
      endif()
    endforeach()
  endforeach()
  if(made)
    target_include_directories(${target} PRIVATE ${out})
    list(APPEND result ${made})
  endif()
  set_property(TARGET ${target} PROPERTY SOURCES ${result})
  qz_make_sources_apart(${target})
  qz_batch_sources(${target})
endfunction()

# A rule that makes sources for a target (moc, the remoting generator,
# rcc) runs after everything the target depends on is built: with Ninja,
# after its libraries are linked. Every unit of a library would then wait
# for the links of all the libraries below it, since a unit may include
# what such a rule makes. None of these rules needs a library: the sources
# they make are also listed by a target of their own that depends on
# nothing, and a rule that several targets use waits only for what all of
# them depend on. (A rule whose command is a program of the project still
# waits for that program.)
function(qz_make_sources_apart target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(made)
  foreach(source ${sources})
    if(source MATCHES "^\\$<")
      continue()
    endif()
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
    get_source_file_property(generated ${path} TARGET_DIRECTORY ${target} GENERATED)
    if(generated)
      list(APPEND made ${path})
    endif()
  endforeach()
  if(made)
    add_custom_target(${target}_sources DEPENDS ${made})
  endif()
endfunction()

# A target of ours with more than one source of its own must be compiled in
# batches when they are on: each unit compiled alone loads the shared header
# and parses the headers it shares with its neighbours once more, several
# seconds of CPU each. Call qz_unity_build(<target>) after the sources are
# listed (qz_add_library and qz_add_test do), or list the files that cannot
# join a batch with qz_compile_separately.
function(qz_check_batched target)
  if(NOT QZ_UNITY_BUILD)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(own 0)
  foreach(source ${sources})
    if(NOT source MATCHES "^\\$<" AND source MATCHES "\\.(cpp|cc|cxx)$" AND NOT source MATCHES "_moc/moc_[^/]*$")
      math(EXPR own "${own} + 1")
    endif()
  endforeach()
  if(own GREATER 1)
    message(SEND_ERROR "${target} compiles ${own} sources one by one: call qz_unity_build(${target}) "
                        "after its sources are listed (docs/building.md)")
  endif()
endfunction()

# Puts the sources of a target compiled in batches into batches of
# UNITY_BUILD_BATCH_SIZE sources of its own; a moc output goes with the
# source before it and is not counted. Each batch is a file in the build
# folder that includes its sources by paths relative to itself, so that two
# trees at different paths compile the same text and share the compiler
# cache (CMake's own batch files name every source by its absolute path).
function(qz_batch_sources target)
  get_target_property(batched ${target} QZ_BATCHES)
  get_target_property(size ${target} UNITY_BUILD_BATCH_SIZE)
  if(NOT batched)
    qz_check_batched(${target})
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(bin ${target} BINARY_DIR)
  set(batch_dir ${bin}/${target}_batches)
  set(kept)
  set(count 0)
  set(batch 0)
  set(text "")
  set(batches)
  foreach(source ${sources})
    if(source MATCHES "^\\$<" OR NOT source MATCHES "\\.(cpp|cc|cxx)$")
      list(APPEND kept ${source})
      continue()
    endif()
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
    get_source_file_property(alone ${path} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
    if(alone)
      list(APPEND kept ${source})
      continue()
    endif()
    get_filename_component(name ${path} NAME)
    if(NOT (name MATCHES "^moc_" AND path MATCHES "_moc/moc_[^/]*$"))
      if(size GREATER 0 AND count GREATER_EQUAL size)
        list(APPEND batches ${batch_dir}/batch_${batch}.cpp)
        file(CONFIGURE OUTPUT ${batch_dir}/batch_${batch}.cpp CONTENT "${text}" @ONLY)
        math(EXPR batch "${batch} + 1")
        set(count 0)
        set(text "")
      endif()
      math(EXPR count "${count} + 1")
    endif()
    file(RELATIVE_PATH relative ${batch_dir} ${path})
    string(APPEND text "#include \"${relative}\"\n")
    # A generated source stays listed, uncompiled, so that the rule making
    # it runs before the batch; a source of ours is simply left out.
    get_source_file_property(generated ${path} TARGET_DIRECTORY ${target} GENERATED)
    if(generated)
      list(APPEND kept ${source})
      set_source_files_properties(${path} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
    endif()
  endforeach()
  if(NOT text STREQUAL "")
    list(APPEND batches ${batch_dir}/batch_${batch}.cpp)
    file(CONFIGURE OUTPUT ${batch_dir}/batch_${batch}.cpp CONTENT "${text}" @ONLY)
  endif()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${batches})
endfunction()

# Compiles the target's sources in batches (see QZ_UNITY_BUILD).
function(qz_unity_build target)
  if(QZ_UNITY_BUILD)
    get_target_property(test_code ${target} QZ_TEST_CODE)
    if(test_code)
      set(size ${QZ_TEST_UNITY_BATCH_SIZE})
    else()
      set(size ${QZ_UNITY_BATCH_SIZE})
    endif()
    set_target_properties(${target} PROPERTIES QZ_BATCHES ON UNITY_BUILD_BATCH_SIZE ${size})
    # A class in an anonymous namespace is fine in a source file; included
    # into a batch, GCC takes the file for a header and would warn about it.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
    endif()
  endif()
endfunction()

# Sources of a library or test program that are compiled on their own, not in
# a batch: qz_compile_separately(<target> <source>...), for files that define
# a name at file scope that another file of the target defines too. Call it
# in the folder that adds the target.
function(qz_compile_separately target)
  set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# Warnings, the shared precompiled header and moc where it is needed, for
# code of our own that is not a binary of its own (an object library) or
# that has a version of its own (a test module); call it after the target's
# sources are listed. TESTS: test code, which uses the header with
# GoogleTest and is optimised as QZ_TEST_OPTIMIZATION says.
function(qz_compile_defaults target)
  cmake_parse_arguments(ARG "TESTS" "" "" ${ARGN})
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  target_compile_definitions(${target} PRIVATE QZ_VERSION_TEXT="${PROJECT_VERSION}")
  # Where the shared header's own header is found should GCC ever parse it.
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake)
  if(ARG_TESTS)
    target_compile_options(${target} PRIVATE ${qz_test_opt})
    target_precompile_headers(${target} REUSE_FROM qzPrecompiledTests)
    set_target_properties(${target} PROPERTIES QZ_TEST_CODE ON)
    # GoogleTest's macro is part of the header's settings: test code that
    # does not link GoogleTest (a test module, a helper program) defines it
    # too, or GCC would refuse the header and parse everything anew.
    get_target_property(links ${target} LINK_LIBRARIES)
    if(NOT links MATCHES "(^|;)(GTest::gtest|qzTestSupport[A-Za-z]*|qzTestMain)(;|$)")
      target_compile_options(${target} PRIVATE $<TARGET_PROPERTY:GTest::gtest,INTERFACE_COMPILE_OPTIONS>)
    endif()
  else()
    target_precompile_headers(${target} REUSE_FROM qzPrecompiled)
  endif()
  # Clang refuses a precompiled header made with another default visibility:
  # a target with hidden symbols (set before this call) compiles without one.
  get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND visibility AND NOT visibility STREQUAL "default")
    set_target_properties(${target} PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
  endif()
  cmake_language(EVAL CODE "cmake_language(DEFER CALL qz_moc [[${target}]])")
endfunction()

# Warnings, the version, the shared precompiled header and moc where it is
# needed, for one of our own targets; call it after the target's sources are
# listed. TESTS: the target is test code (see qz_compile_defaults).
function(qz_target_defaults target)
  cmake_parse_arguments(ARG "TESTS" "" "" ${ARGN})
  if(ARG_TESTS)
    qz_compile_defaults(${target} TESTS)
  else()
    qz_compile_defaults(${target})
  endif()
  qz_version_note(${target} ${PROJECT_VERSION})
endfunction()

# A shared library of the project: qz_add_library(name SOURCES ... LINKS ...).
# TESTS: a library of test code (helpers that test programs link).
function(qz_add_library name)
  cmake_parse_arguments(ARG "TESTS" "" "SOURCES;LINKS;PRIVATE_LINKS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET default)
  if(ARG_TESTS)
    qz_target_defaults(${name} TESTS)
  else()
    qz_target_defaults(${name})
  endif()
  qz_unity_build(${name})
endfunction()

# A GoogleTest executable registered with CTest. Every test gets a temporary
# home folder through QZ_HOME and runs Qt without a display; its main
# (Tests/Support) shuts the database engine down after the tests.
# TEST_PER_FILE: one CTest test per source file *Test.cpp, named after the
# file, that runs the tests defined in it (QZ_TEST_FILE, read by the main):
# the files of one program then run side by side, and a program of several
# small files costs one link instead of one per file.
function(qz_add_test name)
  cmake_parse_arguments(ARG "TEST_PER_FILE" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} qzTestMain qzTestSupport GTest::gtest)
  qz_target_defaults(${name} TESTS)
  qz_unity_build(${name})
  # The engine's lock files of the test run in a folder of its own
  # (cmake/QzTestFirebird.cmake), for the program and every process it
  # starts.
  set(env "QT_QPA_PLATFORM=offscreen;QZ_TEST_TMP=${CMAKE_BINARY_DIR}/testtmp;FIREBIRD_LOCK=${QZ_TEST_FIREBIRD_LOCK}")
  if(QZ_TEST_FIREBIRD_ROOT)
    # The engine's settings for the tests (cmake/QzTestFirebird.cmake).
    list(APPEND env "FIREBIRD=${QZ_TEST_FIREBIRD_ROOT}")
  endif()
  if(QZ_TEST_PRELOAD)
    # Libraries loaded first into the test's processes: the quick answer to
    # the engine's search for ICU, the engine's extents kept for reuse
    # (cmake/QzTestFirebird.cmake).
    set(preload_files)
    foreach(library ${QZ_TEST_PRELOAD})
      list(APPEND preload_files $<TARGET_FILE:${library}>)
    endforeach()
    list(JOIN preload_files ":" preload_files)
    list(APPEND env "LD_PRELOAD=${preload_files}")
    add_dependencies(${name} ${QZ_TEST_PRELOAD})
  endif()
  # The environment beside the program (<program>.env), which its main
  # takes where the caller's environment lacks it: the program runs alone
  # as under CTest. Written when the folder is read to its end, with what
  # the tests' ENVIRONMENT_MODIFICATION takes away.
  set_property(GLOBAL PROPERTY QZ_TEST_ENV_${name} "${env}")
  # (A deferred call reads its arguments when it runs: the name goes in as
  # text.)
  cmake_language(EVAL CODE "cmake_language(DEFER CALL qz_write_test_environment [[${name}]])")
  if(ARG_TEST_PER_FILE)
    foreach(source ${ARG_SOURCES})
      get_filename_component(file ${source} NAME)
      if(file MATCHES "^(.+Test)\\.cpp$")
        add_test(NAME ${CMAKE_MATCH_1} COMMAND ${name})
        set_property(GLOBAL PROPERTY QZ_TEST_PROGRAM_${CMAKE_MATCH_1} ${name})
        set_tests_properties(${CMAKE_MATCH_1} PROPERTIES ENVIRONMENT "${env};QZ_TEST_FILE=${file}" TIMEOUT 600)
      endif()
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name})
    set_property(GLOBAL PROPERTY QZ_TEST_PROGRAM_${name} ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600)
  endif()
endfunction()

# Writes <program>.env beside a program of qz_add_test: one NAME=value a
# line, the environment its tests get from CTest but the file to run, the
# shards and what an ENVIRONMENT_MODIFICATION of one of them unsets.
function(qz_write_test_environment name)
  get_property(env GLOBAL PROPERTY QZ_TEST_ENV_${name})
  get_property(tests DIRECTORY PROPERTY TESTS)
  set(unset)
  foreach(test ${tests})
    get_property(program GLOBAL PROPERTY QZ_TEST_PROGRAM_${test})
    if(program STREQUAL name)
      get_test_property(${test} ENVIRONMENT_MODIFICATION modifications)
      foreach(modification ${modifications})
        if(modification MATCHES "^([A-Za-z_][A-Za-z0-9_]*)=unset:")
          list(APPEND unset ${CMAKE_MATCH_1})
        endif()
      endforeach()
    endif()
  endforeach()
  set(content "")
  foreach(entry ${env})
    if(entry MATCHES "^([A-Za-z_][A-Za-z0-9_]*)=" AND NOT CMAKE_MATCH_1 IN_LIST unset)
      string(APPEND content "${entry}\n")
    endif()
  endforeach()
  file(GENERATE OUTPUT "$<TARGET_FILE:${name}>.env" CONTENT "${content}")
endfunction()

# A long test of qz_add_test split into <count> CTest tests, so that CTest
# runs its parts side by side:
#   qz_shard_test(<test> <count>)
# Each part runs every <count>-th of the test's cases (GoogleTest's
# GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX); the first keeps the test's name,
# the others are named <test>.2 ... <test>.<count>. It pays where the cases
# share little set-up: each part is a process of its own. Call it in the
# folder that made the test, after the test's properties are set: the parts
# take them over.
function(qz_shard_test test count)
  get_property(program GLOBAL PROPERTY QZ_TEST_PROGRAM_${test})
  if(NOT program)
    message(FATAL_ERROR "qz_shard_test: ${test} is no test of qz_add_test")
  endif()
  set(copied ENVIRONMENT_MODIFICATION TIMEOUT RESOURCE_LOCK RUN_SERIAL LABELS PROCESSORS COST)
  get_test_property(${test} ENVIRONMENT env)
  foreach(index RANGE 1 ${count})
    math(EXPR shard "${index} - 1")
    set(part ${test})
    if(index GREATER 1)
      set(part ${test}.${index})
      add_test(NAME ${part} COMMAND ${program})
      foreach(property ${copied})
        get_test_property(${test} ${property} value)
        if(value)
          set_tests_properties(${part} PROPERTIES ${property} "${value}")
        endif()
      endforeach()
    endif()
    set_tests_properties(${part} PROPERTIES ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${count};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()

# A Google Benchmark executable (not run by CTest).
function(qz_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} benchmark::benchmark)
  qz_target_defaults(${name})
  qz_unity_build(${name})
endfunction()

# What a test program or a benchmark needs when it runs, not when it is
# compiled: programs and plug-in modules it starts or loads, and files that
# a custom target makes (listed in that target's QZ_FILES property, as
# qzTemplateFiles lists the profile template):
#   qz_run_needs(<target> <needed target>...)
# With add_dependencies every unit of the program would wait for them, so
# the test programs' compiles would wait for the template build and for the
# links of the server and the modules; here only the program's link waits
# (Ninja: the files are dependencies of the link). Other generators, which
# cannot name a file made in another folder, fall back to add_dependencies.
function(qz_run_needs target)
  if(NOT CMAKE_GENERATOR MATCHES "Ninja")
    add_dependencies(${target} ${ARGN})
    return()
  endif()
  # Resolved when the whole project is read: a needed target may be made
  # in a folder read later.
  list(JOIN ARGN " " needed)
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL qz_link_needs ${target} ${needed})")
endfunction()

function(qz_link_needs target)
  foreach(needed ${ARGN})
    if(NOT TARGET ${needed})
      message(FATAL_ERROR "qz_run_needs(${target}): no target ${needed}")
    endif()
    get_target_property(type ${needed} TYPE)
    if(type STREQUAL "UTILITY")
      get_target_property(files ${needed} QZ_FILES)
      if(NOT files)
        message(FATAL_ERROR "qz_run_needs(${target}): ${needed} lists no QZ_FILES")
      endif()
    else()
      set(files $<TARGET_FILE:${needed}>)
    endif()
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${files})
  endforeach()
endfunction()
