# The benchmark programs (make bench); nothing here is a test. Included by bench/CMakeLists.txt.
# Built only on request (bench/run names them; the test build for its quick run of bench/run),
# so `make run` does not compile them.
set(SECTORIX_BENCH_DIR ${CMAKE_CURRENT_LIST_DIR})

add_library(sectorix_bench_session STATIC EXCLUDE_FROM_ALL ${SECTORIX_BENCH_DIR}/session.cpp)
target_include_directories(sectorix_bench_session PUBLIC ${SECTORIX_BENCH_DIR}/..)
target_link_libraries(sectorix_bench_session PUBLIC sectorix_core)

# The replayer of request logs (ddrescue's --log-reads, dd's reads, our own trace) through the
# floppy time model, and the floor's request sequence; the unit tests link it too.
add_library(sectorix_bench_model STATIC EXCLUDE_FROM_ALL ${SECTORIX_BENCH_DIR}/replay.cpp
  ${SECTORIX_BENCH_DIR}/floor.cpp)
target_include_directories(sectorix_bench_model PUBLIC ${SECTORIX_BENCH_DIR}/..)
target_link_libraries(sectorix_bench_model PUBLIC sectorix_core)

# SCAN and SAVE in-process on a given image and fault plan, the replays, the floor.
add_executable(sectorix_benchtool EXCLUDE_FROM_ALL ${SECTORIX_BENCH_DIR}/bench_tool.cpp)
target_link_libraries(sectorix_benchtool PRIVATE sectorix_bench_session sectorix_bench_model)
# bench/run finds the bench programs next to the program, at the top of the build folder.
set_target_properties(sectorix_benchtool PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The read shim preloaded under ddrescue (bench/read_fault_shim.cpp). It is loaded into a
# program built without sanitizers, so it is built without them too.
add_library(sectorix_read_faults MODULE EXCLUDE_FROM_ALL ${SECTORIX_BENCH_DIR}/read_fault_shim.cpp)
target_include_directories(sectorix_read_faults PRIVATE ${SECTORIX_BENCH_DIR}/.. ${CMAKE_SOURCE_DIR}/src)
target_compile_options(sectorix_read_faults PRIVATE -fno-sanitize=all)
target_link_options(sectorix_read_faults PRIVATE -fno-sanitize=all)
target_link_libraries(sectorix_read_faults PRIVATE ${CMAKE_DL_LIBS})
set_target_properties(sectorix_read_faults PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# Engine overhead per transfer, repaint and view-switch cost (Google Benchmark).
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(sectorix_bench EXCLUDE_FROM_ALL ${SECTORIX_BENCH_DIR}/engine_bench.cpp)
  target_link_libraries(sectorix_bench PRIVATE sectorix_bench_session benchmark::benchmark)
  set_target_properties(sectorix_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
else()
  message(STATUS "Google Benchmark not found (libbenchmark-dev): no sectorix_bench")
endif()
