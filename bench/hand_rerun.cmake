# A rerun after hand placing: the sample schools' complete timetables with every 4th or 10th
# single lesson turned into a hand lesson, scheduled again (the run and its audit gate).
add_executable(bench_hand_rerun ${CMAKE_CURRENT_LIST_DIR}/hand_rerun_bench.cpp)
target_include_directories(bench_hand_rerun PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(bench_hand_rerun PRIVATE kelvora_services benchmark::benchmark)
