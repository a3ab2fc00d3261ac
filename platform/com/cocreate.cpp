/*
 * Resolves a class id to objects. CoGetClassObject looks the class up in the default ClassRegistry
 * and loads or reuses its library through a process-wide table keyed by canonical path. It then
 * calls the library's DllGetClassObject. CoCreateInstance asks that for IClassFactory and calls
 * CreateInstance. g_mutex guards the table in loadLibrary, CoFreeUnusedLibraries and
 * isLibraryLoaded. A copy of the table entry lets a call go on after the lock is released.
 */
#include "cocreate.h"

#include <dlfcn.h>

#include <QFileInfo>
#include <map>
#include <mutex>

#include "platform/com/classregistry.h"
#include "platform/com/comptr.h"

namespace velmora::com {
namespace {

struct LoadedLibrary {
    void* handle = nullptr;
    DllGetClassObjectFn getClassObject = nullptr;
    DllCanUnloadNowFn canUnloadNow = nullptr;
};

std::mutex g_mutex;
std::map<QString, LoadedLibrary>& libraries() {
    static std::map<QString, LoadedLibrary> table;
    return table;
}

// Loads the library once; the table keeps it until CoFreeUnusedLibraries().
HRESULT loadLibrary(const QString& path, LoadedLibrary& out) {
    // canonicalFilePath resolves links and is empty for a missing file. Two paths to one file
    // therefore share an entry, and a missing file fails before dlopen.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty()) return CO_E_DLLNOTFOUND;
    auto& table = libraries();
    auto it = table.find(canonical);
    if (it == table.end()) {
        // RTLD_LOCAL keeps each library's symbols out of the global namespace, so each library
        // keeps its own module counts.
        void* handle = dlopen(canonical.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) return CO_E_DLLNOTFOUND;
        LoadedLibrary lib;
        lib.handle = handle;
        lib.getClassObject =
            reinterpret_cast<DllGetClassObjectFn>(dlsym(handle, "DllGetClassObject"));
        // DllCanUnloadNow is optional; when absent the pointer stays null.
        lib.canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(dlsym(handle, "DllCanUnloadNow"));
        if (!lib.getClassObject) {
            // The library is closed and not recorded, so a later call tries dlopen again.
            dlclose(handle);
            return CO_E_ERRORINDLL;
        }
        it = table.emplace(canonical, lib).first;
    }
    out = it->second;
    return S_OK;
}

}  // namespace

HRESULT CoGetClassObject(const CLSID& clsid, const IID& iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    const auto reg = ClassRegistry().lookup(clsid);
    if (!reg) return REGDB_E_CLASSNOTREG;
    LoadedLibrary lib;
    {
        std::lock_guard lock(g_mutex);
        const HRESULT r = loadLibrary(reg->libraryPath, lib);
        if (failed(r)) return r;
    }
    // The factory call runs after the lock is released, so a library that calls back into these
    // functions does not block on g_mutex.
    const HRESULT r = lib.getClassObject(clsid, iid, out);
    // Clears whatever a failing library left in *out.
    if (failed(r)) *out = nullptr;
    return r;
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, const IID& iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Aggregation is refused before any registry lookup.
    if (outer) return CLASS_E_NOAGGREGATION;
    ComPtr<IClassFactory> factory;
    const HRESULT r = CoGetClassObject(clsid, IClassFactory::kIid, factory.put());
    if (failed(r)) return r;
    // A success without a factory pointer is reported as E_UNEXPECTED.
    if (!factory) return E_UNEXPECTED;
    // The factory reference is released when `factory` leaves scope; the new object's reference
    // goes to the caller through `out`.
    const HRESULT c = factory->CreateInstance(nullptr, iid, out);
    if (failed(c)) *out = nullptr;
    return c;
}

void CoFreeUnusedLibraries() {
    std::lock_guard lock(g_mutex);
    auto& table = libraries();
    for (auto it = table.begin(); it != table.end();) {
        const LoadedLibrary& lib = it->second;
        // A library without DllCanUnloadNow cannot tell; it stays loaded.
        if (lib.canUnloadNow && lib.canUnloadNow() == S_OK) {
            dlclose(lib.handle);
            it = table.erase(it);
        } else {
            ++it;
        }
    }
}

bool isLibraryLoaded(const QString& libraryPath) {
    // The path is resolved before locking; a missing file answers false.
    const QString canonical = QFileInfo(libraryPath).canonicalFilePath();
    std::lock_guard lock(g_mutex);
    return !canonical.isEmpty() && libraries().count(canonical) != 0;
}

}  // namespace velmora::com
