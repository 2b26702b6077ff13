add_executable(bench_kit ${CMAKE_CURRENT_LIST_DIR}/kit_bench.cpp)
target_link_libraries(bench_kit PRIVATE pelorin_kit benchmark::benchmark)
