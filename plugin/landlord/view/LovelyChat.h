#pragma once
// Speech bubbles: the text of a chat line laid out into a bubble frame, with chat faces drawn in
// place of their codes. Qt Gui only.

#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

namespace velmora::lord {

// The bubble text of a chat line: a leading 0x07 and everything from the last "(" on removed,
// each chat face code "/T00".."/T89" (any case) replaced by "/" and its number in three digits.
QString bubbleText(const QString& chatLine);

class TLovelyChat {
public:
    struct Line {
        QString text;
        int y = 0;
    };

    QStringList Text;
    std::vector<QImage> Faces;  // the chat faces by number
    QImage Picture;             // the bubble frame
    QFont Font;
    int Width = 220;
    int Height = 280;

    TLovelyChat();

    // Characters (double-byte characters count two) that fit on a line for a width of "W".
    static int charsPerLine(int width, int widthOfW);
    // Wraps between whole characters and never inside a face code ("/" and three digits); a
    // line holds at most `maxUnits` units (a double-byte character two, a face code four)
    // unless one piece alone is longer.
    static QStringList wrap(const QString& text, int maxUnits);
    // The lines that are drawn: line i at (4, 20 × i + 7), up to the last that does not pass
    // height − 25.
    std::vector<Line> layout() const;
    // The bubble: the frame with the lines and faces drawn on it.
    QImage render() const;
};

}  // namespace velmora::lord
