# The driver of the program's windows (vexadrive.exe), used by the tour of scripts/run,
# the end-to-end test and the benchmark of the program.
add_executable(vexadrive
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program_windows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program_processes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/proxied_fetch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/synthetic_input.cpp)
target_link_libraries(vexadrive PRIVATE vexa_product_options wininet user32 shell32)
