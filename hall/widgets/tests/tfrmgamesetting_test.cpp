// The game settings dialog's input boxes take only their own characters, by every input path.
#include "hall/widgets/tfrmgamesetting.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <functional>

using namespace velmora::hall;

namespace {

QApplication& app() {
    static int argc = 1;
    static char name[] = "tfrmgamesetting_test";
    static char* argv[] = {name, nullptr};
    static auto* instance = new QApplication(argc, argv);
    return *instance;
}

// Key presses carrying the characters (QTest::keyClicks knows only ASCII keys).
void typeText(QLineEdit* edit, const QString& text) {
    for (const QChar c : text) {
        const int key = c.isLetterOrNumber() && c.unicode() < 128 ? c.toUpper().unicode() : 0;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &release);
    }
}

void pasteText(QLineEdit* edit, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    edit->paste();
}

void dropText(QLineEdit* edit, const QString& text) {
    QMimeData data;
    data.setText(text);
    const QPointF at(edit->width() - 2, edit->height() / 2);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &drop);
}

void commitText(QLineEdit* edit, const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(edit, &event);
}

struct InputPath {
    const char* name;
    std::function<void(QLineEdit*, const QString&)> enter;
};

const InputPath kPaths[] = {
    {"typed", typeText},
    {"pasted", pasteText},
    {"dropped", dropText},
    {"input method", commitText},
};

}  // namespace

TEST(GameSettingInput, TheTablePasswordStaysAsciiLettersAndDigits) {
    app();
    for (const InputPath& path : kPaths) {
        TfrmGameSetting dialog;
        dialog.show();
        dialog.edtPass->setFocus();
        path.enter(dialog.edtPass, QStringLiteral("ab12"));
        EXPECT_EQ(dialog.edtPass->text(), QStringLiteral("ab12")) << path.name;
        for (const QString& bad : {QStringLiteral("密码"), QStringLiteral(" "), QStringLiteral("é"),
                                   QStringLiteral("-_"), QStringLiteral("１２")}) {
            path.enter(dialog.edtPass, bad);
            EXPECT_EQ(dialog.edtPass->text(), QStringLiteral("ab12"))
                << path.name << " let in " << bad.toStdString();
        }
    }
}

TEST(GameSettingInput, TheFleeRateTakesOnlyDigits) {
    app();
    for (const InputPath& path : kPaths) {
        TfrmGameSetting dialog;
        dialog.show();
        dialog.edtLess->clear();
        dialog.edtLess->setFocus();
        path.enter(dialog.edtLess, QStringLiteral("a"));
        path.enter(dialog.edtLess, QStringLiteral("-"));
        path.enter(dialog.edtLess, QStringLiteral("٣"));  // a digit, but not 0 to 9
        EXPECT_EQ(dialog.edtLess->text(), QString()) << path.name;
        path.enter(dialog.edtLess, QStringLiteral("7"));
        EXPECT_EQ(dialog.edtLess->text(), QStringLiteral("7")) << path.name;
    }
}
