# Start-up time: bench_startup.sh runs brivano_gui and this minimal Qt Widgets program, both with
# the probe of gui/startup_probe.h, and compares their time to the first painted window.
add_executable(startup_reference ${CMAKE_CURRENT_LIST_DIR}/startup_reference.cpp)
target_include_directories(startup_reference PRIVATE ${BRIVANO_SOURCE_DIR}/src)
target_link_libraries(startup_reference PRIVATE Qt6::Widgets)
