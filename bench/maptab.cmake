add_executable(bench_maptab ${CMAKE_CURRENT_LIST_DIR}/maptab_bench.cpp)
target_link_libraries(bench_maptab PRIVATE pelorin_app benchmark::benchmark)
