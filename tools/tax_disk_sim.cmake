# Tax-disk software simulator: answers the interface-file screen's export files with result files. A
# library that tests run on a thread beside the screen, and a program the demo starts beside the module.
add_library(taxdisksim STATIC
    ${CMAKE_CURRENT_LIST_DIR}/tax_disk_sim/tax_disk_sim.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tax_disk_sim/tax_disk_sim.h)
target_include_directories(taxdisksim PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(taxdisksim PUBLIC dep_core Qt6::Core)
# The tests link every library of the project; this one too.
set_property(GLOBAL APPEND PROPERTY DEP_ALL_LIBS taxdisksim)

add_executable(velmorin-taxdisk-sim ${CMAKE_CURRENT_LIST_DIR}/tax_disk_sim/main.cpp)
target_link_libraries(velmorin-taxdisk-sim PRIVATE taxdisksim dep_settings)
