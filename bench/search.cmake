# The search phase of kelvora-cli schedule (the run and its audit gate) on the sample schools.
add_executable(bench_search ${CMAKE_CURRENT_LIST_DIR}/search_bench.cpp)
target_include_directories(bench_search PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(bench_search PRIVATE kelvora_services benchmark::benchmark)
