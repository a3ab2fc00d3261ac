#pragma once
// The hall program around the start-up sequence: the platform, the windows the sequence and
// the session bootstrap ask for, and the wiring of the main window to the game tree and the
// room window. Everything the velmora program puts together is put together here.

#include <QPointer>

#include "hall/foundation/web/session.h"
#include "hall/shell/core/startup.h"
#include "hall/shell/ui/singleinstance.h"
#include "platform/registry/registrystore.h"

namespace velmora::hall {

class GameTree;
class TfrmMain;

class HallApp : public StartupHost, public SessionHost {
public:
    HallApp();
    ~HallApp() override;

    // StartupHost
    bool acquireSingleInstance() override;
    void activateRunningInstance() override;
    void releaseSingleInstance() override;
    QString programFolder() override;
    QString documentsFolder() override;
    platform::RegistryStore& registry() override { return m_registry; }
    bool getSession() override;
    void runLogin() override;
    void runMainWindow() override;
    bool askRelogin(const QString& text) override;
    bool restartProgram() override;
    void sendExitRequest(const QString& url) override;

    // SessionHost
    void showMessage(const QString& text) override;
    bool runNetSetting() override;
    void terminateApplication() override;

    // Gives a new main window its game tree and its room window (children of the main window,
    // so they live as long as it does). Returns the tree.
    static GameTree* WireMainWindow(TfrmMain& main);

private:
    platform::RegistryStore m_registry;
    SingleInstance m_instance;
    QPointer<TfrmMain> m_main;
};

}  // namespace velmora::hall
