# Tax-control server simulator: stands in for the vendor's client library (PostAndRecvEx), so tests and
# the demo run the program's real loading path. Only the entry points are exported.
add_library(taxsim SHARED ${CMAKE_CURRENT_LIST_DIR}/taxsim/taxsim.cpp)
target_link_libraries(taxsim PRIVATE dep_core Qt6::Core)
target_include_directories(taxsim PRIVATE ${PROJECT_SOURCE_DIR}/src)
set_target_properties(taxsim PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tools)
target_link_options(taxsim PRIVATE -Wl,--exclude-libs,ALL)
