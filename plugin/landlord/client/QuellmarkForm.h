#pragma once
// The Landlord plug-in's form until it has a window: the framework's headless form with the
// Landlord game view on its share. With VELMORA_PLUGIN_AUTOPLAY=1 in the environment at
// creation the view plays its own seat (headless players such as bots), each move after
// VELMORA_PLUGIN_THINK_MS milliseconds (0 to 60000, default 0: at once); with the framework's
// test view switched on (VELMORA_PLUGIN_TESTVIEW=1) that view serves instead. With
// VELMORA_TEST_MEDIA=1 a seated player sends the test picture to the table's video room (the
// demo's bots show moving pictures at their seats); otherwise a form without a window keeps
// out of video, so that bots cost no encoder.

#include <memory>

#include "plugin/framework/HeadlessPluginForm.h"

namespace velmora::lord {

class TQuellmark;
class HeadlessVideo;

class QuellmarkForm : public plugin::IPluginClientForm {
public:
    QuellmarkForm();
    ~QuellmarkForm() override;

    plugin::IPluginShare* share() override { return m_base.share(); }
    void setCaption(const QByteArray& captionGbk) override { m_base.setCaption(captionGbk); }
    void show() override { m_base.show(); }
    void bringToFront() override { m_base.bringToFront(); }
    std::uint64_t windowHandle() const override { return m_base.windowHandle(); }
    QByteArray gameStateText() const override;

    TQuellmark* gameView() const { return m_view.get(); }

private:
    plugin::HeadlessPluginForm m_base;
    std::unique_ptr<TQuellmark> m_view;
    std::unique_ptr<HeadlessVideo> m_video;
};

}  // namespace velmora::lord
