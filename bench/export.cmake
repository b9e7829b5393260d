# Calendar files of every teacher and the whole web page set of the scheduled large sample school.
add_executable(bench_export ${CMAKE_CURRENT_LIST_DIR}/export_bench.cpp)
target_include_directories(bench_export PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(bench_export PRIVATE kelvora_services benchmark::benchmark)
