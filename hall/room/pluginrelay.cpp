// The relay of the plug-in host: frames the plug-in sends up (onPrepOrder) become room
// requests; game data, table chat and system messages from the room server become frames.
#include <cstring>

#include "contract/PluginFrames.h"
#include "hall/foundation/debuglog.h"
#include "hall/room/pluginhost.h"
#include "platform/codepage/codepage.h"
#include "protocol/publicfunc.h"

namespace velmora::hall {

using namespace velmora::protocol;
namespace kind = contract::FrameKind;
namespace sub = contract::SubCode;

namespace {

// The longest game frame sent up whole: its hexadecimal text is cut to 1200 digits.
constexpr int kMaxGameDataFrame = GamePluginHost::kMaxGameDataHex / 2;

}  // namespace

// Handles every frame the plug-in sends up. The first byte picks the kind, and each known kind
// becomes a room request, a list refresh, an echo to the plug-in or a deferred dialog; other kinds
// are ignored. An empty frame or a missing core returns before the sent hook or the log sees
// anything.
void GamePluginHost::onPrepOrder(const QByteArray& frame) {
    if (frame.isEmpty() || !m_core) return;
    // The sent hook sees every non-empty frame before dispatch, including kinds the switch
    // ignores.
    if (m_options.sent) m_options.sent(frame);
    const int frameKind = quint8(frame[0]);
    // The setting is read once, so the closing log line appears exactly when the opening one did.
    const bool logging = context().DebugLogOn;
    if (logging)
        log(QStringLiteral("收到游戏命令:消息=") + QString::number(frameKind) +
                QStringLiteral(" 内容=") + HexEncodeBytes(frame),
            int(DebugLog::Incoming));
    // This turns false only when a handler throws. The exception is logged and swallowed here, so
    // a bad frame never propagates back to the plug-in's caller.
    bool handled = true;
    try {
        switch (frameKind) {
            case kind::kTable:
                handleTableFrame(frame);
                break;
            case kind::kRefreshUsers:
                // The plug-in asks for the list: it is sent again even if the count is the same.
                m_view->refreshMemberList();
                m_tableList.reset();
                sendTableListToPlugin();
                break;
            case kind::kScores:
                handleScoreReport(frame);
                break;
            case kind::kMatchRequest:
                // buildMatchHostEcho gives nothing when the frame's length does not fit. Otherwise
                // the echo goes back to the plug-in through PrepCommand, the same path the
                // server's table chat takes, not to the room server.
                if (const auto echo = contract::buildMatchHostEcho(frame))
                    PrepCommand(*echo);
                else
                    qWarning("plug-in frame 18 of %d bytes dropped: its length does not fit",
                             int(frame.size()));
                break;
            case kind::kOpenAddress:
                handleOpenAddress(frame);
                break;
            case kind::kShoutDialog:
                // A modal dialog runs its own event loop: it opens after this frame.
                post([](GamePluginHost& h) { h.showShoutDialog(); });
                break;
            default:
                break;
        }
    } catch (const std::exception& e) {
        handled = false;
        qWarning("plug-in frame of kind %d failed: %s", frameKind, e.what());
    }
    // The closing line says whether the frame completed or threw.
    if (logging)
        log((handled ? QStringLiteral("完成游戏命令:消息=")
                     : QStringLiteral("异常游戏命令:消息=")) +
                QString::number(frameKind),
            int(DebugLog::Incoming));
}

// Byte 9 of a table frame is its sub-code. The length check runs before frame[9] is read.
void GamePluginHost::handleTableFrame(const QByteArray& frame) {
    if (frame.size() < contract::kTableHeader) {
        qWarning("plug-in table frame of %d bytes dropped: it has no sub-code", int(frame.size()));
        return;
    }
    switch (quint8(frame[9])) {
        case sub::kReady:
            m_core->SendData(buildReady());
            break;
        case sub::kGameOver:
            // The client marks the game as over as soon as the plug-in reports it, before the
            // request is sent.
            m_core->bGameStarted = false;
            m_core->SendData(buildGameOver());
            break;
        case sub::kChatText: {
            // The text is taken from the bytes after the header; empty text sends no request at
            // all.
            const QByteArray text = contract::tableText(frame.mid(contract::kTableHeader));
            if (text.isEmpty()) {
                qInfo("plug-in table chat without text dropped");
                break;
            }
            // The plug-in's text is GBK bytes and is converted before the request is built.
            m_core->SendData(buildTableChat(platform::fromGbk(text)));
            break;
        }
        case sub::kHostSync:  // the game host's backup of the table state
            // The whole frame, header included, goes up as the backup.
            m_core->SendData(buildKeepGameData(frame));
            break;
        case sub::kHostAnnounce:  // the backup asked back
            m_core->SendData(buildAskGameData());
            break;
        default:
            // Frames beyond 600 bytes lose their tail (1200 hexadecimal digits at most).
            m_core->SendData(buildGameData(frame.left(kMaxGameDataFrame)));
            break;
    }
}

// The report's text stops at its first NUL byte and gets the player's own id in front. For
// example, with own id 7, "a=1&b=2&\0xx" becomes "masterid=7&a=1&b=2".
void GamePluginHost::handleScoreReport(const QByteArray& frame) {
    const auto report = contract::readScoreReport(frame);
    if (!report) {
        qWarning("plug-in score report of %d bytes dropped: no text", int(frame.size()));
        return;
    }
    const qsizetype zero = report->indexOf('\0');
    const QByteArray text = zero < 0 ? *report : report->left(zero);
    QString list = QStringLiteral("masterid=") + QString::number(ownId()) + QLatin1Char('&') +
                   platform::fromGbk(text);
    // Only one trailing '&' is removed. An empty report text gives "masterid=7&", which becomes
    // "masterid=7".
    if (list.endsWith(QLatin1Char('&'))) list.chop(1);
    m_core->SendData(buildScores(list));
}

void GamePluginHost::handleOpenAddress(const QByteArray& frame) {
    const auto address = contract::readOpenAddress(frame);
    if (!address) {
        qWarning("plug-in frame 21 without an address dropped");
        return;
    }
    // The address is converted now and captured by value, so the deferred call does not depend on
    // the frame.
    const QString text = platform::fromGbk(*address);
    // A dialog runs its own event loop: it opens after this frame.
    post([text](GamePluginHost& h) { h.openAddress(text); });
}

void GamePluginHost::openAddress(const QString& address) {
    const QString face = context().url(QStringLiteral("userfaceurl"));
    if (!face.isEmpty() && address.startsWith(face)) return;
    static const QString kDialog = QStringLiteral("dialog://");
    // The scheme is matched in any letter case, but the target keeps the original letters.
    if (!address.toLower().startsWith(kDialog)) {
        m_window->openHomePage(address);
        return;
    }
    const QString rest = address.mid(kDialog.size());
    int width = 400;
    int height = 300;
    QString target = rest;
    const qsizetype at = rest.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        const QString size = rest.left(at);
        target = rest.mid(at + 1);
        const qsizetype bar = size.indexOf(QLatin1Char('_'));
        if (bar < 0) {
            qWarning("plug-in dialog address without a size \"W_H\" ignored: %s",
                     qPrintable(address.left(100)));
            return;
        }
        bool ok = false;
        const int w = size.left(bar).toInt(&ok);
        width = ok ? w : 400;
        const int h = size.mid(bar + 1).toInt(&ok);
        height = ok ? h : 300;
    }
    // The room id and a weak handle are taken before the modal dialog, whose event loop can close
    // the room or destroy this host. Afterwards the work stops if the host is gone, the room
    // changed, or there was no room (id 0).
    const qint32 roomId = m_core->thisroom().id;
    std::weak_ptr<GamePluginHost*> alive = m_alive;
    m_window->showWebDialog(QString(), target, width, height);
    if (alive.expired() || m_core->thisroom().id != roomId || roomId == 0) return;
    m_window->refreshOwnProfile();
    if (alive.expired() || m_core->thisroom().id != roomId) return;
    // If the refreshed gold is still below the room's minimum, the player is told, then the
    // plug-in is deleted, then the room is closed.
    if (m_core->members().self().User.Gold >= m_core->thisroom().roomgold) return;
    m_view->showMessage(QStringLiteral("您的游戏币不足，不能进行游戏，请您转账或是充值后游戏！"));
    DeletePluginClient();
    m_core->closeRoom();
}

void GamePluginHost::showShoutDialog() {
    // This runs deferred, so the core and room are checked again: the room may have closed since
    // the frame came.
    if (!m_core || m_core->thisroom().id == 0) return;
    const HallContext& c = context();
    m_window->showWebDialog(QStringLiteral("喊话"),
                            c.url(QStringLiteral("speakurl")) + QStringLiteral("?token=") +
                                c.Token + QStringLiteral("&roomid=") +
                                QString::number(m_core->thisroom().id),
                            400, 300);
}

// --- from the room server

void GamePluginHost::deliverServerFrame(const QByteArray& frame, const char* what) {
    // A frame that fits is copied into a zeroed buffer of kDeliveryBuffer bytes, and its real
    // length is passed along. A 20-byte frame gives 20 frame bytes followed by zeros.
    if (frame.isEmpty()) {
        qWarning("room: %s without a frame dropped", what);
        return;
    }
    // The delivery buffer holds 513 bytes: a longer frame would arrive cut, and a cut game
    // message would be applied wrongly by the plug-in. It is dropped whole instead.
    if (frame.size() > kDeliveryBuffer) {
        qWarning("room: %s of %d bytes dropped: longer than the %d-byte delivery buffer", what,
                 int(frame.size()), kDeliveryBuffer);
        return;
    }
    // The size checks and their warnings run even without a plug-in; only delivery needs one.
    if (!m_plugin) return;
    QByteArray buffer(kDeliveryBuffer, '\0');
    std::memcpy(buffer.data(), frame.constData(), size_t(frame.size()));
    deliver(buffer, int(frame.size()));
}

// Replies are delivered only when they succeeded and the plug-in is open. Broadcasts (reply false)
// skip those checks and rely on deliverServerFrame's plug-in check. The "msg" field is hexadecimal
// text decoded back to bytes.
void GamePluginHost::onGameData(const STRU_DATA& p, bool reply) {
    if (reply && (!replySucceeded(p) || !pluginOpen())) return;
    deliverServerFrame(HexDecodeText(BodyValue(p.data, QStringLiteral("msg"))), "game data");
}

void GamePluginHost::onKeptGameData(const STRU_DATA& p) {
    if (!replySucceeded(p) || !pluginOpen()) return;
    deliverServerFrame(HexDecodeText(BodyValue(p.data, QStringLiteral("msg"))), "kept game data");
}

void GamePluginHost::onTableChat(const STRU_DATA& p) {
    if (!m_plugin) return;
    const QString text = UrlDecodeText(BodyValue(p.data, QStringLiteral("msg")));
    PrepCommand(contract::buildTableChat(BodyInt(p.data, QStringLiteral("playerid")), text));
}

void GamePluginHost::onSystemMessage(const STRU_DATA& p) {
    if (!m_plugin) return;
    const QString text = UrlDecodeText(BodyValue(p.data, QStringLiteral("msg")));
    // When "playerid" is missing or 0, "senderid" is used.
    qint64 id = BodyInt(p.data, QStringLiteral("playerid"));
    if (id == 0) id = BodyInt(p.data, QStringLiteral("senderid"));
    // The builder takes GBK bytes and gives nothing for a message without text.
    const auto frame = contract::buildBroadcast40(platform::toGbk(text), id);
    if (!frame) {
        qWarning("room: system message without text not handed to the plug-in");
        return;
    }
    PrepCommand(*frame);
}

}  // namespace velmora::hall
