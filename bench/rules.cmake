# A click in the teacher restriction grid with many teachers selected (service and window).
add_executable(bench_rules ${CMAKE_CURRENT_LIST_DIR}/rules_bench.cpp)
target_include_directories(bench_rules PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(bench_rules PRIVATE kelvora_forms benchmark::benchmark)
