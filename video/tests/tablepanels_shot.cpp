// The picture of three players' video panels at a table, on request:
//   VELMORA_TEST_MEDIA=1 QT_QPA_PLATFORM=offscreen video_table_screenshot <file.png>
// Three video controls (created by class id from build/bin/libzephcast.so) log in to an
// in-process stand-in video server, enter one room and open their cameras (the moving test
// picture); the first player's window shows its own panel and the two others', as decoded.
#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "platform/com/cocreate.h"
#include "platform/com/comptr.h"
#include "platform/com/registerlibrary.h"
#include "server/video/videoserverhost.h"
#include "testsupport/videotokenlogins.h"
#include "video/control/Zephcast_TLB.h"

using namespace velmora;

namespace {

using AnyLogin = testsupport::VideoAnyMemberLogins;

const char16_t* u16(const QString& s) {
    return reinterpret_cast<const char16_t*>(s.utf16());
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: video_table_screenshot <file.png>\n");
        return 2;
    }
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    const auto outcome = com::registerLibrary(QCoreApplication::applicationDirPath() +
                                              QStringLiteral("/../bin/libzephcast.so"));
    if (!outcome.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(outcome.message));
        return 1;
    }
    AnyLogin logins;
    server::VideoHostConfig config;
    config.port = 0;
    server::VideoServerHost server(config, logins);
    QString error;
    if (!server.listen(&error)) return 1;

    const int32_t ids[] = {10001, 10002, 10003};
    const QString names[] = {QStringLiteral("alice"), QStringLiteral("bob"),
                             QStringLiteral("carol")};
    com::ComPtr<zephcast::_DZephcast> controls[3];
    QWidget table;
    table.setStyleSheet(QStringLiteral("background:#2f5d3a"));
    table.resize(3 * 205 + 15, 215);
    for (int i = 0; i < 3; ++i) {
        if (com::CoCreateInstance(zephcast::kZephcastClsid, nullptr, zephcast::_DZephcast::kIid,
                                  controls[i].put()) != com::S_OK)
            return 1;
        controls[i]->StartVideoClient(u"127.0.0.1", static_cast<int16_t>(server.port()));
        controls[i]->RegisterUser(0, -1, u16(QString::number(ids[i])), u"", 0);
        controls[i]->EnterRoom(4501, u"", 0);
    }
    table.show();
    void* parent = &table;
    int step = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++step;
        if (step == 10) {  // all in the room: panels at the three seats of alice's window
            for (int i = 1; i < 3; ++i) controls[i]->ShowUserPanel(-1, 0, 0, 0, 176, 144);
            controls[0]->ShowUserPanelEx2(-1, 1, 10, 10, 0, 0, 1, &parent);
            controls[0]->ShowUserPanelEx2(ids[1], 1, 215, 10, 0, 0, 1, &parent);
            controls[0]->ShowUserPanelEx2(ids[2], 1, 420, 10, 0, 0, 1, &parent);
            for (int i = 0; i < 3; ++i) {
                controls[0]->SetUserPanelTitle(i == 0 ? -1 : ids[i], u16(names[i]));
                controls[i]->UserCameraControl(-1, 1, nullptr, 0, 0, 0, 0);
            }
        } else if (step == 40) {
            table.grab().save(QString::fromLocal8Bit(argv[1]));
            for (auto& c : controls) {
                c->CloseUserPanel(-1);
                c->ReleaseSession();
            }
            app.quit();
        }
    });
    tick.start(100);
    return app.exec();
}
