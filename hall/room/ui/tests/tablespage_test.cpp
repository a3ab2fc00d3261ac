#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "hall/room/ui/tablespage.h"

using namespace velmora::hall;

TEST(TablesTemplateFile, OnlyPlainNamesInsideTheDesktopFolder) {
    struct Case {
        const char* templates;
        const char* file;
    } cases[] = {
        {"table.htm", "table.htm"},
        {" table.htm ", "table.htm"},
        {"", ""},
        {"../../etc/passwd", ""},
        {"sub/table.htm", ""},
        {"..\\game.ini", ""},
        {"C:table.htm", ""},
        {".hidden", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TablesTemplateFile(QString::fromLatin1(c.templates)), QString::fromLatin1(c.file)) << c.templates;
}

// Names and pictures reach the page inside scripts: whatever they hold stays one string.
TEST(TablesScripts, ValuesAreOneStringLiteral) {
    const QString values[] = {
        QStringLiteral("alice"),
        QStringLiteral("a'b\"c"),
        QStringLiteral("</script><img src=x onerror=alert(1)>"),
        QStringLiteral("x\\');alert(1);//"),
        QStringLiteral("line\nbreak\u2028sep"),
        QStringLiteral("斗地主"),
    };
    for (const QString& v : values) {
        const QString literal = JsString(v);
        ASSERT_TRUE(literal.startsWith(QLatin1Char('"')) && literal.endsWith(QLatin1Char('"'))) << v.toStdString();
        const QJsonDocument back = QJsonDocument::fromJson(QByteArray("[") + literal.toUtf8() + "]");
        ASSERT_TRUE(back.isArray()) << v.toStdString();
        EXPECT_EQ(back.array().at(0).toString(), v);
        EXPECT_FALSE(literal.contains(QLatin1Char('\n')));
    }
}
