# The build's identity, which the update check compares with the releases: the version of the
# project's latest release tag (vX.Y.Z) and the commit that is built. Both are taken at every
# build rather than when CMake configures, so a rebuild after a new commit knows it; the source
# that holds them is rewritten only when they change, so an unchanged build recompiles nothing.
#
# In a checkout they come from git. A source archive made by `git archive` has no history, but
# git fills .git-archive-identity in for it (the export-subst attribute in .gitattributes): the
# commit on its first line, the latest release tag on its second. A tree with neither has the
# commit "unknown" and the version of the project() call.
#
# Included, larkspindle_build_identity(target) adds the source to the target. Run as a script
# (cmake -DSOURCE_DIR=... -DOUTPUT=... -DFALLBACK_VERSION=... -P BuildIdentity.cmake), it writes
# the source.

if(NOT CMAKE_SCRIPT_MODE_FILE)
  function(larkspindle_build_identity target)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/BuildIdentity.cpp)
    add_custom_target(${target}_build_identity
      COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUTPUT=${output}
        -DFALLBACK_VERSION=${PROJECT_VERSION} -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
      BYPRODUCTS ${output}
      COMMENT "Reading the build's commit and version"
      VERBATIM)
    target_sources(${target} PRIVATE ${output})
    add_dependencies(${target} ${target}_build_identity)
  endfunction()
  return()
endif()

# The text of a release tag or describe output as a version: "v1.0.4" and "v1.0.4-3-gabc1234"
# are "1.0.4"; anything else is nothing.
function(version_of text result)
  if(text MATCHES "^[vV]?([0-9]+(\\.[0-9]+)*)")
    set(${result} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${result} "" PARENT_SCOPE)
  endif()
endfunction()

# Git answers only for the tree's own history: a tree without one, lying inside another checkout,
# must not take that checkout's commit.
function(read_git source commit_out version_out)
  set(${commit_out} "" PARENT_SCOPE)
  set(${version_out} "" PARENT_SCOPE)
  find_program(git_program git)
  if(NOT git_program)
    return()
  endif()
  execute_process(COMMAND ${git_program} -C ${source} rev-parse --show-toplevel
    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  file(REAL_PATH "${source}" source_path)
  if(failed OR top STREQUAL "")
    return()
  endif()
  file(REAL_PATH "${top}" top_path)
  if(NOT top_path STREQUAL source_path)
    return()
  endif()
  execute_process(COMMAND ${git_program} -C ${source} rev-parse --short=7 HEAD
    OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(NOT failed AND head MATCHES "^[0-9a-f]+$")
    set(${commit_out} "${head}" PARENT_SCOPE)
  endif()
  execute_process(COMMAND ${git_program} -C ${source} describe --tags --abbrev=0 --match "v[0-9]*"
    OUTPUT_VARIABLE tag OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(NOT failed)
    version_of("${tag}" tag_version)
    set(${version_out} "${tag_version}" PARENT_SCOPE)
  endif()
endfunction()

# In a checkout the file still holds git's placeholders, which match neither form.
function(read_archive_record source commit_out version_out)
  set(${commit_out} "" PARENT_SCOPE)
  set(${version_out} "" PARENT_SCOPE)
  if(NOT EXISTS ${source}/.git-archive-identity)
    return()
  endif()
  file(STRINGS ${source}/.git-archive-identity lines LIMIT_COUNT 2)
  list(LENGTH lines count)
  if(count GREATER 0)
    list(GET lines 0 hash)
    if(hash MATCHES "^[0-9a-f]+$")
      string(SUBSTRING ${hash} 0 7 short)
      set(${commit_out} "${short}" PARENT_SCOPE)
    endif()
  endif()
  if(count GREATER 1)
    list(GET lines 1 tag)
    version_of("${tag}" tag_version)
    set(${version_out} "${tag_version}" PARENT_SCOPE)
  endif()
endfunction()

read_git(${SOURCE_DIR} commit version)
if(commit STREQUAL "")
  read_archive_record(${SOURCE_DIR} commit version)
endif()
if(commit STREQUAL "")
  set(commit "unknown")
endif()
if(version STREQUAL "")
  set(version "${FALLBACK_VERSION}")
endif()

set(text "// Written by cmake/BuildIdentity.cmake at build time.\n#include \"online/ProgramRelease.h\"\n\n")
string(APPEND text "const std::string_view BuildVersion = \"${version}\";\n")
string(APPEND text "const std::string_view BuildCommit = \"${commit}\";\n")
set(before "")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} before)
endif()
if(NOT "${before}" STREQUAL "${text}")
  file(WRITE ${OUTPUT} "${text}")
endif()
