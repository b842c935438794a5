# The framework's headers, which nearly every source of velmora's includes and none of them
# changes, parsed once per target instead of once per source: they are about two thirds of a
# source's compile time. velmora's own headers stay out, so a change to one rebuilds only the
# sources that include it. Extra headers (GoogleTest's for the test programs) follow.
function(velmora_precompile_framework target)
    target_precompile_headers(${target} PRIVATE
        <juce_audio_processors/juce_audio_processors.h>
        <juce_gui_extra/juce_gui_extra.h>
        ${ARGN})
endfunction()
