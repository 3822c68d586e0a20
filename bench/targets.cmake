# The benchmark programs (make bench); nothing here is a test. Included by bench/CMakeLists.txt,
# or late by defer_bench.cmake when the root does not add bench/.
find_package(benchmark REQUIRED)
set(SECTORIX_BENCH_DIR ${CMAKE_CURRENT_LIST_DIR})

add_library(sectorix_bench_session STATIC ${SECTORIX_BENCH_DIR}/session.cpp)
target_include_directories(sectorix_bench_session PUBLIC ${SECTORIX_BENCH_DIR}/..)
target_link_libraries(sectorix_bench_session PUBLIC sectorix_core)

# Engine overhead per transfer, repaint and view-switch cost (Google Benchmark).
add_executable(sectorix_bench ${SECTORIX_BENCH_DIR}/engine_bench.cpp)
target_link_libraries(sectorix_bench PRIVATE sectorix_bench_session benchmark::benchmark)

# SCAN and SAVE in-process on a given image and fault plan, and the replayer of request logs
# (ddrescue's --log-reads, dd's reads, our own trace) through the floppy time model.
add_executable(sectorix_benchtool ${SECTORIX_BENCH_DIR}/bench_tool.cpp
  ${SECTORIX_BENCH_DIR}/replay.cpp)
target_link_libraries(sectorix_benchtool PRIVATE sectorix_bench_session)
