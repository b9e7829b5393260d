# Project services on the sample schools: creation, copy, delete and format change of a scheduled
# large school in a SQLite file.
add_executable(bench_projects ${CMAKE_CURRENT_LIST_DIR}/projects_bench.cpp)
target_include_directories(bench_projects PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(bench_projects PRIVATE kelvora_services benchmark::benchmark)
