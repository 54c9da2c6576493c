# The floor of the agent benchmark's small requests under Wine (winsock_floor.exe).
add_executable(winsock_floor ${CMAKE_CURRENT_LIST_DIR}/winsock_floor.cpp)
target_link_libraries(winsock_floor PRIVATE vexa_product_options ws2_32)
