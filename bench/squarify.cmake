add_executable(bench_squarify ${CMAKE_CURRENT_LIST_DIR}/squarify_bench.cpp)
target_link_libraries(bench_squarify PRIVATE pelorin_app benchmark::benchmark)
