# velmorin-set-superuser: sets or clears the super-user account in the per-user settings.
add_executable(velmorin-set-superuser ${CMAKE_CURRENT_LIST_DIR}/set_superuser.cpp)
target_link_libraries(velmorin-set-superuser PRIVATE dep_app)
