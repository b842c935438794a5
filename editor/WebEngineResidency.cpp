/*
 * On Linux and BSD, finds which shared libraries a callback brings in by comparing the loader's
 * list before and after it, then pins those; elsewhere it just runs the callback.
 */
#include "editor/WebEngineResidency.h"

#include <juce_core/juce_core.h>

#if JUCE_LINUX || JUCE_BSD
 #include <dlfcn.h>
 #include <link.h>

 #include <set>
 #include <string>
#endif

namespace velmora::WebEngineResidency
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
std::set<std::string> loadedLibraries()
{
    std::set<std::string> names;
    dl_iterate_phdr ([] (dl_phdr_info* info, size_t, void* data)
                     {
                         if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                             static_cast<std::set<std::string>*> (data)->insert (info->dlpi_name);
                         // A nonzero return would end the walk at this entry.
                         return 0;
                     },
                     &names);
    return names;
}

// A library already loaded is marked never to be unloaded; the handle is never closed.
void keepLoaded (const char* path)
{
    // RTLD_NOLOAD makes this fail, rather than load the library afresh, if it has gone since the
    // listing.
    dlopen (path, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}
} // namespace

void loadAndKeep (const std::function<void()>& loadWebEngine)
{
    const auto before = loadedLibraries();
    loadWebEngine();

    for (const auto& name : loadedLibraries())
        if (before.count (name) == 0)
            keepLoaded (name.c_str());

    // This module was already loaded at the first listing, so the comparison misses it; its path
    // comes from a function's address.
    Dl_info self {};
    if (dladdr (reinterpret_cast<const void*> (&loadAndKeep), &self) != 0 && self.dli_fname != nullptr)
        keepLoaded (self.dli_fname);
}
#else
void loadAndKeep (const std::function<void()>& loadWebEngine)
{
    loadWebEngine();
}
#endif
} // namespace velmora::WebEngineResidency
