// The pictures of docs/screenshots/ for the video panels, on request:
//   QT_QPA_PLATFORM=offscreen videopanel_screenshots <folder>
// Three panels (skin frames with a floating tool bar, one recording, one docked tool bar) showing
// a drawn test card, and the settings panel over a fixed device list.
#include <QApplication>
#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <cstdio>

#include "video/panels/PanelToolBar.h"
#include "video/panels/SettingPanel.h"
#include "video/panels/VideoPanel.h"
#include "video/panels/mediasettingsmodel.h"
#include "video/record/mediafiles.h"

using namespace velmora::video;

namespace {

// Draws a 176×144 card with eight 22-pixel colour bars over the top 100 rows, a black-to-white
// gradient over the bottom 44 rows, and the name in bold on a translucent box. The bars are
// rotated by shift, so shift 3 starts the row on green (bars[3]) and each panel looks different.
QImage testCard(const QString& name, int shift) {
    QImage img(176, 144, QImage::Format_RGB32);
    QPainter p(&img);
    const QColor bars[] = {Qt::white,   Qt::yellow, Qt::cyan, Qt::green,
                           Qt::magenta, Qt::red,    Qt::blue, Qt::black};
    for (int i = 0; i < 8; ++i) p.fillRect(QRect(i * 22, 0, 22, 100), bars[(i + shift) % 8]);
    QLinearGradient g(0, 100, 176, 144);
    g.setColorAt(0, Qt::black);
    g.setColorAt(1, Qt::white);
    p.fillRect(QRect(0, 100, 176, 44), g);
    p.setPen(Qt::white);
    QFont f;
    f.setPixelSize(16);
    f.setBold(true);
    p.setFont(f);
    p.fillRect(QRect(40, 40, 96, 24), QColor(0, 0, 0, 160));
    p.drawText(QRect(40, 40, 96, 24), Qt::AlignCenter, name);
    return img;
}

// Fixed device names and volumes, so the settings picture is the same on any machine; every setter
// reports success and stores nothing.
class Devices : public IMediaDevices {
public:
    QStringList cameras() override { return {"测试图像", "USB 摄像头"}; }
    QStringList microphones() override { return {"测试音源 440 Hz", "内置麦克风"}; }
    int inputVolume(const QString&) override { return 65; }
    bool setInputVolume(const QString&, int) override { return true; }
    int outputVolume() override { return 80; }
    bool setOutputVolume(int) override { return true; }
    bool outputMuted() override { return false; }
    bool setOutputMuted(bool) override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: videopanel_screenshots <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QWidget table;
    table.setStyleSheet("background:#2f5d3a");
    table.resize(3 * 200 + 40, 240);
    ToolBarStyle tools;
    // Show mode 1 keeps the tool bar up without hovering, and mask 0xFF turns on all eight button
    // bits, the top one being More.
    tools.showMode = 1;
    tools.buttonMask = 0xFF;
    tools.fadeMs = 500;
    PanelStyle one, docked;
    // Frame kind 2 is the docked layout; skin 6 picks its colour set.
    docked.frameKind = 2;
    docked.skin = 6;
    const struct {
        const char* name;
        PanelStyle style;
        bool remote;
    } seats[] = {{"alice", one, false}, {"bob", one, true}, {"carol", docked, true}};
    MediaFolders folders;
    // Recording needs a folder to write into, or the Record command on bob's panel could not
    // start.
    folders.setFolder(MediaKind::Recording, QDir::tempPath() + "/velmora-shots");
    std::vector<VideoPanel*> panels;
    for (int i = 0; i < 3; ++i) {
        auto* p = new VideoPanel(10001 + i, seats[i].remote, seats[i].style, tools, &table);
        p->setTitle(seats[i].name);
        p->setMediaFolders(&folders);
        p->move(20 + i * 205, 20);
        p->setVideoRunning(true);
        p->setAudioRunning(true);
        // A shift of i × 3 makes the three cards start on white, green and magenta.
        p->showFrame(testCard(seats[i].name, i * 3));
        panels.push_back(p);
    }
    // This starts a recording; the same command in the grab callback stops it again before the
    // program quits.
    panels[1]->runCommand(int(ToolCommand::Record));  // the "录像中" label
    table.show();

    Devices devices;
    MediaSettingsModel model(devices);
    model.setStoredChoices("测试图像", "测试音源 440 Hz", true);
    model.refresh();
    SettingPanel settings(model);
    settings.show();

    // Sound keeps coming: the bar shows the last level of each 300 ms.
    QTimer levels;
    // The level bar clears itself shortly after each level, so it is fed every 50 ms with 35, 60
    // and 85 to keep three distinct bars visible.
    QObject::connect(&levels, &QTimer::timeout, [&] {
        for (int i = 0; i < 3; ++i) panels[std::size_t(i)]->setLevel(35 + 25 * i);
    });
    levels.start(50);
    // The 2.2 s wait lets the timers and the tool bar's fade run before both windows are grabbed
    // into the folder given on the command line.
    QTimer::singleShot(2200, [&] {
        table.grab().save(folder + "/video-panels.png");
        settings.grab().save(folder + "/video-settings.png");
        panels[1]->runCommand(int(ToolCommand::Record));
        app.quit();
    });
    return app.exec();
}
