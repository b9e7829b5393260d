# Forming teaching classes (分班): typical grades of 600 and 1,500 students and impossible ones.
add_executable(bench_zouban ${CMAKE_CURRENT_LIST_DIR}/zouban_bench.cpp)
target_include_directories(bench_zouban PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(bench_zouban PRIVATE kelvora_engine benchmark::benchmark)
