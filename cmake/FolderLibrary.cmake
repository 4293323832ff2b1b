# One static library per folder, made of every .cpp in it and its subfolders, except the subfolders
# that are libraries of their own (ui/, platform/phonon/) and the program's entry (shell/main/). A folder that has no
# sources yet is an interface library, so the link line stays the same as it fills.
function(larkspindle_folder_library name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/shell/main/")
  list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/platform/phonon/")
  list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/ui/")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()
