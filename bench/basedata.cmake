# Spreadsheet reading and writing, and a teacher import row by row into a SQLite file.
add_executable(bench_basedata ${CMAKE_CURRENT_LIST_DIR}/basedata_bench.cpp)
target_include_directories(bench_basedata PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(bench_basedata PRIVATE kelvora_services benchmark::benchmark)
