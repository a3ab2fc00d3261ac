/*
 * Builds the form's own share and, only when VELMORA_PLUGIN_TESTVIEW equals 1, attaches a
 * recording view built from the environment.
 */
#include "HeadlessPluginForm.h"

#include "plugin/framework/PluginShare50.h"
#include "plugin/framework/RecordingPluginClient.h"

namespace velmora::plugin {

HeadlessPluginForm::HeadlessPluginForm() : m_share(std::make_unique<TPluginShare50>()) {
    if (qEnvironmentVariable("VELMORA_PLUGIN_TESTVIEW") == QLatin1String("1")) {
        m_testView = RecordingPluginClient::fromEnvironment();
        m_share->setPluginClient(m_testView.get());
    }
}

HeadlessPluginForm::~HeadlessPluginForm() {
    // Detached before the members are destroyed, so the share never points at a freed view.
    m_share->setPluginClient(nullptr);
}

IPluginShare* HeadlessPluginForm::share() {
    return m_share.get();
}

TCustomPluginShare* HeadlessPluginForm::customShare() const {
    return m_share.get();
}

}  // namespace velmora::plugin
