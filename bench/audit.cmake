# The independent audit on the large sample school with its timetable: reading the rows with the
# audit's own SQL, auditing them (every setting strict), and the gate on a clean result.
add_executable(bench_audit ${CMAKE_CURRENT_LIST_DIR}/audit_bench.cpp)
target_include_directories(bench_audit PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(bench_audit PRIVATE kelvora_services benchmark::benchmark)
