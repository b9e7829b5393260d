# Printing and export on the large sample school: the preview of every class week grid, a PDF of
# every teacher week grid, the .xlsx workbook of every class. Whole-program timing, headless.
add_executable(bench_print ${CMAKE_CURRENT_LIST_DIR}/print_bench.cpp)
target_include_directories(bench_print PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(bench_print PRIVATE kelvora_forms)
