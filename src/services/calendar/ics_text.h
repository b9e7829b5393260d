#pragma once
// The text rules of iCalendar files (RFC 5545): escaping of TEXT values and content lines folded
// at 75 octets, written with CRLF line ends in UTF-8.

#include <QByteArray>
#include <QString>

namespace kelvora::calendar {

// A TEXT value: backslash, semicolon and comma escaped with a backslash, a line break as "\n"
// (a CR LF pair or a lone CR counts as one line break). Other control characters are dropped:
// the format does not allow them in a TEXT value.
QString EscapeText(const QString& text);

// One content line ("NAME;PARAM=...:value") as UTF-8, folded so that no physical line is longer
// than 75 octets (a continuation line starts with one space, which counts), never inside a UTF-8
// character, each physical line ended by CR LF.
QByteArray FoldLine(const QString& line);

// Collects content lines.
class IcsBuilder {
public:
    void Line(const QString& line) { m_text += FoldLine(line); }
    // "NAME:value" with the value escaped as TEXT.
    void Text(const QString& name, const QString& value) { Line(name + u':' + EscapeText(value)); }
    const QByteArray& Bytes() const { return m_text; }

private:
    QByteArray m_text;
};

}  // namespace kelvora::calendar
