# Load and save of the scheduled large sample school, on an SQLite file or on a server database
# (bench/server_bench.sh starts a private server and runs both).
add_executable(bench_store ${CMAKE_CURRENT_LIST_DIR}/store_bench.cpp)
target_include_directories(bench_store PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(bench_store PRIVATE kelvora_services)
