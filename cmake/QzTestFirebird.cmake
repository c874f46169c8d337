# The embedded database engine of the tests gives each database it opens a
# page cache of QZ_TEST_DB_CACHE_PAGES pages instead of its own 2048. The
# engine clears the whole cache when a process opens a database and unmaps
# it when the last connection of that process closes; at 16 KB a page that
# is 32 MB cleared and unmapped each time, most of the CPU of opening a small
# database, and the tests open thousands of them (scratch databases, copies
# of the template, a connection per check). 1024 pages (16 MB) halve that
# and still hold a whole copy of the profile template (some 900 pages), so
# that the server tests do not read their pages again and again; the engine
# refuses to work with far fewer (64 pages fail with "page in use during
# flush").
#
# The engine reads its settings from the folder that FIREBIRD names: the
# tests get one in the build folder (firebird-root/) whose firebird.conf
# includes the installed engine's and sets the cache, and whose other entries
# link to the installed engine's files (intl/ is a copy). qz_add_test puts
# FIREBIRD in every test's environment; the processes a test starts (the
# server, the engine's command-line tools) inherit it. Without an installed engine found, or with
# 0, the tests run with the engine's own settings.
set(QZ_TEST_DB_CACHE_PAGES 1024 CACHE STRING "Page cache of each database the tests open (0: the engine's setting)")

find_path(QZ_FIREBIRD_INSTALL_ROOT NAMES plugins/libEngine12.so
  PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/firebird/3.0 /usr/lib/firebird/3.0 /opt/firebird
  NO_DEFAULT_PATH
  DOC "The installed Firebird engine's root folder (firebird.conf, plugins/, intl/)")

set(QZ_TEST_FIREBIRD_ROOT "")
if(QZ_FIREBIRD_INSTALL_ROOT AND QZ_TEST_DB_CACHE_PAGES GREATER 0)
  set(QZ_TEST_FIREBIRD_ROOT ${CMAKE_BINARY_DIR}/firebird-root)
  file(MAKE_DIRECTORY ${QZ_TEST_FIREBIRD_ROOT})
  file(GLOB qz_firebird_entries RELATIVE ${QZ_FIREBIRD_INSTALL_ROOT} ${QZ_FIREBIRD_INSTALL_ROOT}/*)
  # The character sets' module is copied: linked, the engine loads it but
  # then finds no character set of it in a database it opens ("CHARACTER
  # SET GBK is not installed").
  foreach(entry ${qz_firebird_entries})
    if(entry STREQUAL "intl")
      if(IS_SYMLINK ${QZ_TEST_FIREBIRD_ROOT}/intl)
        file(REMOVE ${QZ_TEST_FIREBIRD_ROOT}/intl)
      endif()
      file(COPY ${QZ_FIREBIRD_INSTALL_ROOT}/intl DESTINATION ${QZ_TEST_FIREBIRD_ROOT})
    elseif(NOT entry STREQUAL "firebird.conf" AND NOT EXISTS ${QZ_TEST_FIREBIRD_ROOT}/${entry})
      file(CREATE_LINK ${QZ_FIREBIRD_INSTALL_ROOT}/${entry} ${QZ_TEST_FIREBIRD_ROOT}/${entry} SYMBOLIC)
    endif()
  endforeach()
  file(CONFIGURE OUTPUT ${QZ_TEST_FIREBIRD_ROOT}/firebird.conf CONTENT
    "# The installed engine's settings, with a small page cache for the tests.
include ${QZ_FIREBIRD_INSTALL_ROOT}/firebird.conf
DefaultDbCachePages = ${QZ_TEST_DB_CACHE_PAGES}
")
endif()

# The engine keeps its lock table, its event and monitoring areas and the
# lock that orders its start-up in files of one folder, /tmp/firebird by
# default, which every process of the machine that uses the engine shares:
# a shop's server, an administrator's isql-fb, another build's tests. A
# process killed while it held one of those locks, or merely a busy
# neighbour, then stalls the others, and a test program that ran all its
# tests waited at its exit on the engine's shutdown until CTest killed it.
# The build (the template builder) and the tests keep theirs in a folder of
# the build's own, firebird-lock/: qz_add_test puts FIREBIRD_LOCK in every
# test's environment, and the processes a test starts inherit it (a server
# that a test kills on purpose gets a folder of its own again, ServerProcess).
# Sharing it is sound: the engine opens a database file for one process at a
# time, and the file's own lock refuses another that tries.
set(QZ_TEST_FIREBIRD_LOCK ${CMAKE_BINARY_DIR}/firebird-lock)
file(MAKE_DIRECTORY ${QZ_TEST_FIREBIRD_LOCK})

# The engine looks for ICU by trying the names of some eighty versions, about
# 950 failed library loads in every process that opens a database, a second
# or more of system time each (Tests/Support/IcuLookup.c). With the tests'
# settings on, every test process loads qzTestIcuLookup first (LD_PRELOAD),
# which turns the load of an ICU name that is not installed into one look at
# ICU's folder.
set(QZ_TEST_ICU_DIR "")
if(QZ_TEST_FIREBIRD_ROOT)
  find_library(QZ_ICU_UC_LIBRARY NAMES icuuc DOC "ICU's common library, whose folder the tests' ICU lookup answers from")
  if(QZ_ICU_UC_LIBRARY)
    get_filename_component(QZ_TEST_ICU_DIR ${QZ_ICU_UC_LIBRARY} DIRECTORY)
  endif()
endif()

# The engine maps and unmaps the 64 KB extents of its memory pools one by one,
# thousands of times in a test that opens many databases; each unmap stops
# the process's threads, and the pages of the next extent fault in again.
# With QZ_TEST_REUSE_MAPPINGS on (and the tests' engine settings), every test
# process loads qzTestMappingReuse (Tests/Support/MappingReuse.c), which keeps
# such mappings when they are given back and hands them out again, cleared.
option(QZ_TEST_REUSE_MAPPINGS "Test processes reuse the small anonymous mappings they give back" ON)

# The libraries every test process loads first, in this order: Tests/Support
# builds them, qz_add_test puts them in each test's LD_PRELOAD.
set(QZ_TEST_PRELOAD)
if(QZ_TEST_ICU_DIR)
  list(APPEND QZ_TEST_PRELOAD qzTestIcuLookup)
endif()
if(QZ_TEST_FIREBIRD_ROOT AND QZ_TEST_REUSE_MAPPINGS)
  list(APPEND QZ_TEST_PRELOAD qzTestMappingReuse)
endif()
# Every test process also refuses connections to the ports of a server of
# the README (7332, 7333), which may run on the machine while the tests do:
# a test talks only to ports it opened (Tests/Support/PortGuard.c).
list(APPEND QZ_TEST_PRELOAD qzTestPortGuard)
