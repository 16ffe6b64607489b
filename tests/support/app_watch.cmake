# The library that watches a desktop program from outside (start, window,
# pixel, resident sets, leftovers). The start-up benchmark and the
# endurance tests both use it, so either may be the first to include this.
include_guard(GLOBAL)
add_library(orvane_app_watch STATIC ${CMAKE_CURRENT_LIST_DIR}/app_watch.cpp)
target_include_directories(orvane_app_watch PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(orvane_app_watch PUBLIC third_party::x11)
