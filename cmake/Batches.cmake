# larkspindle_batches(target size) compiles the target's files in batches of size files, one
# translation unit per batch (CMake's unity build); a size of 0 leaves each file alone. Within a
# batch a file sees what the files before it declared: names of internal linkage (anonymous
# namespaces, statics) must be unique within the target, and a file that includes Xlib, itself
# or through a header of the project, is compiled alone, since Xlib's macros (None, Bool, Status)
# would rename what the files after it declare. A file the build writes (the build identity) is
# compiled alone too: it is not there yet when CMake reads the others, and it changes with every
# commit.

# The project's headers are named from its root, this file's parent folder: the fuzz build, a
# project of its own under fuzz/, batches its readers too.
get_filename_component(larkspindle_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

function(larkspindle_includes_xlib file result)
  set(${result} OFF PARENT_SCOPE)
  file(STRINGS ${file} lines REGEX "^#include [<\"]")
  foreach(line IN LISTS lines)
    if(line MATCHES "^#include <(X11/X[a-z]+|gdk/gdkx)\\.h>")
      set(${result} ON PARENT_SCOPE)
      return()
    endif()
    if(line MATCHES "^#include \"([^\"]+)\"")
      get_filename_component(here ${file} DIRECTORY)
      foreach(header IN ITEMS ${here}/${CMAKE_MATCH_1} ${larkspindle_root}/${CMAKE_MATCH_1})
        if(EXISTS ${header})
          larkspindle_includes_xlib(${header} found)
          if(found)
            set(${result} ON PARENT_SCOPE)
            return()
          endif()
          break()
        endif()
      endforeach()
    endif()
  endforeach()
endfunction()

function(larkspindle_batches target size)
  if(NOT size GREATER 0)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
    UNITY_BUILD_BATCH_SIZE ${size})
  # GCC takes a batched file for a header and warns of every class in its anonymous namespace
  # that another class derives from (a test fixture), which is only a fault in a real header.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    get_source_file_property(generated ${source} TARGET_DIRECTORY ${target} GENERATED)
    if(generated)
      set(alone ON)
    else()
      larkspindle_includes_xlib(${source} alone)
    endif()
    if(alone)
      set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()
