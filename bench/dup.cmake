# The duplicate search as a command, so that hyperfine can run it beside the
# peer tools and the hashing floor (bench/dup_peers.sh).
add_executable(dup_search ${CMAKE_CURRENT_LIST_DIR}/dup_search.cpp)
target_link_libraries(dup_search PRIVATE pelorin_space)
