add_executable(bench_sampler ${CMAKE_CURRENT_LIST_DIR}/sampler_bench.cpp)
target_link_libraries(bench_sampler PRIVATE pelorin_core benchmark::benchmark)
