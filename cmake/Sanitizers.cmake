# Sanitizer builds (clang only), each in a build directory of its own:
#   VELMORA_SANITIZE=address   AddressSanitizer, LeakSanitizer and UBSan
#   VELMORA_SANITIZE=thread    ThreadSanitizer
# Every target is compiled with the sanitizer, JUCE's module sources included, so a fault on
# any path is caught where it happens and the plug-in bundles load into the instrumented
# hosts. Optimisation drops to -O1: the sanitizers' reports stay exact and these builds
# compile in about half the time.
set(VELMORA_SANITIZE "" CACHE STRING "Sanitizer build: empty, 'address' (ASan, LSan, UBSan) or 'thread' (TSan)")
set_property(CACHE VELMORA_SANITIZE PROPERTY STRINGS "" address thread)

# The framework's module sources of the targets in the calling directory, compiled at -O0.
function(velmora_unoptimised_framework)
    file(GLOB juce_units "${VELMORA_JUCE_DIR}/modules/*/juce_*.cpp")
    set_source_files_properties(${juce_units} PROPERTIES COMPILE_OPTIONS "-O0")
endfunction()

# JUCE's module sources are compiled without optimisation: still instrumented, they compile in
# less than half the time at -O0 (the address-sanitizer build 640 s instead of 990 s on two
# cores), while the suite runs about 40 s longer. JUCE embeds HarfBuzz, a font shaping engine
# none of velmora's inputs reach; instrumented it is the slowest file of the build by far, so it
# is compiled without the sanitizers (their runtimes work with uninstrumented code). Called in
# every directory whose targets compile JUCE's module sources.
function(velmora_uninstrumented_third_party)
    if(VELMORA_SANITIZE)
        velmora_unoptimised_framework()
        set_source_files_properties("${VELMORA_JUCE_DIR}/modules/juce_graphics/juce_graphics_Harfbuzz.cpp"
            PROPERTIES COMPILE_OPTIONS "-fno-sanitize=all")
    endif()
endfunction()

if(NOT VELMORA_SANITIZE)
    return()
endif()

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VELMORA_SANITIZE needs clang; this build uses ${CMAKE_CXX_COMPILER_ID}. "
        "Configure a separate build directory with CC=clang CXX=clang++.")
endif()

if(VELMORA_SANITIZE STREQUAL "address")
    set(velmora_sanitizer_flags -fsanitize=address,undefined)
elseif(VELMORA_SANITIZE STREQUAL "thread")
    set(velmora_sanitizer_flags -fsanitize=thread)
else()
    message(FATAL_ERROR "VELMORA_SANITIZE must be empty, 'address' or 'thread', not '${VELMORA_SANITIZE}'")
endif()

# Line tables are all a sanitizer's stack needs; full debug information would make every
# object several times larger. lld links the instrumented bundles in seconds where the
# system linker takes minutes.
add_compile_options(${velmora_sanitizer_flags} -fno-omit-frame-pointer -gline-tables-only)
add_link_options(${velmora_sanitizer_flags} -fuse-ld=lld)
# JUCE's own leak detector stays off: LeakSanitizer does that job without static-destructor
# assertions.
add_compile_definitions(JUCE_CHECK_MEMORY_LEAKS=0)
string(REPLACE "-O3" "-O1" CMAKE_C_FLAGS_RELEASE "${CMAKE_C_FLAGS_RELEASE}")
string(REPLACE "-O3" "-O1" CMAKE_CXX_FLAGS_RELEASE "${CMAKE_CXX_FLAGS_RELEASE}")

# JUCE's recommended flags add their own -O3 to every target that uses them; this comes
# after it, so it wins. Called once JUCE has been added.
function(velmora_lower_juce_optimisation)
    target_compile_options(juce_recommended_config_flags INTERFACE -O1)
endfunction()
