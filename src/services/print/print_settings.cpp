/*
 * Keeps the print settings: it maps paper names to sizes, turns those sizes into Qt page layouts
 * for timetables and overviews, converts colour values to and from text and QColor, checks typed
 * paper fields, and reads and writes the settings as PrintSet rows. Reading walks every row and
 * takes only values that parse and lie in range, so a missing or bad row leaves the current
 * values. Writing updates or inserts all nine rows inside one transaction. PageLayoutOf is where
 * sizes become a QPageLayout; OverviewPageLayoutOf swaps in the overview paper and orientation and
 * then calls it.
 */
#include "services/print/print_settings.h"

#include <QSqlQuery>
#include <array>

#include "store/sql.h"

namespace kelvora::print {

namespace {

// One named paper of the table below; the custom entry has width 0, which PaperSizeMm treats as
// having no size.
struct Paper {
    const char16_t* name;
    double width;   // mm, portrait
    double height;  // mm
};

// Sizes of the named papers (the printer driver's sizes of the same names).
constexpr std::array<Paper, 27> kPapers{{
    {u"A3", 297, 420},
    {u"A4", 210, 297},
    {u"A4Small", 210, 297},
    {u"A5", 148, 210},
    {u"B4", 250, 354},
    {u"B5", 182, 257},
    {u"Letter", 215.9, 279.4},
    {u"LetterSmall", 215.9, 279.4},
    {u"Tabloid", 279.4, 431.8},
    {u"Ledger", 431.8, 279.4},  // 17 x 11 inches: wider than high
    {u"Legal", 215.9, 355.6},
    {u"Statement", 139.7, 215.9},
    {u"Executive", 184.15, 266.7},
    {u"Folio", 215.9, 330.2},
    {u"Quarto", 215, 275},
    {u"qr10X14", 254, 355.6},
    {u"qr11X17", 279.4, 431.8},
    {u"Note", 215.9, 279.4},
    {u"Env9", 98.4, 225.4},
    {u"Env10", 104.8, 241.3},
    {u"Env11", 114.3, 263.5},
    {u"Env12", 120.65, 279.4},
    {u"Env14", 127, 292.1},
    {u"CSheet", 431.8, 558.8},
    {u"DSheet", 558.8, 863.6},
    {u"ESheet", 863.6, 1117.6},
    {u"自定义", 0, 0},
}};

// Names with values in 0x00BBGGRR order, so clRed is 0x0000FF; ColorToText returns the first name
// whose value matches.
struct NamedColor {
    const char* name;
    int value;
};

constexpr std::array<NamedColor, 20> kColors{{
    {"clBlack", 0x000000},   {"clMaroon", 0x000080}, {"clGreen", 0x008000},     {"clOlive", 0x008080},
    {"clNavy", 0x800000},    {"clPurple", 0x800080}, {"clTeal", 0x808000},      {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},  {"clRed", 0x0000FF},    {"clLime", 0x00FF00},      {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},    {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},     {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
}};

// Surrounding spaces are ignored; empty or non-numeric text gives nullopt, so callers keep their
// current value.
std::optional<double> ToNumber(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
    return v;
}

std::optional<int> ToInt(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    return v;
}

// One decimal place: 21 gives "21.0" and 29.7 gives "29.7".
QString CmText(double cm) { return QString::number(cm, 'f', 1); }

// Each part is taken only when valid: a blank name, a size that is not a positive integer, or an
// unknown colour text leaves that field unchanged.
void TakeFont(const QString& name, const QString& size, const QString& color, FontSetting& font) {
    if (!name.trimmed().isEmpty()) font.name = name.trimmed();
    if (auto v = ToInt(size); v && *v > 0) font.size = *v;
    if (auto c = TextToColor(color)) font.color = *c;
}

}  // namespace

// Built once on first use, in table order, so each index matches its kPapers entry.
const QStringList& PaperNames() {
    static const QStringList kNames = [] {
        QStringList names;
        for (const Paper& p : kPapers) names << QString::fromUtf16(p.name);
        return names;
    }();
    return kNames;
}

// The match is exact and case-sensitive; the custom entry and unknown names give a default QSizeF,
// which is invalid.
QSizeF PaperSizeMm(const QString& paperName) {
    for (const Paper& p : kPapers)
        if (paperName == QString::fromUtf16(p.name) && p.width > 0) return {p.width, p.height};
    return {};
}

QSizeF PaperSizeCm(const QString& paperName, bool landscape, QSizeF custom) {
    const QSizeF mm = PaperSizeMm(paperName);
    // An invalid size means the custom or an unknown paper; then `custom` is returned as given,
    // without transposing it for landscape.
    if (!mm.isValid()) return custom;
    // Example: A4 is 210 x 297 mm, which gives 21 x 29.7 cm, or 29.7 x 21 cm when landscape.
    const QSizeF cm(mm.width() / 10.0, mm.height() / 10.0);
    return landscape ? cm.transposed() : cm;
}

QPageLayout PageLayoutOf(const PrintSettings& settings) {
    // The page as printed (width x height); the custom paper takes the two fields as given.
    QSizeF cm = PaperSizeCm(settings.paperName, settings.Landscape(), {settings.paperWidth, settings.paperHeight});
    // A zero or negative custom size, including the default QSizeF of -1 x -1, falls back to A4
    // portrait.
    if (cm.width() <= 0 || cm.height() <= 0) cm = QSizeF(21.0, 29.7);
    const QSizeF mm(cm.width() * 10, cm.height() * 10);
    // The page size always gets the shorter side first, and the orientation comes from which
    // printed side is longer. For example, 29.7 x 21 cm becomes a 210 x 297 mm page in Landscape.
    // ExactMatch keeps the size as given instead of snapping it to a standard size.
    const QPageSize size(QSizeF(std::min(mm.width(), mm.height()), std::max(mm.width(), mm.height())),
                         QPageSize::Millimeter, settings.paperName, QPageSize::ExactMatch);
    return QPageLayout(size, mm.width() > mm.height() ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
}

QPageLayout OverviewPageLayoutOf(const PrintSettings& settings, bool landscape) {
    PrintSettings s = settings;
    s.paperName = settings.overviewPaperName;
    s.paperWidth = settings.overviewPaperWidth;
    s.paperHeight = settings.overviewPaperHeight;
    // When the stored orientation is automatic, the caller's `landscape` decides.
    const bool wide = OverviewOrientationIsAuto(settings)
                          ? landscape
                          : settings.overviewOrientation == QString::fromUtf16(kLandscape);
    // The custom size is kept as typed for the stored orientation; turn it for the other one.
    if (s.paperName == QString::fromUtf16(kCustomPaper) && (s.paperWidth > s.paperHeight) != wide)
        std::swap(s.paperWidth, s.paperHeight);
    // Setting the orientation makes PaperSizeCm transpose named papers, so A3 with wide set prints
    // as 42 x 29.7 cm.
    s.orientation = QString::fromUtf16(wide ? kLandscape : kPortrait);
    return PageLayoutOf(s);
}

// Any text other than the two orientation names counts as automatic, the empty text included.
bool OverviewOrientationIsAuto(const PrintSettings& settings) {
    return settings.overviewOrientation != QString::fromUtf16(kPortrait) &&
           settings.overviewOrientation != QString::fromUtf16(kLandscape);
}

// A value with no name, such as 0x123456, gives "$00123456"; a negative value goes through
// quint32, so -1 gives "$FFFFFFFF".
QString ColorToText(int color) {
    for (const NamedColor& c : kColors)
        if (c.value == color) return QString::fromLatin1(c.name);
    return u"$"_s + QString::number(static_cast<quint32>(color), 16).toUpper().rightJustified(8, u'0');
}

// Names match regardless of letter case; text starting with "$" or "0x" is read as hexadecimal,
// anything else as decimal.
std::optional<int> TextToColor(const QString& text) {
    const QString t = text.trimmed();
    for (const NamedColor& c : kColors)
        if (t.compare(QLatin1StringView(c.name), Qt::CaseInsensitive) == 0) return c.value;
    bool ok = false;
    qlonglong v = 0;
    if (t.startsWith(u'$'))
        v = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(u"0x"_s, Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    // The range admits every int and every 32-bit unsigned value, so "$FFFFFFFF" (4294967295) maps
    // back to -1, as ColorToText wrote it.
    if (!ok || v < INT_MIN || v > 0xFFFFFFFFLL) return std::nullopt;
    return static_cast<int>(static_cast<quint32>(v));
}

// The low byte is red, the next green, then blue, and the top byte is ignored: clRed, 0x0000FF,
// gives QColor(255, 0, 0).
QColor ToQColor(int color) {
    const auto c = static_cast<quint32>(color);
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// The inverse of ToQColor; alpha is dropped.
int FromQColor(const QColor& color) { return color.red() | (color.green() << 8) | (color.blue() << 16); }

// Width is checked first, so when both fields are bad only the width message is returned. Zero is
// rejected and 300 is accepted.
QString CheckPaperFields(const QString& widthText, const QString& heightText) {
    const auto w = ToNumber(widthText);
    if (!w || *w <= 0 || *w > 300) return u"纸张宽度必须是大于0且不超过300的数字（厘米），请重新输入！"_s;
    const auto h = ToNumber(heightText);
    if (!h || *h <= 0 || *h > 300) return u"纸张高度必须是大于0且不超过300的数字（厘米），请重新输入！"_s;
    return {};
}

// A query error is returned before any field changes. Rows are taken in SetID order, so when one
// name appears twice the later row's valid values win.
QString ReadPrintSettings(const QSqlDatabase& db, PrintSettings& s) {
    QSqlQuery q(db);
    if (QString e = store::Exec(q, u"SELECT SETNAME, SETVALUE1, SETVALUE2, SETVALUE3 FROM PrintSet ORDER BY SetID"_s);
        !e.isEmpty())
        return e;
    while (q.next()) {
        const QString name = q.value(0).toString().trimmed();
        const QString v1 = q.value(1).toString().trimmed();
        const QString v2 = q.value(2).toString().trimmed();
        const QString v3 = q.value(3).toString().trimmed();
        if (name == QString::fromUtf16(kPaperRow)) {
            // The name must be one of PaperNames, the custom paper included.
            if (PaperNames().contains(v1)) s.paperName = v1;
            if (auto v = ToNumber(v2); v && *v > 0) s.paperWidth = *v;
            if (auto v = ToNumber(v3); v && *v > 0) s.paperHeight = *v;
        } else if (name == QString::fromUtf16(kOrientationRow)) {
            if (v1 == QString::fromUtf16(kPortrait) || v1 == QString::fromUtf16(kLandscape)) s.orientation = v1;
        } else if (name == QString::fromUtf16(kTableRow)) {
            // Each cell size is kept only within kMinCellSize to kMaxCellSize.
            if (auto v = ToInt(v1); v && *v >= kMinCellSize && *v <= kMaxCellSize) s.colW = *v;
            if (auto v = ToInt(v2); v && *v >= kMinCellSize && *v <= kMaxCellSize) s.rowH = *v;
        } else if (name == QString::fromUtf16(kTitleFontRow)) {
            TakeFont(v1, v2, v3, s.titleFont);
        } else if (name == QString::fromUtf16(kTableFontRow)) {
            TakeFont(v1, v2, v3, s.tableFont);
        } else if (name == QString::fromUtf16(kOverviewPaperRow)) {
            if (PaperNames().contains(v1)) s.overviewPaperName = v1;
            if (auto v = ToNumber(v2); v && *v > 0) s.overviewPaperWidth = *v;
            if (auto v = ToNumber(v3); v && *v > 0) s.overviewPaperHeight = *v;
        } else if (name == QString::fromUtf16(kOverviewOrientationRow)) {
            // "自动" clears the orientation, making it automatic again; any other text leaves it as
            // it was.
            if (v1 == QString::fromUtf16(kPortrait) || v1 == QString::fromUtf16(kLandscape))
                s.overviewOrientation = v1;
            else if (v1 == QString::fromUtf16(kAutoOrientation))
                s.overviewOrientation.clear();
        } else if (name == QString::fromUtf16(kOverviewFitRow)) {
            auto fit = [](const QString& v, OverviewFit& f) {
                // Numbers outside 0 to 2 are skipped, so the cast only ever gives None, Width or
                // Page.
                if (auto n = ToInt(v); n && *n >= 0 && *n <= 2) f = static_cast<OverviewFit>(*n);
            };
            fit(v1, s.classFit);
            fit(v2, s.teacherFit);
            fit(v3, s.venueFit);
        } else if (name == QString::fromUtf16(kGridArrangementRow)) {
            // Only 1, 2 or 4 grids per sheet are taken; fillPage changes only on "0" or "1".
            if (auto v = ToInt(v1); v && (*v == 1 || *v == 2 || *v == 4)) s.gridsPerSheet = *v;
            if (auto v = ToInt(v2); v && (*v == 0 || *v == 1)) s.fillPage = *v == 1;
        }
    }
    return {};
}

QString WritePrintSettings(const QSqlDatabase& db, const PrintSettings& s, const QString& widthText,
                           const QString& heightText) {
    // Every value is stored as text, an empty one as "" (the fields are not nullable everywhere).
    auto text = [](const QString& v) { return v.isNull() ? u""_s : v; };
    // An empty field stores the settings' number as one-decimal text; otherwise the trimmed text
    // is stored as typed, without checking it here.
    const QString w = widthText.trimmed().isEmpty() ? CmText(s.paperWidth) : widthText.trimmed();
    const QString h = heightText.trimmed().isEmpty() ? CmText(s.paperHeight) : heightText.trimmed();
    // The automatic overview orientation is written as "自动", which ReadPrintSettings turns back
    // into the empty text.
    const struct {
        const char16_t* name;
        QString v1, v2, v3;
    } rows[] = {
        {kPaperRow, s.paperName, w, h},
        {kOrientationRow, s.orientation, {}, {}},
        {kTableRow, QString::number(s.colW), QString::number(s.rowH), {}},
        {kTitleFontRow, s.titleFont.name, QString::number(s.titleFont.size), ColorToText(s.titleFont.color)},
        {kTableFontRow, s.tableFont.name, QString::number(s.tableFont.size), ColorToText(s.tableFont.color)},
        {kOverviewPaperRow, s.overviewPaperName, CmText(s.overviewPaperWidth), CmText(s.overviewPaperHeight)},
        {kOverviewOrientationRow,
         OverviewOrientationIsAuto(s) ? QString::fromUtf16(kAutoOrientation) : s.overviewOrientation,
         {},
         {}},
        {kOverviewFitRow, QString::number(static_cast<int>(s.classFit)),
         QString::number(static_cast<int>(s.teacherFit)), QString::number(static_cast<int>(s.venueFit))},
        {kGridArrangementRow, QString::number(s.gridsPerSheet), s.fillPage ? u"1"_s : u"0"_s, {}},
    };
    store::Transaction tx(db);
    // A transaction that fails to start returns its error before anything is written.
    if (!tx.Started()) return tx.Error();
    for (const auto& r : rows) {
        const QString name = QString::fromUtf16(r.name);
        // Only the row with the lowest SetID for the name is updated; any later rows with that
        // name are left as they are.
        const auto id = store::QueryInt(
            db, u"SELECT SetID FROM PrintSet WHERE "_s + store::NameEquals(u"SETNAME"_s) + u" ORDER BY SetID"_s,
            {store::FoldName(name)});
        QString e;
        if (id)
            e = store::Exec(db, u"UPDATE PrintSet SET SETVALUE1 = ?, SETVALUE2 = ?, SETVALUE3 = ? WHERE SetID = ?"_s,
                            {text(r.v1), text(r.v2), text(r.v3), *id});
        else
            e = store::Exec(db, u"INSERT INTO PrintSet (SETNAME, SETVALUE1, SETVALUE2, SETVALUE3) VALUES (?, ?, ?, ?)"_s,
                            {name, text(r.v1), text(r.v2), text(r.v3)});
        // The first failing statement returns its error at once, and Commit is then never reached.
        if (!e.isEmpty()) return e;
    }
    // Returns the commit's own result; per the declaration, this is empty on success.
    return tx.Commit();
}

}  // namespace kelvora::print
