/*
 * Exercises CoCreateInstance, CoGetClassObject, CoFreeUnusedLibraries, ClassRegistry and
 * registerLibrary against the test server libraries, each test on the private registry store that
 * ComEnvironment sets up. A class becomes creatable only after registerLibrary has run the
 * library's own register entry point, which writes the class entry to the store. CoCreateInstance
 * then looks the class up, loads the library and asks it for an object. The library stays loaded
 * while an object or class factory from it lives, and the next CoFreeUnusedLibraries after the
 * last one is released unloads it.
 */
#include "platform/com/cocreate.h"

#include <dlfcn.h>

#include <QFile>

#include "comtestenv.h"
#include "platform/com/classregistry.h"
#include "platform/com/comptr.h"
#include "platform/com/registerlibrary.h"
#include "testrecorder.h"

namespace velmora::com::test {
namespace {

// The recorder library registers kRecorder and comtest_failing registers kFailing; one test also
// points kFailing at the recorder library to get a class id that library does not serve.
const CLSID kRecorder = *guidFromString("{3F2A8C10-5D4B-4E6F-9A71-0B2C3D4E5F60}");
const CLSID kFailing = *guidFromString("{3F2A8C10-5D4B-4E6F-9A71-0B2C3D4E5F61}");

std::string logOf(ITestRecorder* r) {
    // GetLog writes at most size - 1 characters plus a terminating zero, so on success buf holds a
    // terminated string of at most 255 characters.
    char buf[256];
    EXPECT_EQ(r->GetLog(buf, sizeof buf), S_OK);
    return buf;
}

// Loaded in this process at all (not only in CoCreateInstance's table).
bool mapped(const QString& path) {
    // RTLD_NOLOAD returns a handle only if the dynamic loader already has the file mapped, and
    // never loads it; dlclose drops the reference that this call added. This checks the process
    // itself, whereas isLibraryLoaded checks CoCreateInstance's own table.
    void* h = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
}

class CoCreate : public ComEnvironment {
protected:
    // Unloads whatever a test left loaded, also after a failed assertion, so each test starts
    // without a server library in use.
    void TearDown() override { CoFreeUnusedLibraries(); }
};

TEST_F(CoCreate, UnregisteredClassThenRegisterCreateReleaseUnregister) {
    const QString lib = plugin("comtest_recorder");
    ComPtr<ITestRecorder> obj;
    // Before registration the class is unknown, so the answer is REGDB_E_CLASSNOTREG and the out
    // pointer stays null.
    EXPECT_EQ(CoCreateInstance(kRecorder, nullptr, ITestRecorder::kIid, obj.put()),
              REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(obj);

    const RegisterOutcome reg = registerLibrary(lib);
    ASSERT_TRUE(reg.ok()) << reg.message.toStdString();
    const auto entry = ClassRegistry().lookup(kRecorder);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->libraryPath, QFileInfo(lib).absoluteFilePath());
    EXPECT_EQ(entry->threadingModel, "Apartment");
    EXPECT_EQ(entry->description, "rec");
    EXPECT_EQ(entry->progId, "Comtest_recorder.Recorder");
    EXPECT_EQ(ClassRegistry().clsidFromProgId("Comtest_recorder.Recorder"), kRecorder);
    // Reads the raw store under the class key to show that the threading model is kept in its
    // InprocServer32 subkey.
    EXPECT_EQ(store().readString(ClassRegistry::classKey(kRecorder) + "\\InprocServer32",
                                 "ThreadingModel"),
              "Apartment");

    ASSERT_EQ(CoCreateInstance(kRecorder, nullptr, ITestRecorder::kIid, obj.put()), S_OK);
    ASSERT_TRUE(obj);
    EXPECT_TRUE(isLibraryLoaded(lib));
    EXPECT_EQ(obj->Record("hello"), S_OK);
    // Fail throws std::runtime_error inside safeCall, which answers E_UNEXPECTED. Record(nullptr)
    // throws ComError(E_POINTER) before it touches the log, so the log gains ";Fail" but nothing
    // for the null call.
    EXPECT_EQ(obj->Fail(), E_UNEXPECTED);
    EXPECT_EQ(obj->Record(nullptr), E_POINTER);
    EXPECT_EQ(logOf(obj.get()), "create;Record:hello;Fail");

    // The last object must be released first: only then does CoFreeUnusedLibraries unload the
    // library, which then leaves both the table and the process.
    obj.reset();
    CoFreeUnusedLibraries();
    EXPECT_FALSE(isLibraryLoaded(lib));
    EXPECT_FALSE(mapped(lib));

    // Unregistering removes the class entry and its ProgID mapping, so creation fails just as it
    // did before registration.
    ASSERT_TRUE(registerLibrary(lib, /*unregister=*/true).ok());
    EXPECT_FALSE(ClassRegistry().lookup(kRecorder));
    EXPECT_FALSE(ClassRegistry().clsidFromProgId("Comtest_recorder.Recorder"));
    EXPECT_EQ(CoCreateInstance(kRecorder, nullptr, ITestRecorder::kIid, obj.put()),
              REGDB_E_CLASSNOTREG);
}

TEST_F(CoCreate, TwoObjectsOneLibraryUnloadOnlyAfterTheLast) {
    const QString lib = plugin("comtest_recorder");
    ASSERT_TRUE(registerLibrary(lib).ok());
    ComPtr<ITestRecorder> a;
    ComPtr<ITestRecorder> b;
    ASSERT_EQ(CoCreateInstance(kRecorder, nullptr, ITestRecorder::kIid, a.put()), S_OK);
    ASSERT_EQ(CoCreateInstance(kRecorder, nullptr, ITestRecorder::kIid, b.put()), S_OK);
    // Each CoCreateInstance makes a new object with its own log, which starts with "create".
    EXPECT_NE(a.get(), b.get());
    a->Record("a");
    b->Record("b");
    EXPECT_EQ(logOf(a.get()), "create;Record:a");
    EXPECT_EQ(logOf(b.get()), "create;Record:b");
    std::int32_t live = 0;
    EXPECT_EQ(a->ModuleObjects(&live), S_OK);
    EXPECT_EQ(live, 2);  // the factory is gone again, two objects remain

    // While b is alive the library stays both in the table and mapped, and b keeps working after
    // the unload attempt.
    a.reset();
    CoFreeUnusedLibraries();
    EXPECT_TRUE(isLibraryLoaded(lib));
    ASSERT_TRUE(mapped(lib));
    EXPECT_EQ(b->Record("still"), S_OK);

    b.reset();
    CoFreeUnusedLibraries();
    EXPECT_FALSE(isLibraryLoaded(lib));
    EXPECT_FALSE(mapped(lib));
}

TEST_F(CoCreate, HeldClassFactoryKeepsTheLibrary) {
    const QString lib = plugin("comtest_recorder");
    ASSERT_TRUE(registerLibrary(lib).ok());
    ComPtr<IClassFactory> factory;
    // A class factory obtained directly counts as a live object of the library, like the objects
    // it makes.
    ASSERT_EQ(CoGetClassObject(kRecorder, IClassFactory::kIid, factory.put()), S_OK);
    ComPtr<ITestRecorder> obj;
    // Any non-null outer is refused with CLASS_E_NOAGGREGATION. Asking the factory for an
    // interface the object lacks, here IClassFactory, gives E_NOINTERFACE.
    EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(factory.get()),
                                      ITestRecorder::kIid, obj.put()),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(factory->CreateInstance(nullptr, IClassFactory::kIid, obj.put()), E_NOINTERFACE);
    // While the factory is held, the unload attempt leaves the library loaded; after the factory
    // is released, the next attempt unloads it.
    CoFreeUnusedLibraries();
    EXPECT_TRUE(isLibraryLoaded(lib));
    factory.reset();
    CoFreeUnusedLibraries();
    EXPECT_FALSE(isLibraryLoaded(lib));
}

TEST_F(CoCreate, ClassWhoseCreationFails) {
    const QString lib = plugin("comtest_failing");
    ASSERT_TRUE(registerLibrary(lib).ok());
    // out starts non-null to show that a failed creation clears it. The failing library's creation
    // throws, which is answered as E_UNEXPECTED, and since no object survives, the library is
    // unloaded.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(kFailing, nullptr, ITestRecorder::kIid, &out), E_UNEXPECTED);
    EXPECT_EQ(out, nullptr);
    CoFreeUnusedLibraries();
    EXPECT_FALSE(isLibraryLoaded(lib));
}

TEST_F(CoCreate, CallerErrors) {
    void* out = nullptr;
    ComPtr<IUnknown> outer;
    // A null out pointer is refused with E_POINTER even before the class is registered.
    EXPECT_EQ(CoCreateInstance(kRecorder, nullptr, ITestRecorder::kIid, nullptr), E_POINTER);
    ASSERT_TRUE(registerLibrary(plugin("comtest_recorder")).ok());
    int dummy = 0;
    // A non-null outer, here the address of an int, is refused with CLASS_E_NOAGGREGATION.
    EXPECT_EQ(
        CoCreateInstance(kRecorder, reinterpret_cast<IUnknown*>(&dummy), ITestRecorder::kIid, &out),
        CLASS_E_NOAGGREGATION);
    // Asking for an interface the object lacks gives E_NOINTERFACE and leaves out null.
    EXPECT_EQ(CoCreateInstance(kRecorder, nullptr, IClassFactory::kIid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    // Another class id from a registered library: the library does not serve it.
    ClassRegistration stray;
    stray.clsid = kFailing;
    stray.libraryPath = plugin("comtest_recorder");
    ASSERT_TRUE(ClassRegistry().registerClass(stray));
    EXPECT_EQ(CoCreateInstance(kFailing, nullptr, ITestRecorder::kIid, &out),
              CLASS_E_CLASSNOTAVAILABLE);
}

TEST_F(CoCreate, RegisteredLibraryMissingOrNotALibrary) {
    ClassRegistration reg;
    reg.clsid = kRecorder;
    // A registered path that does not exist and a file that is not an ELF library both make
    // CoCreateInstance answer CO_E_DLLNOTFOUND.
    reg.libraryPath = m_dir.filePath("gone.so");
    ASSERT_TRUE(ClassRegistry().registerClass(reg));
    void* out = nullptr;
    EXPECT_EQ(CoCreateInstance(kRecorder, nullptr, ITestRecorder::kIid, &out), CO_E_DLLNOTFOUND);
    QFile text(m_dir.filePath("text.so"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a library\n");
    text.close();
    reg.libraryPath = text.fileName();
    // Registering the same class id again replaces its library path.
    ASSERT_TRUE(ClassRegistry().registerClass(reg));
    EXPECT_EQ(CoCreateInstance(kRecorder, nullptr, ITestRecorder::kIid, &out), CO_E_DLLNOTFOUND);
}

TEST_F(CoCreate, RegisterFailuresAreReportedAsFailures) {
    // Identity without a class id: no class registered, not even an empty one.
    const RegisterOutcome noid = registerLibrary(plugin("comtest_noid"));
    // The noid library's register entry point runs but answers SELFREG_E_CLASS, and the store
    // keeps no CLSID subkey at all.
    EXPECT_EQ(noid.status, RegisterStatus::EntryPointFailed);
    EXPECT_EQ(noid.result, SELFREG_E_CLASS);
    EXPECT_TRUE(store().subKeys("Software\\Classes\\CLSID").isEmpty());
    EXPECT_FALSE(ClassRegistry().clsidFromProgId("Comtest_noid.NoId"));

    // A missing file and a text file both fail before any entry point is looked up, with
    // NotALibrary.
    EXPECT_EQ(registerLibrary(m_dir.filePath("missing.so")).status, RegisterStatus::NotALibrary);
    QFile text(m_dir.filePath("text.so"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a library\n");
    text.close();
    EXPECT_EQ(registerLibrary(text.fileName()).status, RegisterStatus::NotALibrary);

    // A real library without the entry point.
    Dl_info info{};
    // dladdr on qVersion gives the path of the Qt library already loaded in this process: a real
    // shared library that exports no DllRegisterServer.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&qVersion), &info), 0);
    const RegisterOutcome qt = registerLibrary(QString::fromLocal8Bit(info.dli_fname));
    EXPECT_EQ(qt.status, RegisterStatus::NoEntryPoint);
    EXPECT_FALSE(qt.ok());
}

// Re-registering a class id with a new ProgID drops the mapping of the old ProgID, and
// unregistering drops the current one.
TEST_F(CoCreate, ReregisteringMovesTheProgId) {
    ClassRegistration reg;
    reg.clsid = kRecorder;
    reg.libraryPath = "/x/liba.so";
    reg.progId = "A.One";
    ASSERT_TRUE(ClassRegistry().registerClass(reg));
    reg.progId = "A.Two";
    ASSERT_TRUE(ClassRegistry().registerClass(reg));
    EXPECT_EQ(ClassRegistry().clsidFromProgId("A.Two"), kRecorder);
    EXPECT_EQ(ClassRegistry().lookup(kRecorder)->progId, "A.Two");
    EXPECT_FALSE(ClassRegistry().clsidFromProgId("A.One"));
    EXPECT_TRUE(ClassRegistry().unregisterClass(kRecorder));
    EXPECT_FALSE(ClassRegistry().clsidFromProgId("A.Two"));
    // A default-constructed ClassRegistration is refused.
    EXPECT_FALSE(ClassRegistry().registerClass(ClassRegistration{}));
}

}  // namespace
}  // namespace velmora::com::test
