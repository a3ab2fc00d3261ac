#pragma once
// A plug-in form without a window: owns one TPluginShare50, keeps caption and visibility. It
// stands in for the plug-in window until that exists, and serves hosts that run the plug-in
// headless. With VELMORA_PLUGIN_TESTVIEW=1 in the environment at creation its share gets a
// RecordingPluginClient as game view (a test-only view, see docs/plugin-share.md).

#include <memory>

#include "plugin/framework/pluginshare.h"

namespace velmora::plugin {

class TCustomPluginShare;
class TPluginShare50;
class RecordingPluginClient;

class HeadlessPluginForm : public IPluginClientForm {
public:
    HeadlessPluginForm();
    ~HeadlessPluginForm() override;

    IPluginShare* share() override;
    void setCaption(const QByteArray& captionGbk) override { m_caption = captionGbk; }
    void show() override { m_visible = true; }
    void bringToFront() override {
        m_visible = true;
        ++m_raised;
    }
    std::uint64_t windowHandle() const override { return 0; }

    const QByteArray& caption() const { return m_caption; }
    bool visible() const { return m_visible; }
    int raised() const { return m_raised; }
    TCustomPluginShare* customShare() const;
    TPluginShare50* share50() const { return m_share.get(); }
    // The test view, when the environment asked for it.
    RecordingPluginClient* testView() const { return m_testView.get(); }

private:
    std::unique_ptr<TPluginShare50> m_share;
    std::unique_ptr<RecordingPluginClient> m_testView;
    QByteArray m_caption;
    bool m_visible = false;
    int m_raised = 0;
};

}  // namespace velmora::plugin
