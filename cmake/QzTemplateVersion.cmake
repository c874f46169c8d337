# The version a profile made from this build's template carries, written at
# every build (cmake -P, Template/CMakeLists.txt): the programs' version, a
# dot and the template's revision in five digits, "1.0.0.1.00412". The
# revision is the number of commits of the history that changed the
# template's scripts or its builder (git rev-list --full-history: a commit
# counts by what it changed against its parents, so a later tree counts at
# least as many and one more for each change it adds), and so it grows with
# every change of the template and never goes back. Five digits keep the
# text comparison of versions in step with the numbers (a program refuses
# a profile whose version is greater than its own). A tree without its
# history takes the revision from REVISION (-DQZ_TEMPLATE_REVISION=N at
# configure time), or 0 with a warning: its template then counts older
# than every profile of a build that knew its history.
#
#   -DSOURCE_DIR=... -DPROGRAM_VERSION=1.0.0.1 [-DREVISION=N]
#   -DHEADER=.../qzTemplateVersion.h -DTEXT=.../TemplateVersion.txt
#
# Both files are written only when their content changes, so what depends
# on them is built again only then.

if(NOT REVISION STREQUAL "")
  set(revision "${REVISION}")
else()
  find_package(Git QUIET)
  set(revision "")
  if(GIT_EXECUTABLE)
    execute_process(
      COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" rev-list --count --full-history HEAD --
              Template/Scripts Template/Builder
      RESULT_VARIABLE failed OUTPUT_VARIABLE revision ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(failed)
      set(revision "")
    endif()
  endif()
  if(NOT revision MATCHES "^[0-9]+$")
    message(WARNING "The template's revision is unknown (no git history in ${SOURCE_DIR}): profiles of this "
                    "build carry revision 0. Give -DQZ_TEMPLATE_REVISION=N to configure a tree without history.")
    set(revision 0)
  endif()
endif()
if(NOT revision MATCHES "^[0-9]+$" OR revision GREATER 99999)
  message(FATAL_ERROR "The template's revision must be a number of at most five digits: '${revision}'")
endif()
string(LENGTH "${revision}" digits)
math(EXPR padding "5 - ${digits}")
string(REPEAT "0" ${padding} zeros)
set(version "${PROGRAM_VERSION}.${zeros}${revision}")

function(write_if_changed file content)
  if(EXISTS "${file}")
    file(READ "${file}" old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE "${file}" "${content}")
endfunction()

write_if_changed("${TEXT}" "${version}\n")
write_if_changed("${HEADER}" "// Written by cmake/QzTemplateVersion.cmake at every build.\n#pragma once\n#define QZ_TEMPLATE_VERSION \"${version}\"\n")
