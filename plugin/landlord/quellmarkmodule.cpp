// libquellmark.so registers its form class when it is loaded; the framework's COM object
// creates it by name.
#include "client/QuellmarkForm.h"

namespace {

const bool g_registered = [] {
    velmora::plugin::registerPluginFormClass(velmora::plugin::kPluginFormClass, [] {
        return std::make_unique<velmora::lord::QuellmarkForm>();
    });
    return true;
}();

}  // namespace
