/*
 * Wraps RunTransfer for the hall's web calls. Each job takes its proxy, CA file and program
 * version from HallContext at the moment it is built. POST form data is tidied and converted to
 * GBK. A reply is decoded by the charset in its Content-Type, and as GBK otherwise. HttpRequest
 * repeats failed attempts up to a count, and DownloadFile streams the body straight into a file
 * through the job's sink.
 */
#include "hall/foundation/web/httprequest.h"

#include <QDebug>
#include <QFile>
#include <QStringList>

#include "hall/foundation/hallcontext.h"
#include "hall/foundation/web/curltransfer.h"
#include "platform/codepage/codepage.h"
#include "platform/shell/shellpaths.h"

namespace velmora::hall {
namespace {

// Read on every call, so changed network settings apply to the next attempt.
TransferJob baseJob(const QString& url, int timeoutMs) {
    const HallContext& context = HallContext::instance();
    TransferJob job;
    job.url = url;
    job.timeoutMs = timeoutMs;
    job.proxy = context.Net;
    job.trustedCaFile = context.TrustedCaFile;
    job.programVersion = context.ProgramVersion;
    return job;
}

}  // namespace

QByteArray PostBody(const QString& formData) {
    QStringList pieces;
    // Blank pieces are dropped and the rest trimmed; for example, " a=1 && b=2 " becomes
    // "a=1&b=2".
    for (const QString& piece : formData.split(QLatin1Char('&'))) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty()) pieces.append(trimmed);
    }
    // Values are not percent-encoded here; the joined text is only converted to GBK.
    return platform::toGbk(pieces.join(QLatin1Char('&')));
}

QString DecodeReply(const QByteArray& body, const QByteArray& contentType) {
    const QByteArray type = contentType.toLower();
    const qsizetype at = type.indexOf("charset=");
    if (at >= 0) {
        // Skips the eight characters of "charset=". Example: `text/html; charset="UTF-8"; x=y` is
        // lowered, cut at ';' and unquoted to utf-8.
        QByteArray charset = type.mid(at + 8).trimmed();
        const qsizetype end = charset.indexOf(';');
        if (end >= 0) charset.truncate(end);
        charset = charset.trimmed();
        // The size check keeps a lone quote from reaching mid with a negative length.
        if (charset.startsWith('"') && charset.endsWith('"') && charset.size() >= 2)
            charset = charset.mid(1, charset.size() - 2);
        if (charset == "utf-8" || charset == "utf8") return QString::fromUtf8(body);
        if (charset == "iso-8859-1" || charset == "latin1") return QString::fromLatin1(body);
    }
    // A missing or unlisted charset decodes as GBK.
    return platform::fromGbk(body);
}

void HttpRequest(const QString& url, const QString& method, const QString& formData, QString& reply,
                 int retries, int attempt, int timeoutMs) {
    // Iterative form of "on failure, call again with attempt + 1".
    for (int current = attempt;; ++current) {
        TransferJob job = baseJob(url, timeoutMs);
        // The method is compared in any letter case; anything but post is sent as GET.
        if (method.toLower() == QLatin1String("post")) {
            job.post = true;
            job.postBody = PostBody(formData);
        }
        const TransferResult result = RunTransfer(job);
        // Only 2xx counts as success, so a 404 is retried like a transport error.
        if (result.succeeded()) {
            reply = DecodeReply(result.body, result.contentType);
            return;
        }
        if (current >= retries) {
            qWarning().noquote() << "request failed:" << url << result.status << result.error;
            // After the last failure the reply is left empty.
            reply.clear();
            return;
        }
    }
}

QString HttpRequest(const QString& url, const QString& method, const QString& formData, int retries,
                    int timeoutMs) {
    QString reply;
    HttpRequest(url, method, formData, reply, retries, 0, timeoutMs);
    return reply;
}

bool DownloadFile(const QString& url, const QString& filePath) {
    platform::ForceFileDirs(filePath);
    QFile file(filePath);
    // Any earlier file is truncated before the transfer starts, even if the transfer later fails.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    TransferJob job = baseJob(url, kDefaultTimeoutMs);
    job.extraHeaders.append("Connection: close");
    bool writeFailed = false;
    // Runs on the worker thread; the file is not touched by the caller until the transfer ends.
    job.sink = [&file, &writeFailed](const char* data, size_t size) {
        // A short write returns false, which aborts the transfer; writeFailed is read only after
        // RunTransfer has returned.
        if (file.write(data, qint64(size)) != qint64(size)) {
            writeFailed = true;
            return false;
        }
        return true;
    };
    const TransferResult result = RunTransfer(job);
    // Closing before checking error() flushes buffered data so its write errors are recorded.
    file.close();
    // A failed download leaves whatever was written in the file.
    return result.succeeded() && !writeFailed && file.error() == QFileDevice::NoError;
}

}  // namespace velmora::hall
