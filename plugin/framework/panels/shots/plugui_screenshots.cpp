// Draws the plug-in window's right column (member list and table chat) with sample members and
// lines, offscreen, and writes PNG pictures for the documentation.
//   QT_QPA_PLATFORM=offscreen plugui_screenshots <folder>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <cstdio>
#include <cstring>

#include "contract/PluginPublic50.h"
#include "platform/codepage/codepage.h"
#include "plugin/framework/panels/PluginChat50.h"
#include "plugin/framework/panels/PluginDialog50.h"
#include "plugin/framework/panels/PluginUser50.h"

using namespace velmora::plugin;
using velmora::contract::STRU_PLUGIN_USERINFO;

namespace {
// Builds one sample member. copyGbkZ fills the fixed-size NickName array from the QString, bounded
// by sizeof. Every sample gets 300 game coins.
STRU_PLUGIN_USERINFO member(qint64 id, const QString& name, int seat, bool player, qint64 score,
                            qint64 gold) {
    // Value-initialising with {} zeroes every field, so any field not set below reads as zero.
    STRU_PLUGIN_USERINFO m{};
    m.UserId = id;
    velmora::platform::copyGbkZ(name, m.NickName, sizeof m.NickName);
    m.SeatIndex = quint8(seat);
    m.IsPlayer = player ? 1 : 0;
    m.Score = score;
    m.Gold = gold;
    m.GameCoins = 300;
    return m;
}

// The right column as the window lays it out: member list at (2, 0) 227 × 102 and the chat
// below it, width 233.
QWidget* column(int chatHeight, bool hideInfo) {
    // The selector QWidget#column matches only a widget whose object name is "column". Only the
    // box gets the blue background; the panels inside it keep their own.
    auto* box = new QWidget;
    box->setStyleSheet(QStringLiteral("QWidget#column { background: #00B8F8; }"));
    box->setObjectName(QStringLiteral("column"));
    // The height is 104 for the member list (102 plus a 2-pixel gap), plus the chat height, plus
    // 3. With chatHeight 330 that is 437.
    box->resize(233, 104 + chatHeight + 3);
    auto* users = new TPluginUser50(box);
    users->setGeometry(2, 0, 227, 102);
    UserPanelHooks hooks;
    // Score 1000 or more reads 高手: 小明 (1280) and 老李 (2310). 阿芳 (860) and 看客 (40) read 新手.
    hooks.levelName = [](const STRU_PLUGIN_USERINFO& m) {
        return m.Score >= 1000 ? QStringLiteral("高手") : QStringLiteral("新手");
    };
    users->setHooks(hooks);
    // The own id is set before the list arrives, so 10001 becomes the first row. 看客 is an onlooker
    // at seat 1, so its watched-player column shows 阿芳.
    users->setOwn(10001, 0, true);
    users->setWindowColumns();
    users->onUserList({member(10001, QStringLiteral("小明"), 0, true, 1280, 560),
                       member(10002, QStringLiteral("阿芳"), 1, true, 860, 1200),
                       member(10003, QStringLiteral("老李"), 2, true, 2310, 90),
                       member(10004, QStringLiteral("看客"), 1, false, 40, 10)});
    // Hiding is applied after the rows exist. The second picture shows every member but 小明 masked
    // with "****".
    users->setHideUserInfo(hideInfo);

    auto* chat = new TPluginChat50(box);
    chat->setGeometry(0, 104, 233, chatHeight);
    ChatPanelHooks ch;
    // Names 10002 as 阿芳 and any other id as 老李. Only 10009 would carry the admin flag, and no
    // sample line uses it.
    ch.sender = [](std::int64_t id) {
        return ChatSenderInfo{id == 10002 ? QStringLiteral("阿芳") : QStringLiteral("老李"),
                              id == 10009};
    };
    chat->setHooks(ch);
    chat->setViewColor(QColor(0x87, 0xBA, 0xE3));
    // For member lines the second argument is the member id. The small values 1, 6 and 8 choose a
    // kind of line, as the chat tests use them.
    chat->addLine(QStringLiteral("1@斗地主游戏版本为:1.3.64"), 1);
    chat->addLine(QStringLiteral("大家好 /T00"), 10002);
    chat->addLine(QStringLiteral("快点出牌吧 /T13/T13"), 10003);
    chat->addLine(QStringLiteral("\x07阿芳向大家挥手(阿芳)"), 10002);
    chat->addLine(QStringLiteral("本局积分:\r小明    : +40\r阿芳    : -20\r老李    : -20"), 6);
    chat->addLine(QStringLiteral("3秒内不能发重复消息!"), 8);
    chat->showBroadcast(QStringLiteral("<b>周末积分翻倍</b><br />详情见活动页"));
    chat->input()->lineEdit()->setText(QStringLiteral("好牌！/T79"));
    return box;
}

// Pending events are processed after show so the widget is laid out and polished before grab
// renders it into a pixmap. A failed save is reported but does not stop the run.
bool save(QWidget* w, const QString& path) {
    w->show();
    QApplication::processEvents();
    const bool ok = w->grab().save(path);
    if (!ok) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return ok;
}
}  // namespace

// Exits with 2 when no folder is given, with 1 if any picture could not be written, and with 0
// otherwise.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: plugui_screenshots <folder>\n");
        return 2;
    }
    // A fixed 12-pixel font with CJK glyphs makes the pictures independent of the machine's
    // default font.
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(12);
    QApplication::setFont(font);
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    bool ok = save(column(330, false), dir + QStringLiteral("/plugin-column-normal.png"));
    // save is called before "&& ok", so each later picture is still written after an earlier
    // failure.
    ok = save(column(200, true), dir + QStringLiteral("/plugin-column-small-hidden.png")) && ok;

    // A stack widget with its own background hosts the dialog. The dialog is its child and is
    // destroyed with it.
    QWidget host;
    host.resize(360, 200);
    host.setObjectName(QStringLiteral("host"));
    host.setStyleSheet(QStringLiteral("QWidget#host { background: #2F6F3F; }"));
    auto* dialog = new TPluginDialog50(&host);
    DialogRequest r;
    r.title = QStringLiteral("请选择驱逐的原因");
    r.mode = DialogMode::Choice;
    r.options = {QStringLiteral("防碍游戏的进行"), QStringLiteral("说话不文明"),
                 QStringLiteral("恶意中伤他人"), QStringLiteral("有明显作弊嫌疑")};
    r.lifeCount = 30;
    host.show();
    dialog->open(r);
    ok = save(&host, dir + QStringLiteral("/plugin-dialog-choice.png")) && ok;
    return ok ? 0 : 1;
}
