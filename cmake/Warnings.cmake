# Warnings for velmora's own sources only: JUCE's module sources are compiled into the
# same targets, and their warnings are not ours to fix.
set(VELMORA_WARNING_FLAGS
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wnon-virtual-dtor
    -Woverloaded-virtual -Wcast-align -Wunused)

# The engine never reads errno, and without it sqrt and friends compile to single
# instructions; results are the same.
set(VELMORA_CODEGEN_FLAGS -fno-math-errno)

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
