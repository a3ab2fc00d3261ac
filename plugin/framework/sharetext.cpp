/*
 * Converts the format to GBK piece by piece and splices the already-GBK arguments where each "%s"
 * stood; "a%sb" with one argument gives "a", that argument, then "b".
 */
#include "sharetext.h"

#include <QStringList>

#include "platform/codepage/codepage.h"

namespace velmora::plugin::text {

QByteArray fill(const QString& format, std::initializer_list<QByteArray> args) {
    const QStringList pieces = format.split(QStringLiteral("%s"));
    QByteArray out;
    auto arg = args.begin();
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        out += platform::toGbk(pieces[i]);
        // A split yields one more piece than separators, so nothing follows the last piece, and
        // arguments beyond the "%s" count are dropped.
        if (i + 1 < pieces.size() && arg != args.end()) out += *arg++;
    }
    return out;
}

}  // namespace velmora::plugin::text
