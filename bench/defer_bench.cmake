# Adds the benchmark programs to a build whose root CMakeLists.txt does not add bench/ itself:
# given as -DCMAKE_PROJECT_INCLUDE=bench/defer_bench.cmake, it runs after project() and defers
# the targets to the end of the root directory, when sectorix_core exists.
function(sectorix_bench_targets_late)
  if(NOT TARGET sectorix_benchtool)
    include(${CMAKE_SOURCE_DIR}/bench/targets.cmake)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL sectorix_bench_targets_late)
