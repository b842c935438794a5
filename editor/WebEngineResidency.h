#pragma once

#include <functional>

namespace velmora::WebEngineResidency
{
// Runs loadWebEngine (which creates a web view) and then keeps every library it loaded into
// the process, and velmora's own, loaded until the process exits. The web engine keeps
// threads and callbacks of its own running after its last view is gone, so a host that
// unloads the plug-in (when its last instance goes, or on "File › New") would otherwise crash
// in their unmapped code seconds later. Message thread only; elsewhere than Linux it only
// runs loadWebEngine.
void loadAndKeep (const std::function<void()>& loadWebEngine);
} // namespace velmora::WebEngineResidency
