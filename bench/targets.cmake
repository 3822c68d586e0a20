# The benchmark programs (make bench); nothing here is a test. Included by bench/CMakeLists.txt,
# or late by defer_bench.cmake when the root does not add bench/. Built only on request
# (bench/run names them), so the ordinary builds and `make test` do not compile them.
set(SECTORIX_BENCH_DIR ${CMAKE_CURRENT_LIST_DIR})

add_library(sectorix_bench_session STATIC EXCLUDE_FROM_ALL ${SECTORIX_BENCH_DIR}/session.cpp)
target_include_directories(sectorix_bench_session PUBLIC ${SECTORIX_BENCH_DIR}/..)
target_link_libraries(sectorix_bench_session PUBLIC sectorix_core)

# SCAN and SAVE in-process on a given image and fault plan, and the replayer of request logs
# (ddrescue's --log-reads, dd's reads, our own trace) through the floppy time model.
add_executable(sectorix_benchtool EXCLUDE_FROM_ALL ${SECTORIX_BENCH_DIR}/bench_tool.cpp
  ${SECTORIX_BENCH_DIR}/replay.cpp)
target_link_libraries(sectorix_benchtool PRIVATE sectorix_bench_session)

# Engine overhead per transfer, repaint and view-switch cost (Google Benchmark).
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(sectorix_bench EXCLUDE_FROM_ALL ${SECTORIX_BENCH_DIR}/engine_bench.cpp)
  target_link_libraries(sectorix_bench PRIVATE sectorix_bench_session benchmark::benchmark)
else()
  message(STATUS "Google Benchmark not found (libbenchmark-dev): no sectorix_bench")
endif()
