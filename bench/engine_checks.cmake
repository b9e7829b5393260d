# Placement checks on a large synthetic school (60 classes, half-filled timetable).
add_executable(bench_engine_checks
  ${CMAKE_CURRENT_LIST_DIR}/engine_checks_bench.cpp
  ${PROJECT_SOURCE_DIR}/tests/engine/reference_checks.cpp)
target_include_directories(bench_engine_checks PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests
                                                       ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(bench_engine_checks PRIVATE kelvora_engine benchmark::benchmark)
