# Timetable quality measures over the large synthetic school (60 classes, half-filled timetable).
add_executable(bench_quality ${CMAKE_CURRENT_LIST_DIR}/quality_bench.cpp)
target_include_directories(bench_quality PRIVATE ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(bench_quality PRIVATE kelvora_engine benchmark::benchmark)
