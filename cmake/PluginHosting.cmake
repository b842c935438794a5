# JUCE's hosting as a library (hosting/CMakeLists.txt) and the programs that load the built
# bundles through it: the host tests and the hosted benchmarks.
add_subdirectory("${CMAKE_CURRENT_LIST_DIR}/hosting" hosting)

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
