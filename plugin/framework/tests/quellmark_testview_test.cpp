// The built plug-in library with its test view switched on by the environment: the view pings
// the table when the room settings arrive and logs every event to the named file, so that a
// test in another process or module can read what each plug-in received.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "contract/PluginFrames.h"
#include "fakehall.h"
#include "platform/com/comptr.h"
#include "platform/com/guid.h"
#include "platform/com/unknown.h"

namespace velmora::plugin::test {
namespace {

const char* kClassId = "{6A1C3E52-9B47-4D2E-8F10-3C5B7A2D9E41}";

TEST(QuellmarkTestView, PingsOnRoomSettingsAndLogsWhatItReceives) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString log = dir.path() + "/events.log";
    qputenv("VELMORA_PLUGIN_TESTVIEW", "1");
    qputenv("VELMORA_PLUGIN_TESTVIEW_PING", "1");
    qputenv("VELMORA_PLUGIN_TESTVIEW_LOG", log.toLocal8Bit());

    const QString library = qEnvironmentVariable("VELMORA_BIN_DIR") + "/games/libquellmark.so";
    void* handle = dlopen(library.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto getClassObject =
        reinterpret_cast<com::DllGetClassObjectFn>(dlsym(handle, "DllGetClassObject"));
    ASSERT_NE(getClassObject, nullptr);
    {
        com::ComPtr<com::IClassFactory> factory;
        ASSERT_EQ(getClassObject(*com::guidFromString(kClassId), com::IClassFactory::kIid,
                                 reinterpret_cast<void**>(factory.put())),
                  com::S_OK);
        com::ComPtr<contract::IHallInterface> plugin;
        ASSERT_EQ(factory->CreateInstance(nullptr, contract::IHallInterface::kIid,
                                          reinterpret_cast<void**>(plugin.put())),
                  com::S_OK);
        com::ComPtr<FakeHall> hall(new FakeHall);
        const std::int64_t ownId = 42;
        const QByteArray dataDir = (dir.path() + "/42/").toLocal8Bit();
        ASSERT_EQ(plugin->SetHallInterface(hall.get()), com::S_OK);
        ASSERT_EQ(
            plugin->InitializePlugin(0, "t", "u", &ownId, "me", 1, 0, {}, dataDir.constData(), 10),
            com::S_OK);
        // The share knows the library's product name: its user ini file is "qmk.ini".
        EXPECT_TRUE(QFileInfo::exists(dir.path() + "/42/qmk.ini"));

        hall->frames.clear();
        const QByteArray settings = contract::buildRoomSettings({});
        ASSERT_EQ(plugin->PrepCommand(int(settings.size()),
                                      reinterpret_cast<const std::uint8_t*>(settings.constData())),
                  com::S_OK);
        ASSERT_EQ(hall->frames.size(), 1u);
        const QByteArray ping = hall->frames[0];
        EXPECT_EQ(ping, *contract::buildTableFrame(42, contract::SubCode::kHostRequest, "ping:42",
                                                   false));
        // A second frame 20 does not ping again; the relayed ping comes back to the sender.
        plugin->PrepCommand(int(settings.size()),
                            reinterpret_cast<const std::uint8_t*>(settings.constData()));
        EXPECT_EQ(hall->frames.size(), 1u);
        plugin->PrepCommand(int(ping.size()), reinterpret_cast<const std::uint8_t*>(ping.data()));
        plugin->FinalizePlugin(0);
    }
    qunsetenv("VELMORA_PLUGIN_TESTVIEW");
    qunsetenv("VELMORA_PLUGIN_TESTVIEW_PING");
    qunsetenv("VELMORA_PLUGIN_TESTVIEW_LOG");

    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines, (QStringList{"42 OnInitialize", "42 OnRoomSettings 0 0 000 ",
                                  "42 OnRoomSettings 0 0 000 ", "42 OnHostRequest 42 ping:42",
                                  "42 OnFinalize"}));
}

}  // namespace
}  // namespace velmora::plugin::test
