#pragma once
// The Landlord plug-in's window: the plug-in window with the Landlord table widget as its game
// view, bound to the game view TQuellmark, with the table's sounds. Used when the hall runs with
// a desktop (a QApplication); headless hosts get QuellmarkForm.

#include <memory>

#include "plugin/framework/form/TFormPluginClient.h"

namespace velmora::lord {

class TQuellmark;
class LordTableView;
class LordTableBinding;
class LordSounds;
class PictureStore;
class QtSoundOutput;

class QuellmarkWindow : public plugin::TFormPluginClient {
public:
    QuellmarkWindow();
    ~QuellmarkWindow() override;

    TQuellmark* gameView() const { return m_game.get(); }
    LordTableView* table() const { return m_table; }
    QByteArray gameStateText() const override;

private:
    // The player's options from the ini file into the table and the sounds.
    void applyOptions();

    std::unique_ptr<TQuellmark> m_game;
    std::unique_ptr<PictureStore> m_pictures;
    std::unique_ptr<QtSoundOutput> m_output;
    std::unique_ptr<LordSounds> m_sounds;
    LordTableView* m_table = nullptr;  // owned by the window
    std::unique_ptr<LordTableBinding> m_binding;
};

// The form for this process: the window under a QApplication, else the headless form (bots,
// tests without a desktop, the test view).
std::unique_ptr<plugin::IPluginClientForm> CreateQuellmarkForm();

}  // namespace velmora::lord
