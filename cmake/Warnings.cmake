# Warnings for velmora's own sources only: JUCE's module sources are compiled into the
# same targets, and their warnings are not ours to fix.
set(VELMORA_WARNING_FLAGS
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wnon-virtual-dtor
    -Woverloaded-virtual -Wcast-align -Wunused)

# The engine never reads errno or the floating-point exception flags. Without errno, sqrt and
# friends compile to single instructions; without trapping math, the compiler may compute both
# sides of a selection, which lets it work on several samples at once. No contraction into
# fused multiply-adds, so every processor rounds every step alike. Results are the same.
set(VELMORA_CODEGEN_FLAGS -fno-math-errno -fno-trapping-math -ffp-contract=off)

# A target of velmora's sources alone takes them as its own options (so a precompiled header
# is built with them too); one that also compiles framework sources, per source.
function(velmora_enable_warnings target)
    get_target_property(sources ${target} SOURCES)
    get_target_property(target_dir ${target} SOURCE_DIR)
    set(ours)
    set(all_ours TRUE)
    foreach(source IN LISTS sources)
        get_filename_component(abs "${source}" ABSOLUTE BASE_DIR "${target_dir}")
        if(abs MATCHES "^${PROJECT_SOURCE_DIR}/(engine|plugin|editor|standalone|tests|bench|tools)/")
            list(APPEND ours "${source}")
        elseif(NOT source MATCHES "^\\$<")
            set(all_ours FALSE)
        endif()
    endforeach()
    if(all_ours)
        target_compile_options(${target} PRIVATE ${VELMORA_WARNING_FLAGS} ${VELMORA_CODEGEN_FLAGS})
    else()
        foreach(source IN LISTS ours)
            set_property(SOURCE "${source}" TARGET_DIRECTORY ${target}
                APPEND PROPERTY COMPILE_OPTIONS ${VELMORA_WARNING_FLAGS} ${VELMORA_CODEGEN_FLAGS})
        endforeach()
    endif()
endfunction()
