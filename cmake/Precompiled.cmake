# The framework's headers, which nearly every source of velmora's includes and none of them
# changes, parsed once per target instead of once per source: about half of the time of a
# source that includes the processor. Building the header costs about as much as three such
# sources, so only a target of many of them gains (the unit tests: 4.3 s a source before,
# 2.3 s after, on two cores of the machine measured). velmora's own headers stay out, so a
# change to one rebuilds only the sources that include it. Extra headers (GoogleTest's for the
# test programs) follow.
function(velmora_precompile_framework target)
    target_precompile_headers(${target} PRIVATE
        <juce_audio_processors/juce_audio_processors.h>
        <juce_gui_extra/juce_gui_extra.h>
        ${ARGN})
endfunction()
