# The map of where a lesson may go, and placing after moving the blockers, on a 60-class school.
add_executable(bench_lesson_map ${CMAKE_CURRENT_LIST_DIR}/lesson_map_bench.cpp)
target_include_directories(bench_lesson_map PRIVATE ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(bench_lesson_map PRIVATE kelvora_engine benchmark::benchmark)
