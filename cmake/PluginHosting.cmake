# JUCE with its VST3 and LV2 hosting, compiled once into a library that every program hosting
# the built velmora.vst3 and velmora.lv2 bundles shares: the host tests and the hosted
# benchmarks. Included from the top directory when either is built; compiled only for a
# program that links it.
add_library(velmora_host_juce STATIC EXCLUDE_FROM_ALL)
velmora_uninstrumented_third_party()
target_link_libraries(velmora_host_juce
    PRIVATE
        juce::juce_audio_processors
        juce::juce_gui_extra
        # The image libraries JUCE's app and plug-in targets get linked by its CMake helpers;
        # a plain library has to ask for them.
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
    PUBLIC
        juce::juce_recommended_config_flags)
# The hosted benchmarks time the in-process compressor ducker beside the hosted plug-ins.
if(VELMORA_BUILD_BENCHMARKS)
    target_link_libraries(velmora_host_juce PRIVATE juce::juce_dsp)
endif()
target_compile_definitions(velmora_host_juce PUBLIC
    JUCE_STANDALONE_APPLICATION=1
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0)
target_include_directories(velmora_host_juce INTERFACE
    $<TARGET_PROPERTY:velmora_host_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(velmora_host_juce INTERFACE
    $<TARGET_PROPERTY:velmora_host_juce,COMPILE_DEFINITIONS>)

# A program that loads the built bundles through that hosting, told where they are; both are
# built before it runs.
function(velmora_add_hosting_program name)
    get_target_property(vst3_bundle velmora_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
    get_target_property(lv2_bundle velmora_LV2 JUCE_PLUGIN_ARTEFACT_FILE)
    add_executable(${name} ${ARGN})
    target_compile_definitions(${name} PRIVATE
        VELMORA_VST3_BUNDLE="${vst3_bundle}"
        VELMORA_LV2_BUNDLE="${lv2_bundle}")
    target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} PRIVATE velmora_host_juce)
    velmora_enable_warnings(${name})
    add_dependencies(${name} velmora_VST3 velmora_LV2)
endfunction()
