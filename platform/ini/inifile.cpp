/*
 * Reads and edits Windows-style profile (INI) text files by loading every line, finding a section
 * with sectionRange, and then either scanning its "key=value" lines or changing the line list and
 * saving it whole. Each public call reads the file afresh through readLines, so nothing is kept
 * between calls except the path and the encoding. Section and key names match without regard to
 * case, and only the first section of a given name is ever seen. Changes replace the file through
 * QSaveFile and keep comments, blank lines and other sections as they were.
 */
#include "platform/ini/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <optional>

#include "platform/codepage/codepage.h"

namespace velmora::platform {
namespace {

// Compared with the file size before reading, so readLines returns no lines for anything above 4
// MiB and every reader then gets its fallback.
constexpr qsizetype kMaxIniBytes = 4 * 1024 * 1024;  // larger files are treated as unreadable

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The section name of a "[name]" line, or nothing.
std::optional<QString> sectionOf(const QString& line) {
    // Leading blanks are trimmed, so "  [A]" is a header. Text after the first "]" is ignored, so
    // "[A] x" gives "A". A "[A" with no "]" is not a header.
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('['))) return std::nullopt;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0) return std::nullopt;
    // The name itself is trimmed as well, so "[ Game ]" gives "Game", while "[]" gives an empty
    // name.
    return t.mid(1, close - 1).trimmed();
}

struct Entry {
    QString key;
    QString value;
};

// The key and value of a "key=value" line; comments and lines without "=" give nothing.
std::optional<Entry> entryOf(const QString& line) {
    const QString t = line.trimmed();
    // Lines that start with ";" or "#" after trimming are comments.
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
        return std::nullopt;
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    // An eq of 0 means a line like "=x" with no key, which is skipped just like a line with no "="
    // at all.
    if (eq <= 0) return std::nullopt;
    QString value = t.mid(eq + 1).trimmed();
    // One pair of matching outer quotes is stripped after trimming, so name=" quoted " keeps the
    // spaces inside the quotes. A lone quote character is left as it is, because the size must be
    // at least 2.
    if (value.size() >= 2 &&
        ((value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'))) ||
         (value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\''))))) {
        value = value.mid(1, value.size() - 2);
    }
    return Entry{t.left(eq).trimmed(), value};
}

// Index range [begin, end) of the lines that belong to the first section called `section`
// (begin is the line after the header); begin is -1 when there is no such section.
std::pair<qsizetype, qsizetype> sectionRange(const QStringList& lines, const QString& section) {
    // Example: for the lines [A], k=1, [B] and the section "a", begin becomes 1 at i=0 and the
    // header at i=2 ends the range, giving {1, 2}. A matching section at the end of the file runs
    // to lines.size().
    qsizetype begin = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto name = sectionOf(lines[i]);
        if (!name) continue;
        if (begin >= 0) return {begin, i};
        if (sameName(*name, section)) begin = i + 1;
    }
    return {begin, lines.size()};
}

}  // namespace

IniFile::IniFile(QString path, Encoding encoding) : m_path(std::move(path)), m_encoding(encoding) {}

QStringList IniFile::readLines() const {
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    if (file.size() > kMaxIniBytes) {
        qWarning("ini file %s is too large; ignored", qPrintable(m_path));
        return {};
    }
    QByteArray bytes = file.readAll();
    // A UTF-8 byte order mark overrides the configured encoding, and the rest of the file is
    // decoded as UTF-8 whatever m_encoding says.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes.remove(0, 3);
        return QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    }
    // Without a mark, the bytes are decoded by the encoding given at construction. Splitting on
    // "\n" and chopping a trailing "\r" accepts both LF and CRLF files. A file that ends in a
    // newline yields a final empty line.
    const QString text = m_encoding == Encoding::Gbk ? fromGbk(bytes) : QString::fromUtf8(bytes);
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    return lines;
}

bool IniFile::writeLines(const QStringList& lines) const {
    const QFileInfo info(m_path);
    // Missing parent folders are created first, and a failure there returns false before anything
    // is written.
    if (!QDir().mkpath(info.absolutePath())) return false;
    QString text = lines.join(QStringLiteral("\r\n"));
    // Lines are joined with CRLF. A list that ends in an empty line, as one read from a
    // newline-terminated file does, already ends in "\n" after the join, so no second break is
    // added. An empty list writes an empty file.
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) text += QStringLiteral("\r\n");
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // open or commit leaves the old file in place.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(m_encoding == Encoding::Gbk ? toGbk(text) : text.toUtf8());
    return file.commit();
}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& fallback) const {
    const QStringList lines = readLines();
    const auto [begin, end] = sectionRange(lines, section);
    if (begin < 0) return fallback;
    for (qsizetype i = begin; i < end; ++i) {
        const auto entry = entryOf(lines[i]);
        // Within the range the first matching key wins, so of dup=first and dup=second the first
        // is returned.
        if (entry && sameName(entry->key, key)) return entry->value;
    }
    return fallback;
}

int IniFile::readInteger(const QString& section, const QString& key, int fallback) const {
    bool ok = false;
    // The empty fallback passed to readString makes a missing key fail toInt just like a malformed
    // value such as "12x", and both give fallback.
    const int v = readString(section, key).toInt(&ok);
    return ok ? v : fallback;
}

bool IniFile::valueExists(const QString& section, const QString& key) const {
    const QStringList lines = readLines();
    const auto [begin, end] = sectionRange(lines, section);
    // The begin >= 0 test in the loop condition ends the loop at once when the section is missing,
    // since begin is then -1.
    for (qsizetype i = begin; begin >= 0 && i < end; ++i) {
        const auto entry = entryOf(lines[i]);
        if (entry && sameName(entry->key, key)) return true;
    }
    return false;
}

QStringList IniFile::sections() const {
    QStringList names;
    for (const QString& line : readLines()) {
        const auto name = sectionOf(line);
        if (!name) continue;
        bool seen = false;
        // Names are compared case-insensitively and keep the spelling of their first header, in
        // order of first appearance.
        for (const QString& n : names) seen = seen || sameName(n, *name);
        if (!seen) names.append(*name);
    }
    return names;
}

QStringList IniFile::keys(const QString& section) const {
    const QStringList lines = readLines();
    const auto [begin, end] = sectionRange(lines, section);
    QStringList names;
    for (qsizetype i = begin; begin >= 0 && i < end; ++i)
        if (const auto entry = entryOf(lines[i])) names.append(entry->key);
    return names;
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    // Names and values are single-line; a line break would split the entry in two.
    QString clean = value;
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    QStringList lines = readLines();
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
    const QString newLine = key + QLatin1Char('=') + clean;
    const auto [begin, end] = sectionRange(lines, section);
    if (begin < 0) {
        if (!lines.isEmpty()) lines.append(QString());
        lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        lines.append(newLine);
        return writeLines(lines);
    }
    // lastEntry starts at the header line, so in a section with no entries the new line goes right
    // after the header. Otherwise it goes after the last entry, before any blank lines or comments
    // that close the section.
    qsizetype lastEntry = begin - 1;
    for (qsizetype i = begin; i < end; ++i) {
        const auto entry = entryOf(lines[i]);
        if (!entry) continue;
        lastEntry = i;
        if (sameName(entry->key, key)) {
            // An existing key is replaced in place with the caller's spelling, so writing
            // LASTROOMID over lastroomid changes the stored case.
            lines[i] = newLine;
            return writeLines(lines);
        }
    }
    lines.insert(lastEntry + 1, newLine);
    return writeLines(lines);
}

bool IniFile::writeInteger(const QString& section, const QString& key, int value) {
    return writeString(section, key, QString::number(value));
}

bool IniFile::deleteKey(const QString& section, const QString& key) {
    QStringList lines = readLines();
    const auto [begin, end] = sectionRange(lines, section);
    for (qsizetype i = begin; begin >= 0 && i < end; ++i) {
        const auto entry = entryOf(lines[i]);
        if (entry && sameName(entry->key, key)) {
            // Only the first matching line is removed. A missing section or key returns false
            // without writing.
            lines.removeAt(i);
            return writeLines(lines);
        }
    }
    return false;
}

bool IniFile::eraseSection(const QString& section) {
    QStringList lines = readLines();
    const auto [begin, end] = sectionRange(lines, section);
    if (begin < 0) return false;
    // begin - 1 is the header line, so the header and every line up to the next section are
    // removed, blank lines and comments included.
    lines.remove(begin - 1, end - begin + 1);
    return writeLines(lines);
}

}  // namespace velmora::platform
