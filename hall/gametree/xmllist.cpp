/*
 * Parses a list reply: each child of the root becomes an entry with its element name, its own
 * text, and its child elements as a key-to-value map, all passed through Base64DecodeText. A parse
 * error anywhere in the document makes the whole result nullopt.
 */
#include "hall/gametree/xmllist.h"

#include <QXmlStreamReader>

#include "protocol/publicfunc.h"

namespace velmora::hall {

using namespace velmora::protocol;

qint32 XmlListEntry::integer(const QString& key) const {
    bool ok = false;
    const qint32 v = value(key).trimmed().toInt(&ok);
    // A missing key or a non-number gives 0; spaces are trimmed, so " 7 " gives 7.
    return ok ? v : 0;
}

std::optional<std::vector<XmlListEntry>> ParseXmlList(const QString& xml) {
    if (xml.trimmed().isEmpty()) return std::nullopt;
    QXmlStreamReader reader(xml);
    // Steps into the root element; a document without one gives nullopt.
    if (!reader.readNextStartElement()) return std::nullopt;
    std::vector<XmlListEntry> entries;
    while (reader.readNextStartElement()) {
        XmlListEntry entry;
        entry.name = reader.name().toString();
        QString ownText;
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isCharacters()) {
                ownText += reader.text();
            } else if (reader.isStartElement()) {
                const QString key = reader.name().toString();
                const QString value =
                    reader.readElementText(QXmlStreamReader::IncludeChildElements);
                // The first occurrence of a key wins over any later one.
                if (!entry.values.contains(key)) entry.values.insert(key, Base64DecodeText(value));
            } else if (reader.isEndElement()) {
                // readElementText has already consumed each field's end tag, so this is the
                // entry's own end.
                break;
            }
        }
        entry.text = Base64DecodeText(ownText.trimmed());
        entries.push_back(std::move(entry));
    }
    // Read to the end so that a fault anywhere in the document is seen.
    while (!reader.atEnd()) reader.readNext();
    if (reader.hasError()) return std::nullopt;
    return entries;
}

}  // namespace velmora::hall
