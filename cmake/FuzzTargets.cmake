# The fuzz targets of fuzz/, built by clang in a build of their own under fuzz/ of this build
# folder whenever this build is, and run as tests for a bounded number of inputs from a fixed
# seed and a corpus made afresh (fuzz/make-seeds), so that every run tries the same cases in a
# few seconds. Without clang and its fuzzer
# runtime (scripts/install-deps installs both) there are no such tests.
find_program(LARKSPINDLE_CLANGXX NAMES clang++-14 clang++)
if(NOT LARKSPINDLE_CLANGXX)
  return()
endif()
execute_process(COMMAND ${LARKSPINDLE_CLANGXX} --print-runtime-dir OUTPUT_VARIABLE runtime_dir
  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
file(GLOB fuzzer_runtime "${runtime_dir}/libclang_rt.fuzzer*.a")
if(NOT fuzzer_runtime)
  return()
endif()

include(ExternalProject)
set(fuzz_build ${CMAKE_BINARY_DIR}/fuzz)
ExternalProject_Add(fuzz_targets
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/fuzz
  BINARY_DIR ${fuzz_build}
  CMAKE_ARGS -DCMAKE_CXX_COMPILER=${LARKSPINDLE_CLANGXX} -DCMAKE_BUILD_TYPE=Debug
  # A dozen files: a few jobs do, and leave the machine to the main build.
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --parallel 4
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON)

add_test(NAME Fuzz.Seeds COMMAND ${CMAKE_SOURCE_DIR}/fuzz/make-seeds ${fuzz_build}/seeds)
set_tests_properties(Fuzz.Seeds PROPERTIES FIXTURES_SETUP FuzzSeeds)
file(GLOB fuzz_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*Fuzz.cpp)
file(MAKE_DIRECTORY ${fuzz_build}/findings)
foreach(source IN LISTS fuzz_sources)
  get_filename_component(name ${source} NAME_WE)
  add_test(NAME Fuzz.${name}
    COMMAND ${fuzz_build}/${name} -runs=100000 -seed=1 -max_len=4096 -timeout=10 -rss_limit_mb=2048
      -artifact_prefix=${fuzz_build}/findings/${name}- ${fuzz_build}/seeds/${name})
  # Only a guard against a hang: the targets that write files take minutes on a busy machine.
  set_tests_properties(Fuzz.${name} PROPERTIES TIMEOUT 900 FIXTURES_REQUIRED FuzzSeeds)
endforeach()
