/*
 * Maps stored font names to ordered fallback family lists for printing and for font dialogs, and
 * rewrites the text maps of written PDFs so that CJK radicals read as ideographs. FontFamilies is
 * the base: PrintFont, InstalledFamily and both dialog helpers build on it, which is how
 * TakeDialogFont recognises a returned family as the stored name. UnifyRadicals looks up
 * UnifiedIdeograph, whose table is built once on first use, first from glyphs the installed fonts
 * share and then from Unicode decompositions.
 */
#include "services/print/print_fonts.h"

#include <QFontDatabase>
#include <QHash>
#include <QRawFont>
#include <array>

namespace kelvora::print {

using namespace Qt::StringLiterals;

QStringList FontFamilies(const QString& storedName) {
    // Surrounding spaces are trimmed; an empty name gives only the fallback families.
    const QString name = storedName.trimmed();
    QStringList families;
    if (!name.isEmpty()) families << name;
    // Serif (Song/Ming, Fangsong, Kai) names map to the serif family first; everything else to sans.
    const bool serif = name.contains(u"宋") || name.contains(u"仿宋") || name.contains(u"楷") ||
                       name.contains(u"Song", Qt::CaseInsensitive) || name.contains(u"Kai", Qt::CaseInsensitive) ||
                       name.contains(u"Ming", Qt::CaseInsensitive) || name.contains(u"Serif", Qt::CaseInsensitive);
    if (name == u"宋体"_s) families << u"SimSun"_s << u"NSimSun"_s;
    if (name == u"黑体"_s) families << u"SimHei"_s << u"Microsoft YaHei"_s;
    if (serif)
        families << u"Noto Serif CJK SC"_s << u"Source Han Serif SC"_s << u"AR PL UMing CN"_s;
    families << u"Noto Sans CJK SC"_s << u"Source Han Sans SC"_s << u"WenQuanYi Zen Hei"_s
             << u"WenQuanYi Micro Hei"_s << u"Droid Sans Fallback"_s;
    // A non-serif name still ends with the serif CJK family as a last resort, while a serif name
    // gets it ahead of the sans families.
    if (!serif) families << u"Noto Serif CJK SC"_s;
    // removeDuplicates keeps first occurrences, so a stored name such as "Noto Sans CJK SC" stays
    // in front and appears only once.
    families.removeDuplicates();
    return families;
}

QFont PrintFont(const FontSetting& setting, double pixelSize) {
    QFont font;
    font.setFamilies(FontFamilies(setting.name));
    // The size is rounded to whole pixels and kept at least 1, so a tiny request still gives a
    // usable font.
    font.setPixelSize(std::max(1, qRound(pixelSize)));
    font.setStyleHint(QFont::AnyStyle, QFont::PreferAntialias);
    return font;
}

QString InstalledFamily(const QString& storedName) {
    // The match ignores case and returns the list's spelling of the family.
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : FontFamilies(storedName))
        if (installed.contains(family, Qt::CaseInsensitive)) return family;
    return storedName.trimmed();
}

QFont FontDialogStart(const FontSetting& current) {
    QFont font(InstalledFamily(current.name));
    // A stored size below 1 opens the dialog at 1 point.
    font.setPointSize(std::max(1, current.size));
    return font;
}

FontSetting TakeDialogFont(const FontSetting& current, const QFont& font) {
    FontSetting chosen = current;
    const QString family = font.family();
    // With stored "宋体", a dialog returning "SimSun" counts as the same font and the name stays
    // "宋体"; only a family outside the list replaces it.
    const bool same = family.compare(InstalledFamily(current.name), Qt::CaseInsensitive) == 0 ||
                      FontFamilies(current.name).contains(family, Qt::CaseInsensitive);
    if (!same && !family.isEmpty()) chosen.name = family;
    // A font sized in pixels reports a point size of -1, so the stored size is then kept.
    if (font.pointSize() > 0) chosen.size = font.pointSize();
    return chosen;
}

namespace {

// One table covers both radical blocks, indexed by code minus kFirstRadical.
constexpr char16_t kFirstRadical = 0x2E80;
constexpr char16_t kLastRadical = 0x2FDF;

bool IsUnifiedIdeograph(char32_t c) { return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF); }

using RadicalTable = std::array<char16_t, kLastRadical - kFirstRadical + 1>;

RadicalTable BuildRadicalTable() {
    RadicalTable table{};
    // First the ideograph that an installed printing font draws with the radical's own glyph:
    // that is the character the glyph was printed for (the simplified-Chinese fonts draw "⼾" as
    // "户", whose decomposition would say "戶").
    QStringList families = FontFamilies(u"宋体"_s) + FontFamilies(u"黑体"_s);
    families.removeDuplicates();
    const QStringList installed = QFontDatabase::families();
    QString ideographs;
    // Every code point here is below 0x10000, so each one takes a single QChar and string index i
    // matches glyph index i from glyphIndexesForString.
    for (char32_t c = 0x3400; c <= 0x9FFF; ++c)
        if (IsUnifiedIdeograph(c)) ideographs += QChar(static_cast<char16_t>(c));
    // Families are tried in list order, and radicals already filled by an earlier font are
    // skipped, so the first installed font decides.
    for (const QString& family : families) {
        if (!installed.contains(family, Qt::CaseInsensitive)) continue;
        const QRawFont raw = QRawFont::fromFont(QFont(family), QFontDatabase::SimplifiedChinese);
        if (!raw.isValid()) continue;
        QHash<quint32, char16_t> radicalOfGlyph;
        for (char16_t r = kFirstRadical; r <= kLastRadical; ++r) {
            if (table[r - kFirstRadical] != 0) continue;
            const QList<quint32> glyph = raw.glyphIndexesForString(QString(QChar(r)));
            // Only radicals drawn by a single real glyph count, since glyph 0 is the missing
            // glyph; two radicals sharing a glyph leave the later one in the hash.
            if (glyph.size() == 1 && glyph.front() != 0) radicalOfGlyph.insert(glyph.front(), r);
        }
        if (radicalOfGlyph.isEmpty()) continue;
        const QList<quint32> glyphs = raw.glyphIndexesForString(ideographs);
        for (qsizetype i = 0; i < glyphs.size() && i < ideographs.size(); ++i) {
            const auto it = radicalOfGlyph.constFind(glyphs[i]);
            if (it == radicalOfGlyph.cend()) continue;
            char16_t& slot = table[it.value() - kFirstRadical];
            if (slot == 0) slot = ideographs.at(i).unicode();
        }
    }
    // Then the decomposition, for radicals no installed font shares a glyph with.
    for (char16_t r = kFirstRadical; r <= kLastRadical; ++r) {
        // Only single-character decompositions into a unified ideograph are taken.
        const QString d = QChar(r).decomposition();
        if (table[r - kFirstRadical] == 0 && d.size() == 1 && IsUnifiedIdeograph(d.at(0).unicode()))
            table[r - kFirstRadical] = d.at(0).unicode();
    }
    return table;
}

}  // namespace

char16_t UnifiedIdeograph(char16_t radical) {
    if (radical < kFirstRadical || radical > kLastRadical) return 0;
    // The table is built once, on the first call, from the fonts installed at that moment.
    static const RadicalTable table = BuildRadicalTable();
    return table[radical - kFirstRadical];
}

void UnifyRadicals(QByteArray& pdf) {
    // Replaces each radical among the 4-digit codes "<XXXX>" of pdf[from, to).
    auto fix = [&pdf](qsizetype from, qsizetype to) {
        // A match needs six bytes, "<" plus four hex digits plus ">"; longer hex strings fail the
        // ">" test and are left alone.
        for (qsizetype i = from; i + 5 < to; ++i) {
            if (pdf.at(i) != '<' || pdf.at(i + 5) != '>') continue;
            bool ok = false;
            const uint code = QByteArray(pdf.constData() + i + 1, 4).toUInt(&ok, 16);
            if (!ok || code < kFirstRadical || code > kLastRadical) continue;
            const char16_t unified = UnifiedIdeograph(static_cast<char16_t>(code));
            if (unified == 0) continue;
            // The new code is written as four upper-case digits, so the PDF's length and offsets
            // stay the same.
            pdf.replace(i + 1, 4, QByteArray::number(unified, 16).toUpper().rightJustified(4, '0'));
        }
    };
    // Each line of a map is "<glyph> <text>" (bfchar), "<first> <last> [<text> ...]" or "<first>
    // <last> <text>" (bfrange); the glyph codes are left alone. A range whose text codes count up
    // from its first code is rewritten only when it is one glyph long.
    auto eachLine = [&pdf](qsizetype from, qsizetype to, const auto& visit) {
        // The last line ends at `to` even without a newline.
        for (qsizetype line = from; line < to;) {
            qsizetype eol = pdf.indexOf('\n', line);
            if (eol < 0 || eol > to) eol = to;
            visit(line, eol);
            line = eol + 1;
        }
    };
    for (qsizetype at = pdf.indexOf("beginbfchar"); at >= 0; at = pdf.indexOf("beginbfchar", at + 1)) {
        const qsizetype stop = pdf.indexOf("endbfchar", at);
        if (stop < 0) break;
        eachLine(at, stop, [&](qsizetype line, qsizetype eol) {
            const qsizetype first = pdf.indexOf('<', line);
            if (first < line || first >= eol) return;
            // The first bracket is the glyph code; only codes from the second "<" onward are
            // rewritten.
            const qsizetype second = pdf.indexOf('<', pdf.indexOf('>', first) + 1);
            if (second > first && second < eol) fix(second, eol);
        });
    }
    for (qsizetype at = pdf.indexOf("beginbfrange"); at >= 0; at = pdf.indexOf("beginbfrange", at + 1)) {
        const qsizetype stop = pdf.indexOf("endbfrange", at);
        if (stop < 0) break;
        eachLine(at, stop, [&](qsizetype line, qsizetype eol) {
            const qsizetype array = pdf.indexOf('[', line);
            if (array > line && array < eol) {
                // In the array form every text code follows "[", so the glyph codes before it stay
                // untouched.
                fix(array, eol);
                return;
            }
            const qsizetype a = pdf.indexOf('<', line);
            const qsizetype b = a < 0 ? -1 : pdf.indexOf('<', a + 1);
            const qsizetype c = b < 0 ? -1 : pdf.indexOf('<', b + 1);
            if (a < line || c < 0 || c >= eol) return;
            const qsizetype aEnd = pdf.indexOf('>', a);
            const qsizetype bEnd = pdf.indexOf('>', b);
            // Only a range whose first and last glyph codes are equal is rewritten: "<0012> <0012>
            // <2F00>" changes, while "<0012> <0014> <2F00>" stays, because its later glyphs count
            // up from that text code.
            if (QByteArrayView(pdf.constData() + a + 1, aEnd - a - 1) ==
                QByteArrayView(pdf.constData() + b + 1, bEnd - b - 1))
                fix(c, eol);
        });
    }
}

}  // namespace kelvora::print
