#pragma once
// TLovelyTextBtn: a lovely button with a caption drawn over its image.

#include "plugin/framework/controls/LovelyButton.h"

namespace velmora::plugin {

class TLovelyTextBtn : public TLovelyButton {
    Q_OBJECT
public:
    explicit TLovelyTextBtn(QWidget* parent = nullptr) : TLovelyButton(parent) {}

    void setCaption(const QString& caption);
    const QString& caption() const { return m_caption; }
    void setCaptionColor(const QColor& c) {
        m_colour = c;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_caption;
    QColor m_colour = Qt::white;
};

}  // namespace velmora::plugin
