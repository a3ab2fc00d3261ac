// The class of libzephcast.so: its DllGetClassObject creates a CZephcastCtrl.
#include "platform/com/comptr.h"
#include "platform/com/dllserver.h"
#include "video/control/ZephcastCtrl.h"

namespace velmora::com::server {

HRESULT createServerObject(const IID& iid, void** out) {
    ComPtr<zephcast::CZephcastCtrl> object(new zephcast::CZephcastCtrl);
    return object->QueryInterface(iid, out);
}

}  // namespace velmora::com::server
