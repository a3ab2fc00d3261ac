// libquellmark.so registers its form class when it is loaded; the framework's COM object
// creates it by name.
#ifdef VELMORA_PLUGIN_WINDOW
#include "client/QuellmarkWindow.h"
#else
#include "client/QuellmarkForm.h"
#endif

namespace {

const bool g_registered = [] {
    velmora::plugin::registerPluginFormClass(velmora::plugin::kPluginFormClass, [] {
#ifdef VELMORA_PLUGIN_WINDOW
        return velmora::lord::CreateQuellmarkForm();
#else
        return std::unique_ptr<velmora::plugin::IPluginClientForm>(
            std::make_unique<velmora::lord::QuellmarkForm>());
#endif
    });
    return true;
}();

}  // namespace
