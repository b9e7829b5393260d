# Teaching plan on the large sample school: opening the plan dialog, switching tabs and a 900-row
# plan import (service alone and through the import dialog). Whole-program timing, headless.
add_executable(bench_plan ${CMAKE_CURRENT_LIST_DIR}/plan_bench.cpp)
target_include_directories(bench_plan PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(bench_plan PRIVATE kelvora_forms)
