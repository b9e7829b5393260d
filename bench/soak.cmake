# Two processes writing one database file in turn, with file dialogs opened in between:
# bench/soak_bench.sh runs it (60 s by default) and reports lost rows and the integrity check.
add_executable(bench_soak ${CMAKE_CURRENT_LIST_DIR}/soak_bench.cpp)
target_include_directories(bench_soak PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(bench_soak PRIVATE kelvora_forms)
add_dependencies(bench_soak kelvora-cli)
target_compile_definitions(bench_soak PRIVATE KELVORA_CLI_PATH="$<TARGET_FILE:kelvora-cli>")
