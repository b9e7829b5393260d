# The complete back end: how fast the stop flag ends a solver that cannot finish, and how fast
# an impossible school is proven with its cause. Whole-program timing, printed as a table.
add_executable(bench_sat_backend ${CMAKE_CURRENT_LIST_DIR}/sat_backend_bench.cpp)
target_include_directories(bench_sat_backend PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(bench_sat_backend PRIVATE kelvora_engine)
