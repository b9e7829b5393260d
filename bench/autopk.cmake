# Automatic scheduling of the sample schools (small, medium, large, large tight) with fixed seeds:
# load + search + save, as `kelvora-cli schedule` does it. Whole-program timing; every case runs in
# its own process so that its peak memory is its own.
add_executable(bench_autopk ${CMAKE_CURRENT_LIST_DIR}/autopk_bench.cpp)
target_include_directories(bench_autopk PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(bench_autopk PRIVATE kelvora_services)
