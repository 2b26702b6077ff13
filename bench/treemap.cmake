add_executable(bench_treemap ${CMAKE_CURRENT_LIST_DIR}/treemap_bench.cpp)
target_link_libraries(bench_treemap PRIVATE pelorin_app benchmark::benchmark)
