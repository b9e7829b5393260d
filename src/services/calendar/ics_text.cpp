/*
 * Turns plain text into iCalendar TEXT values and turns content lines into UTF-8 bytes folded for
 * the file. IcsBuilder puts the two together, one content line at a time.
 */
#include "services/calendar/ics_text.h"

namespace kelvora::calendar {
using namespace Qt::StringLiterals;

namespace {

constexpr int kMaxOctets = 75;

// UTF-8 continuation bytes have the bit pattern 10xxxxxx. Masking the top two bits and comparing
// with 0x80 finds a byte that lies inside a character rather than at its start.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

QString EscapeText(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
            case u'\\':
                out += u"\\\\"_s;
                break;
            case u';':
                out += u"\\;"_s;
                break;
            case u',':
                out += u"\\,"_s;
                break;
            case u'\r':
                // Skipping the LF of a CR LF pair makes the pair one "\n" instead of two.
                if (i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
                out += u"\\n"_s;
                break;
            case u'\n':
                out += u"\\n"_s;
                break;
            default:
                // Tab is allowed in a TEXT value; other controls are not.
                if (c.unicode() < 0x20 && c != u'\t') break;
                if (c.unicode() == 0x7F) break;
                out += c;
        }
    }
    return out;
}

QByteArray FoldLine(const QString& line) {
    const QByteArray utf8 = line.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + utf8.size() / 70 * 3 + 2);
    qsizetype pos = 0;
    bool first = true;
    while (true) {
        // The first physical line holds up to 75 bytes. A continuation line holds 74, so that its
        // leading space brings it to 75.
        const qsizetype room = first ? kMaxOctets : kMaxOctets - 1;
        if (utf8.size() - pos <= room) {
            if (!first) out += ' ';
            out += utf8.mid(pos);
            out += "\r\n";
            break;
        }
        qsizetype end = pos + room;
        // Back up to the first byte of the character that would be cut.
        while (end > pos && IsContinuationByte(utf8.at(end))) --end;
        if (!first) out += ' ';
        out += utf8.mid(pos, end - pos);
        out += "\r\n";
        pos = end;
        first = false;
    }
    return out;
}

}  // namespace kelvora::calendar
