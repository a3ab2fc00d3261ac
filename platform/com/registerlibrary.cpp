/*
 * Loads a library file by absolute path, runs its DllRegisterServer or DllUnregisterServer entry
 * point, and closes it again. The result comes back as a RegisterOutcome holding a status, the
 * HRESULT and a readable message.
 */
#include "registerlibrary.h"

#include <dlfcn.h>

#include <QFileInfo>

#include "platform/com/unknown.h"

namespace velmora::com {

RegisterOutcome registerLibrary(const QString& libraryPath, bool unregister) {
    RegisterOutcome out;
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    const QFileInfo file(libraryPath);
    // A missing file or a directory sets only the message; status and result keep their
    // RegisterOutcome defaults.
    if (!file.isFile()) {
        out.message = QStringLiteral("%1: no such file").arg(libraryPath);
        return out;
    }
    // dlopen needs a path with a slash, or it searches the library path instead.
    const QByteArray path = file.absoluteFilePath().toLocal8Bit();
    void* handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror gives the reason the last dlopen failed, or null when it has none.
        const char* why = dlerror();
        out.message = QStringLiteral("%1: not a loadable library (%2)")
                          .arg(libraryPath, QString::fromLocal8Bit(why ? why : "unknown error"));
        return out;
    }
    auto fn = reinterpret_cast<DllRegisterServerFn>(dlsym(handle, entry));
    if (!fn) {
        out.status = RegisterStatus::NoEntryPoint;
        out.result = CO_E_ERRORINDLL;
        out.message = QStringLiteral("%1: the library has no entry point %2")
                          .arg(libraryPath, QLatin1String(entry));
    } else {
        // The entry point runs while the library is loaded and decides the outcome.
        out.result = fn();
        if (succeeded(out.result)) {
            out.status = RegisterStatus::Ok;
            out.message = QStringLiteral("%1: %2 succeeded").arg(libraryPath, QLatin1String(entry));
        } else {
            out.status = RegisterStatus::EntryPointFailed;
            out.message = QStringLiteral("%1: %2 failed with %3")
                              .arg(libraryPath, QLatin1String(entry),
                                   QString::fromStdString(hresultText(out.result)));
        }
    }
    // Reached on every path once dlopen succeeded, so the library is always closed again.
    dlclose(handle);
    return out;
}

}  // namespace velmora::com
