/*
 * Server side of a plug-in library. It finds its own file with dladdr and reads that file's
 * version information once. From it, it builds its one class registration: the CLSID from
 * Comments, the description from ProductName, and the ProgID from the file name and
 * LegalTrademarks. getClassObject hands out a ClassFactory only for that CLSID, and the factory
 * creates objects through createServerObject. registerServer and unregisterServer write or remove
 * that registration in the default ClassRegistry.
 */
#include "dllserver.h"

#include <dlfcn.h>

#include <QFileInfo>

#include "platform/com/comobject.h"
#include "platform/com/comptr.h"

namespace velmora::com::server {
namespace {

class ClassFactory final : public ComObject<IClassFactory> {
public:
    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        // Running inside safeCall turns an exception from createServerObject into a result and
        // keeps the factory alive during the call.
        return safeCall(this, [&] {
            const HRESULT r = createServerObject(iid, out);
            if (failed(r)) *out = nullptr;
            return r;
        });
    }
    // Only adjusts the library's lock count, which canUnloadNow checks.
    HRESULT LockServer(bool lock) override {
        module::lockServer(lock);
        return S_OK;
    }
};

}  // namespace

QString modulePath() {
    Dl_info info{};
    // The address of modulePath lies inside this library, so dladdr names the library file rather
    // than the executable.
    if (dladdr(reinterpret_cast<void*>(&modulePath), &info) == 0 || !info.dli_fname) return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
}

const TFileVersionInfomation& moduleIdentity() {
    // Built once on the first call; a later change to the file is not seen.
    static const TFileVersionInfomation identity = [] {
        TFileVersionInfomation v;
        ReadVersionInfo(modulePath(), v);
        return v;
    }();
    return identity;
}

ClassRegistration moduleClass() {
    const TFileVersionInfomation& id = moduleIdentity();
    ClassRegistration reg;
    // Comments that do not parse give GUID_NULL, which getClassObject and registerServer treat as
    // having no class.
    reg.clsid = guidFromString(id.Comments.trimmed().toStdString()).value_or(GUID_NULL);
    reg.description = id.ProductName;
    reg.libraryPath = modulePath();
    reg.progId = ClassRegistry::progIdFor(reg.libraryPath, id.LegalTrademarks);
    return reg;
}

HRESULT getClassObject(const CLSID& clsid, const IID& iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    const CLSID own = moduleClass().clsid;
    if (own.isNull() || clsid != own) return CLASS_E_CLASSNOTAVAILABLE;
    // No object exists yet to hold, hence the null self.
    return safeCall(nullptr, [&] {
        // The ComPtr takes the first reference and QueryInterface adds the caller's. When
        // `factory` goes out of scope, only the caller's reference remains; if QueryInterface
        // failed, the factory is deleted.
        ComPtr<ClassFactory> factory(new ClassFactory);
        return factory->QueryInterface(iid, out);
    });
}

HRESULT canUnloadNow() {
    return module::canUnload() ? S_OK : S_FALSE;
}

HRESULT registerServer() {
    const ClassRegistration reg = moduleClass();
    if (reg.clsid.isNull() || reg.libraryPath.isEmpty()) return SELFREG_E_CLASS;
    return ClassRegistry().registerClass(reg) ? S_OK : SELFREG_E_CLASS;
}

HRESULT unregisterServer() {
    const ClassRegistration reg = moduleClass();
    if (reg.clsid.isNull()) return SELFREG_E_CLASS;
    return ClassRegistry().unregisterClass(reg.clsid) ? S_OK : SELFREG_E_CLASS;
}

}  // namespace velmora::com::server
