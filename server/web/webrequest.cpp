/*
 * Helpers behind WebRequest and WebReply: field lookup, reply constructors, and parsers for form
 * text, decimal numbers and peer addresses.
 */
#include "server/web/webrequest.h"

#include "platform/codepage/codepage.h"

namespace velmora::server {

std::optional<QByteArray> WebRequest::field(const QString& name) const {
    // The form body is looked up first, so a POST field hides a query field of the same name.
    auto it = form.constFind(name);
    if (it != form.cend()) return *it;
    it = query.constFind(name);
    if (it != query.cend()) return *it;
    return std::nullopt;
}

QString WebRequest::text(const QString& name) const {
    return QString::fromUtf8(field(name).value_or(QByteArray()));
}

WebReply WebReply::text(const QByteArray& body, int status) {
    return WebReply{status, "text/plain; charset=utf-8", body};
}

WebReply WebReply::html(const QString& page) {
    return WebReply{200, "text/html; charset=utf-8", page.toUtf8()};
}

WebReply WebReply::xml(const QByteArray& document) {
    return WebReply{200, "text/xml; charset=utf-8", document};
}

WebReply WebReply::error(int status, const QByteArray& reason) {
    return WebReply{status, "text/plain; charset=utf-8", reason + "\n"};
}

WebReply WebReply::busy() {
    return error(503, "too many password checks waiting: try again");
}

QHash<QString, QByteArray> ParseForm(const QByteArray& text) {
    QHash<QString, QByteArray> fields;
    for (const QByteArray& piece : text.split('&')) {
        // Example: "a=1&A=2&&b" gives a = "1" (the first piece of a name wins) and b = empty; the
        // empty piece is skipped.
        if (piece.isEmpty()) continue;
        const qsizetype eq = piece.indexOf('=');
        const QByteArray name = eq < 0 ? piece : piece.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : piece.mid(eq + 1);
        const QString key =
            QString::fromUtf8(QByteArray::fromPercentEncoding(name)).trimmed().toLower();
        if (!key.isEmpty() && !fields.contains(key))
            fields.insert(key, QByteArray::fromPercentEncoding(value));
    }
    return fields;
}

QByteArray EncodeBase64Gbk(const QString& value) {
    return platform::toGbk(value).toBase64();
}

QString AddressText(const QHostAddress& address) {
    if (address.isNull()) return QString();
    bool mapped = false;
    // The flag is set both for plain IPv4 and for IPv4-mapped IPv6 addresses, and both print in
    // dotted IPv4 form; other IPv6 addresses print as they are.
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped) return QHostAddress(v4).toString();
    return address.toString();
}

std::optional<qint64> ParseDecimal(const QByteArray& value, qint64 min, qint64 max) {
    const QByteArray trimmed = value.trimmed();
    // 19 characters fit any qint64. A longer value is refused, and so is a 19-digit one above the
    // maximum, because toLongLong then fails.
    if (trimmed.isEmpty() || trimmed.size() > 19) return std::nullopt;
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const char c = trimmed[i];
        // Only digits and a leading minus are accepted, so "+5", "1e3" and a lone "-" fail;
        // leading zeros pass, so "030" is 30.
        if (!(c >= '0' && c <= '9') && !(i == 0 && c == '-' && trimmed.size() > 1))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 number = trimmed.toLongLong(&ok);
    if (!ok || number < min || number > max) return std::nullopt;
    return number;
}

}  // namespace velmora::server
