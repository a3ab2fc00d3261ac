/*
 * Checks TablesTemplateFile: trimmed plain names pass, blank names fall back to "table.htm", and
 * any name with a slash, backslash, colon or leading dot is refused with an empty result.
 */
#include "hall/room/ui/tablespage.h"

#include <gtest/gtest.h>

using namespace velmora::hall;

TEST(TablesTemplateFile, OnlyPlainNamesInsideTheDesktopFolder) {
    struct Case {
        const char* templates;
        const char* file;
    } cases[] = {
        {"table.htm", "table.htm"}, {" table.htm ", "table.htm"}, {"", "table.htm"},
        {"   ", "table.htm"},       {"../../etc/passwd", ""},     {"sub/table.htm", ""},
        {"..\\game.ini", ""},       {"C:table.htm", ""},          {".hidden", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TablesTemplateFile(QString::fromLatin1(c.templates)), QString::fromLatin1(c.file))
            << c.templates;
}
