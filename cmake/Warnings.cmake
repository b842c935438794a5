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

function(velmora_enable_warnings target)
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
        get_filename_component(abs "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        if(abs MATCHES "^${PROJECT_SOURCE_DIR}/(engine|editor|tests|bench|tools)/")
            set_property(SOURCE "${source}" DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
                APPEND PROPERTY COMPILE_OPTIONS ${VELMORA_WARNING_FLAGS} ${VELMORA_CODEGEN_FLAGS})
        endif()
    endforeach()
endfunction()
