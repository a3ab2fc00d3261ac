#include "QuellmarkForm.h"

#include "client/TQuellmark.h"
#include "plugin/framework/PluginShare50.h"

namespace velmora::lord {

QuellmarkForm::QuellmarkForm() {
    if (m_base.testView()) return;
    m_view =
        std::make_unique<TQuellmark>(std::make_unique<SeededRandom>(SeededRandom::fromEntropy()));
    m_view->setAutoPlay(qEnvironmentVariable("VELMORA_PLUGIN_AUTOPLAY") == QLatin1String("1"));
    m_base.share50()->setPluginClient(m_view.get());
}

QByteArray QuellmarkForm::gameStateText() const {
    return m_view ? m_view->replicatedStateText() : QByteArray();
}

QuellmarkForm::~QuellmarkForm() {
    if (m_view) m_base.share50()->setPluginClient(nullptr);
}

}  // namespace velmora::lord
