# The scanner as a command, so that hyperfine can run it beside the peer tools
# (bench/scan_peers.sh).
add_executable(scan_tree ${CMAKE_CURRENT_LIST_DIR}/scan_tree.cpp)
target_link_libraries(scan_tree PRIVATE pelorin_space)
