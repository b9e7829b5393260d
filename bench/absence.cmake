# Proposals for an absent teacher's whole week on the large sample school with its timetable.
add_executable(bench_absence ${CMAKE_CURRENT_LIST_DIR}/absence_bench.cpp)
target_include_directories(bench_absence PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(bench_absence PRIVATE kelvora_services benchmark::benchmark)
