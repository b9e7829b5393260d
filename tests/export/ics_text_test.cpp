// The text rules of calendar files: TEXT escaping and line folding.
#include <gtest/gtest.h>

#include <QByteArrayList>
#include <QString>
#include <random>

#include "services/calendar/ics_text.h"

using namespace Qt::StringLiterals;
using namespace kelvora::calendar;

namespace {

// Checks two text routines for calendar files. EscapeText puts a backslash before comma, semicolon
// and backslash, turns each kind of line break into \n, drops control characters and keeps tabs,
// colons and quotes. FoldLine ends a content line with CRLF and splits it into physical lines of
// at most 75 octets. The escape test is a table of input and output pairs. The fold tests check
// exact output for short lines, then check 500 random lines for the length limit, for whole UTF-8
// characters on each line and for a round trip through Unfold.
TEST(IcsEscape, SpecialCharactersAndLineBreaks) {
    // Worked example for backslashBeforeComma: the input is a backslash and a comma. The backslash
    // doubles and the comma gains its own backslash, so the output is three backslashes and then
    // the comma.
    const struct {
        const char* name;
        const char* in;
        const char* out;
    } cases[] = {
        {"plain", "数学 王芳", "数学 王芳"},
        {"comma", "A栋,2楼", "A栋\\,2楼"},
        {"semicolon", "a;b", "a\\;b"},
        {"backslash", "a\\b", "a\\\\b"},
        {"backslashBeforeComma", "\\,", "\\\\\\,"},
        {"lineFeed", "a\nb", "a\\nb"},
        {"crLfIsOneBreak", "a\r\nb", "a\\nb"},
        {"loneCr", "a\rb", "a\\nb"},
        {"colonAndQuoteStay", "a:\"b\"", "a:\"b\""},
        {"controlDropped",
         "a\x01"
         "b\x7f",
         "ab"},
        {"tabKept", "a\tb", "a\tb"},
    };
    // Each case's name goes into the failure message, so a failing row can be found in the table.
    for (const auto& c : cases) EXPECT_EQ(EscapeText(QString::fromUtf8(c.in)).toStdString(), c.out) << c.name;
}

// Undoes the folding: CRLF followed by one space joins the lines.
QByteArray Unfold(const QByteArray& folded) {
    QByteArray out = folded;
    // Only a CRLF followed by a space is removed, so the CRLF that ends the logical line stays and
    // can be compared.
    out.replace("\r\n ", "");
    return out;
}

TEST(IcsFold, ShortLinesStayWhole) {
    EXPECT_EQ(FoldLine(u"BEGIN:VEVENT"_s), QByteArray("BEGIN:VEVENT\r\n"));
    // A line of exactly 75 octets is at the limit, so it is not folded.
    const QString exactly75(75, u'x');
    EXPECT_EQ(FoldLine(exactly75), exactly75.toUtf8() + "\r\n");
    // With 76 octets, the first 75 stay on the first physical line and the 76th moves to a
    // continuation line that begins with one space.
    EXPECT_EQ(FoldLine(QString(76, u'x')), QByteArray(75, 'x') + "\r\n x\r\n");
}

// Random lines of ASCII, two-, three- and four-octet characters: every physical line at most 75
// octets and whole characters, and unfolding gives the line back.
TEST(IcsFold, NeverLongerThan75OctetsNorInsideACharacter) {
    // A fixed seed makes the 500 random lines the same on every run, so a failure can be repeated.
    std::mt19937 rng(20250903);
    // The alphabet mixes characters that take 1, 2, 3 and 4 octets in UTF-8; the last one is a
    // surrogate pair in UTF-16.
    const QString alphabet = u"aZ9;,é中文课表数学𝄞"_s;
    for (int round = 0; round < 500; ++round) {
        QString line = u"SUMMARY:"_s;
        const int length = std::uniform_int_distribution<int>(0, 200)(rng);
        for (int i = 0; i < length; ++i) {
            const int pick = std::uniform_int_distribution<int>(0, int(alphabet.size()) - 1)(rng);
            QChar c = alphabet.at(pick);
            // A pick that lands on the low half of the pair is skipped, and a pick on the high
            // half appends both halves, so the line never holds a lone surrogate.
            if (c.isLowSurrogate()) continue;
            line += c;
            if (c.isHighSurrogate()) line += alphabet.at(pick + 1);
        }
        const QByteArray folded = FoldLine(line);
        ASSERT_TRUE(folded.endsWith("\r\n"));
        // Dropping the final CRLF and splitting on LF leaves the physical lines; every line but
        // the last still ends in CR.
        const QList<QByteArray> physical = folded.chopped(2).split('\n');
        for (qsizetype i = 0; i < physical.size(); ++i) {
            QByteArray p = physical[i];
            if (i + 1 < physical.size()) {
                ASSERT_TRUE(p.endsWith('\r'));
                p.chop(1);
            }
            // The 75-octet limit counts the leading space of a continuation line but not its CRLF.
            EXPECT_LE(p.size(), 75) << line.toStdString();
            if (i > 0) {
                EXPECT_TRUE(p.startsWith(' '));
            }
            // A line cut inside a multi-octet character would not survive a round trip through
            // QString, because the broken octets would decode as replacement characters.
            EXPECT_EQ(QString::fromUtf8(p).toUtf8(), p) << "split character in: " << line.toStdString();
        }
        EXPECT_EQ(Unfold(folded), line.toUtf8() + "\r\n");
    }
}

}  // namespace
