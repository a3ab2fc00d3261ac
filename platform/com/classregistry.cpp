/*
 * Reads and writes class registrations in the registry store, opening a new RegistryStore at
 * storePath() on every call. Class keys are named by the braced CLSID under kClasses, and ProgID
 * keys by the ProgID itself. registerClass and unregisterClass keep the two sides pointing at each
 * other. A ProgID key is removed only when its CLSID value still names the class being handled, so
 * a ProgID taken over by another class survives.
 */
#include "classregistry.h"

#include <QFileInfo>

#include "platform/registry/registrystore.h"

namespace velmora::com {
namespace {

const QString kClasses = QStringLiteral("Software\\Classes");

QString progIdKey(const QString& progId) {
    return kClasses + QLatin1Char('\\') + progId;
}

// A ProgID becomes one key name: no separators, not empty.
bool validProgId(const QString& progId) {
    return !progId.isEmpty() && !progId.contains(QLatin1Char('\\')) &&
           !progId.contains(QLatin1Char('/'));
}

}  // namespace

QString ClassRegistry::storePath() const {
    // An empty path means the default store, looked up again on each call.
    return m_storePath.isEmpty() ? platform::RegistryStore::defaultPath() : m_storePath;
}

QString ClassRegistry::classKey(const CLSID& clsid) {
    return kClasses + QStringLiteral("\\CLSID\\") + QString::fromStdString(guidToString(clsid));
}

bool ClassRegistry::registerClass(const ClassRegistration& reg) {
    if (reg.clsid.isNull() || reg.libraryPath.isEmpty()) return false;
    // An empty ProgID is allowed and writes no ProgID keys. A malformed one rejects the
    // registration before anything is written.
    if (!reg.progId.isEmpty() && !validProgId(reg.progId)) return false;
    platform::RegistryStore store(storePath());
    const QString key = classKey(reg.clsid);
    const QString id = QString::fromStdString(guidToString(reg.clsid));
    // A ProgID of an earlier registration must not keep pointing here.
    const QString oldProgId = store.readString(key + QStringLiteral("\\ProgID"), QString());
    // The old ProgID key goes only when it differs from the new ProgID, ignoring case, and its
    // CLSID value still parses to this class.
    if (validProgId(oldProgId) && oldProgId.compare(reg.progId, Qt::CaseInsensitive) != 0 &&
        guidFromString(store.readString(progIdKey(oldProgId) + QStringLiteral("\\CLSID"), QString())
                           .toStdString()) == reg.clsid)
        store.deleteKey(progIdKey(oldProgId));
    // The class's ProgID subkey is always dropped first, so a registration without a ProgID leaves
    // no stale one behind.
    store.deleteKey(key + QStringLiteral("\\ProgID"));
    // `&&` stops at the first failed write, and keys written before it stay. InprocServer32 gets
    // the library path as its default value and ThreadingModel in one call.
    bool ok = store.writeString(key, QString(), reg.description) &&
              store.writeStrings(key + QStringLiteral("\\InprocServer32"),
                                 {{QString(), reg.libraryPath},
                                  {QStringLiteral("ThreadingModel"), reg.threadingModel}});
    if (ok && !reg.progId.isEmpty()) {
        // ProgID keys are written only after the class keys succeeded.
        ok = store.writeString(key + QStringLiteral("\\ProgID"), QString(), reg.progId) &&
             store.writeString(progIdKey(reg.progId), QString(), reg.description) &&
             store.writeString(progIdKey(reg.progId) + QStringLiteral("\\CLSID"), QString(), id);
    }
    return ok;
}

bool ClassRegistry::unregisterClass(const CLSID& clsid) {
    if (clsid.isNull()) return false;
    platform::RegistryStore store(storePath());
    const QString key = classKey(clsid);
    const QString progId = store.readString(key + QStringLiteral("\\ProgID"), QString());
    bool ok = true;
    if (validProgId(progId)) {
        const QString named =
            store.readString(progIdKey(progId) + QStringLiteral("\\CLSID"), QString());
        if (guidFromString(named.toStdString()) == clsid)
            ok = store.deleteKey(progIdKey(progId)) && ok;
    }
    // A missing class key is no failure, so unregistering an absent class returns true.
    if (store.keyExists(key)) ok = store.deleteKey(key) && ok;
    return ok;
}

std::optional<ClassRegistration> ClassRegistry::lookup(const CLSID& clsid) const {
    if (clsid.isNull()) return std::nullopt;
    platform::RegistryStore store(storePath());
    const QString key = classKey(clsid);
    ClassRegistration reg;
    reg.clsid = clsid;
    reg.libraryPath = store.readString(key + QStringLiteral("\\InprocServer32"), QString());
    // A class key without a library path counts as not registered.
    if (reg.libraryPath.isEmpty()) return std::nullopt;
    reg.description = store.readString(key, QString());
    reg.threadingModel = store.readString(key + QStringLiteral("\\InprocServer32"),
                                          QStringLiteral("ThreadingModel"));
    reg.progId = store.readString(key + QStringLiteral("\\ProgID"), QString());
    return reg;
}

std::optional<CLSID> ClassRegistry::clsidFromProgId(const QString& progId) const {
    if (!validProgId(progId)) return std::nullopt;
    platform::RegistryStore store(storePath());
    // nullopt also when the CLSID value is missing or does not parse.
    return guidFromString(
        store.readString(progIdKey(progId) + QStringLiteral("\\CLSID"), QString()).toStdString());
}

// Example: "/opt/x/libquellmark.so.1" and "Landlord" give file name "libquellmark.so.1", cut at
// the first ".so" to "libquellmark", then "quellmark", then "Quellmark.Landlord".
QString ClassRegistry::progIdFor(const QString& libraryPath, const QString& className) {
    QString stem = QFileInfo(libraryPath).fileName();
    const qsizetype so = stem.indexOf(QLatin1String(".so"));
    // `so > 0` keeps a name that begins with ".so" whole.
    if (so > 0) stem.truncate(so);
    // A stem that is exactly "lib" keeps its prefix.
    if (stem.startsWith(QLatin1String("lib")) && stem.size() > 3) stem.remove(0, 3);
    if (stem.isEmpty() || className.isEmpty()) return {};
    stem[0] = stem[0].toUpper();
    return stem + QLatin1Char('.') + className;
}

}  // namespace velmora::com
