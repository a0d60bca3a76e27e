add_executable(velmorin-demo-setup ${CMAKE_CURRENT_LIST_DIR}/demo_setup.cpp)
target_link_libraries(velmorin-demo-setup PRIVATE dep_data)
