# The program's own order of its libraries, and the test that it changes nothing but
# the time. Everything about the link order is in this file: turn the option off (or
# drop the include) and the program links the usual way, and the test goes with it.
#
# At start-up the dynamic loader looks each symbol up in the program, then in the
# libraries that it names, in their order, then in theirs. Most lookups are for Qt's
# core, GUI and widget libraries, each of which calls those before it, and for the C
# library, which nearly every library calls. Named first and in that order, they are
# found in a few steps rather than after every other library: over half a percent
# of the start-up's instructions (the README gives the figures). (The C library named before Qt saves a little more, but
# its symbol tables are then read for every lookup, which keeps about 90 KiB more of
# it in memory.) Every symbol still binds to the definition that it binds to
# otherwise; tests/release/symbol_bindings.sh checks that.
#
# A build with sanitizers turns the option off (the asan preset does): their runtimes
# bind libraries of their own, which this order would put behind Qt's.
option(CONTROLS_LINK_ORDER "Name Qt's libraries and the C library first, for a faster start" ON)

if(CONTROLS_LINK_ORDER AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_link_options(controls-demo PRIVATE
        "SHELL:-Wl,--push-state,--no-as-needed $<TARGET_LINKER_FILE:Qt6::Core> $<TARGET_LINKER_FILE:Qt6::Gui> $<TARGET_LINKER_FILE:Qt6::Widgets> -l:libc.so.6 -Wl,--pop-state")

    if(BUILD_TESTING)
        # A copy of the program linked the usual way is the measure: both must bind
        # every symbol alike.
        add_executable(controls-demo-conventional program/main.cpp)
        target_link_libraries(controls-demo-conventional PRIVATE controls_forms controls_platform)
        part_include_root(controls-demo-conventional program)
        add_test(NAME symbol_bindings
            COMMAND ${PROJECT_SOURCE_DIR}/tests/release/symbol_bindings.sh
                $<TARGET_FILE:controls-demo> $<TARGET_FILE:controls-demo-conventional>)
        set_tests_properties(symbol_bindings PROPERTIES LABELS release TIMEOUT 120)
    endif()
endif()
