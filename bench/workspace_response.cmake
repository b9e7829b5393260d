# Response of the timetable workspace on a sample school: selecting and refreshing every tree node,
# the double-click marking (swap targets and subject targets). Whole-program timing, headless.
add_executable(bench_workspace_response ${CMAKE_CURRENT_LIST_DIR}/workspace_response_bench.cpp)
target_include_directories(bench_workspace_response PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(bench_workspace_response PRIVATE kelvora_forms)
