#pragma once
// The plug-in host of a room whose game plug-ins are not hosted: no plug-in ever opens, so a
// seat restored after a drop ends with "创建游戏失败。" and a leave request.

#include <QString>
#include <functional>

#include "hall/room/roomports.h"

namespace velmora::hall {

class NoPluginHost : public PluginHost {
public:
    // Names the game whose plug-in was asked for, for the log line.
    std::function<QString()> gameName;

    bool pluginOpen() const override { return false; }
    bool openPlugin() override {
        qInfo("room: game plug-in %s not opened: this hall hosts no plug-ins",
              qPrintable(gameName ? gameName() : QString()));
        return false;
    }
    void closePlugin() override {}
    void tellPlugin(int, int, qint64) override {}
    void sendTableListToPlugin() override {}
    void sendFrame(const QByteArray&) override {}
};

}  // namespace velmora::hall
