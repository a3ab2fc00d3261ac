// Shouts (paid messages to a room's hall), friend requests and member pictures.
//
// Shouts: speak.php (GET: the form; POST token, roomid, text: one shout), getspeak.php (GET
// roomid, gameid: the latest shouts of the room as HTML, Base64 of its GBK bytes, empty when
// there are none). Every room keeps its kShoutsKept newest shouts; a player shouts at most once
// per kShoutGapSeconds. Friend requests: friend.php (GET token, friendid: the request page;
// POST token, friendid, accept=1: both become friends, field 16 of the profiles). Pictures:
// picture.php?userid=N, a PNG drawn from the id.
#include <zlib.h>

#include <QDateTime>
#include <QSqlQuery>
#include <QVariant>

#include "server/web/webservice.h"

namespace velmora::server {
namespace {

// Each room keeps this many shouts; older ones are deleted right after every new shout is stored.
constexpr int kShoutsKept = 20;
// getspeak.php returns this many of the kept shouts, newest first.
constexpr int kShoutsShown = 5;
// Counted across all rooms: the gap runs from the player's latest shout in any room.
constexpr int kShoutGapSeconds = 10;
// The error text and the form's maxlength in speakPage spell out the same 60, so they change
// together with this.
constexpr int kMaxShoutChars = 60;

QString esc(const QString& text) {
    return text.toHtmlEscaped();
}

// Wraps a body in a complete UTF-8 page; only the title is escaped here, so callers escape
// whatever they put into the body.
QString page(const QString& title, const QString& body) {
    return QStringLiteral(
               "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>"
               "<style>body{font-family:sans-serif;font-size:13px;margin:8px;color:#223}"
               "h1{font-size:16px;color:#2a4d8f}</style></head>\n<body>\n%2\n</body></html>\n")
        .arg(title.toHtmlEscaped(), body);
}

// Four bytes, most significant first, as PNG lengths, sizes and CRCs need; 48 becomes 00 00 00 30.
QByteArray be32(quint32 v) {
    const char bytes[4] = {char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF),
                           char(v & 0xFF)};
    return QByteArray(bytes, 4);
}

// One PNG chunk: the data length, the four-letter type, the data, then the zlib CRC-32 of type and
// data together (the length is not covered).
void appendChunk(QByteArray& png, const char* type, const QByteArray& data) {
    png += be32(quint32(data.size()));
    const QByteArray body = QByteArray(type, 4) + data;
    png += body;
    png += be32(
        quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
}

// A 48 × 48 picture: a ring of a colour taken from the id on a light ground.
QByteArray memberPicture(qint64 id) {
    constexpr int kSize = 48;
    // The id times a fixed constant, kept to 32 bits, gives neighbouring ids different colours;
    // each channel takes 7 of its bits plus 64, so 64 to 191, never black nor white.
    const quint32 hash = quint32(id * 2654435761u);
    const char r = char(64 + (hash & 0x7F)), g = char(64 + ((hash >> 8) & 0x7F)),
               b = char(64 + ((hash >> 16) & 0x7F));
    QByteArray raw;
    for (int y = 0; y < kSize; ++y) {
        // Each scanline starts with filter byte 0 (no filter), then 3 bytes per pixel: 48 × (1 +
        // 144) = 6960 raw bytes.
        raw.append('\0');
        for (int x = 0; x < kSize; ++x) {
            const int dx = x - kSize / 2, dy = y - kSize / 2;
            const int d2 = dx * dx + dy * dy;
            // Squared distances avoid roots: a disc of radius 10 and a ring between radii 15 and
            // 21. At (30, 24), dx 6 gives 36, in the disc; at (36, 24), dx 12 gives 144, the
            // ground; at (41, 24), dx 17 gives 289, in the ring.
            const bool ink = d2 < 10 * 10 || (d2 > 15 * 15 && d2 < 21 * 21);
            raw.append(ink ? r : char(0xF2))
                .append(ink ? g : char(0xF2))
                .append(ink ? b : char(0xEA));
        }
    }
    // compress writes a zlib stream, the form IDAT data takes; packedSize goes in as the buffer's
    // room and comes back as the bytes used, hence the resize.
    uLongf packedSize = compressBound(uLong(raw.size()));
    QByteArray packed(int(packedSize), '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
             reinterpret_cast<const Bytef*>(raw.constData()), uLong(raw.size()));
    packed.resize(int(packedSize));
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    header += be32(kSize) + be32(kSize);
    // The three zero bytes after depth and colour type select deflate, the standard filter set and
    // no interlacing.
    header += QByteArray("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", {});
    return png;
}

}  // namespace

// GET and POST both need a session logged in as a player (user id not 0) and a roomid of 1 to 2^31
// − 1. A POST stores the shout and shows the form again with a notice; a refused POST returns an
// error instead of the form.
WebReply WebService::speakPage(const WebRequest& request) {
    const QString token = request.text("token");
    const auto session = m_sessions->find(token);
    if (!session || session->userId == 0) return WebReply::error(403, "Error");
    const auto room = ParseDecimal(request.field("roomid").value_or(QByteArray()), 1, 2147483647);
    if (!room) return WebReply::error(400, "roomid is required");
    QString notice;
    if (request.method == "POST") {
        // Trimmed before counting, so surrounding spaces neither count toward the 60 nor make a
        // blank shout; size() counts UTF-16 units.
        const QString text = request.text("text").trimmed();
        if (text.isEmpty() || text.size() > kMaxShoutChars)
            return WebReply::error(400, "a shout is 1 to 60 characters");
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        QSqlQuery last(m_database->db());
        last.prepare(QStringLiteral("SELECT MAX(at) FROM shouts WHERE user_id = ?"));
        last.addBindValue(QVariant::fromValue(session->userId));
        // When the lookup fails or the player has never shouted, no gap applies. Example: last
        // shout at 1000, now 1007: 7 < 10, refused with 429.
        if (last.exec() && last.next() && !last.value(0).isNull() &&
            now - last.value(0).toLongLong() < kShoutGapSeconds)
            return WebReply::error(429, "one shout every 10 seconds");
        QSqlQuery add(m_database->db());
        add.prepare(
            QStringLiteral("INSERT INTO shouts (room_id, user_id, text, at) VALUES (?, ?, ?, ?)"));
        for (const QVariant& v : {QVariant::fromValue(*room), QVariant::fromValue(session->userId),
                                  QVariant(text), QVariant::fromValue(now)})
            add.addBindValue(v);
        if (!add.exec()) return WebReply::error(500, "cannot store the shout");
        QSqlQuery trim(m_database->db());
        // Keeps the kShoutsKept highest ids of this room and deletes the rest, treating a higher
        // id as newer; other rooms are untouched.
        trim.prepare(
            QStringLiteral("DELETE FROM shouts WHERE room_id = ? AND id NOT IN "
                           "(SELECT id FROM shouts WHERE room_id = ? ORDER BY id DESC LIMIT ?)"));
        for (const QVariant& v :
             {QVariant::fromValue(*room), QVariant::fromValue(*room), QVariant(kShoutsKept)})
            trim.addBindValue(v);
        trim.exec();
        notice = QStringLiteral("<p>喊话成功。</p>\n");
    }
    // The token goes back escaped into a hidden field so the next POST carries the same session;
    // the room is a number and needs no escaping.
    const QString form = QStringLiteral(
                             "<form method=\"post\" action=\"speak.php\">"
                             "<input type=\"hidden\" name=\"token\" value=\"%1\">"
                             "<input type=\"hidden\" name=\"roomid\" value=\"%2\">"
                             "<p><input name=\"text\" maxlength=\"60\" size=\"40\"></p>"
                             "<p><button type=\"submit\">喊话</button></p></form>")
                             .arg(esc(token))
                             .arg(*room);
    return WebReply::html(
        page(QStringLiteral("喊话"), QStringLiteral("<h1>喊话</h1>\n") + notice + form));
}

// Needs no session. gameid is not read; roomid alone picks the shouts.
WebReply WebService::getSpeak(const WebRequest& request) {
    const auto room = ParseDecimal(request.field("roomid").value_or(QByteArray()), 1, 2147483647);
    if (!room) return WebReply::error(400, "roomid is required");
    QSqlQuery q(m_database->db());
    // The LEFT JOIN keeps shouts of a user no longer in users; their name comes out empty.
    q.prepare(QStringLiteral(
        "SELECT s.user_id, u.username, s.text FROM shouts s LEFT JOIN users u ON u.id = s.user_id "
        "WHERE s.room_id = ? ORDER BY s.id DESC LIMIT ?"));
    q.addBindValue(QVariant::fromValue(*room));
    q.addBindValue(kShoutsShown);
    QString html;
    if (q.exec()) {
        while (q.next())
            html += QStringLiteral("<div><a href=\"#%1\"><b>%2</b></a>：%3</div>")
                        .arg(q.value(0).toLongLong())
                        .arg(esc(q.value(1).toString()), esc(q.value(2).toString()));
    }
    // No rows, or a failed query, give an empty body.
    return WebReply::text(html.isEmpty() ? QByteArray() : EncodeBase64Gbk(html));
}

// Needs a session logged in as a player; friendid must name another existing user, so asking for
// oneself gets the same 404 as an unknown id. A GET, or a POST without accept=1, only shows the
// request page.
WebReply WebService::friendPage(const WebRequest& request) {
    const QString token = request.text("token");
    const auto session = m_sessions->find(token);
    if (!session || session->userId == 0) return WebReply::error(403, "Error");
    const auto friendId =
        ParseDecimal(request.field("friendid").value_or(QByteArray()), 1, 999'999'999'999LL);
    const std::optional<UserRecord> other = friendId ? m_users->findById(*friendId) : std::nullopt;
    if (!other || other->id == session->userId) return WebReply::error(404, "no such user");
    if (request.method == "POST" && request.text("accept") == QLatin1String("1")) {
        // One row per direction, so areFriends finds the pair from either side; a failure on
        // either row ends with 500.
        for (const auto& [a, b] :
             {std::pair{session->userId, other->id}, std::pair{other->id, session->userId}}) {
            QSqlQuery q(m_database->db());
            q.prepare(
                sql::insertIgnore(QStringLiteral("friends"), QStringLiteral("user_id, friend_id")));
            q.addBindValue(QVariant::fromValue(a));
            q.addBindValue(QVariant::fromValue(b));
            if (!q.exec()) return WebReply::error(500, "cannot store the friendship");
        }
        return WebReply::html(
            page(QStringLiteral("好友"),
                 QStringLiteral("<p>%1 已是您的好友。</p>").arg(esc(other->username))));
    }
    return WebReply::html(
        page(QStringLiteral("好友请求"),
             QStringLiteral("<h1>好友请求</h1>\n<p>%1(%2) 请求加您为好友。</p>\n"
                            "<form method=\"post\" action=\"friend.php\">"
                            "<input type=\"hidden\" name=\"token\" value=\"%3\">"
                            "<input type=\"hidden\" name=\"friendid\" value=\"%2\">"
                            "<input type=\"hidden\" name=\"accept\" value=\"1\">"
                            "<button type=\"submit\">同意</button></form>")
                 .arg(esc(other->username))
                 .arg(other->id)
                 .arg(esc(token))));
}

// Looks only at the row from userId to friendId; friendPage writes both directions.
bool WebService::areFriends(qint64 userId, qint64 friendId) const {
    QSqlQuery q(m_database->db());
    q.prepare(QStringLiteral("SELECT 1 FROM friends WHERE user_id = ? AND friend_id = ?"));
    q.addBindValue(QVariant::fromValue(userId));
    q.addBindValue(QVariant::fromValue(friendId));
    return q.exec() && q.next();
}

// Only existing users get a picture; it depends on the id alone, so every call for the same id
// gives the same bytes.
WebReply WebService::memberPicturePage(const WebRequest& request) {
    const auto id =
        ParseDecimal(request.field("userid").value_or(QByteArray()), 1, 999'999'999'999LL);
    if (!id || !m_users->findById(*id)) return WebReply::error(404, "no such user");
    WebReply reply;
    reply.mime = "image/png";
    reply.body = memberPicture(*id);
    return reply;
}

}  // namespace velmora::server
