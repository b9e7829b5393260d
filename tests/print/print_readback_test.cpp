// Printed timetables read back from the PDF with poppler's tools, apart from the code that lays
// them out: every kind of page, on A4 and A3, for a sample school and a generated school of 80
// classes and 250 teachers. The table's own words (above the footer line of each page, from
// pdftotext -bbox) must hold every name, day and period heading whole; every lesson's text must
// be somewhere in the document's text (in its cell or in its footnote).

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <set>

#include "print/print_fixture.h"
#include "services/print/change_slip_pages.h"
#include "services/print/page_painter.h"
#include "services/print/print_cells.h"
#include "services/projects/sample_school.h"
#include "services/views/view_layout.h"
#include "store/database.h"
#include "store/working_set_store.h"

using namespace Qt::StringLiterals;
using namespace kelvora;
using namespace kelvora::print;
using workspace::ViewKind;

using test::PdfText;
using test::Run;

namespace {

// The words of each page with their vertical position, as pdftotext -bbox finds them.
struct Word {
    QString text;
    double yMin = 0;
    double yMax = 0;
};
using PageWords = std::vector<Word>;

QString Unescape(QString s) {
    s.replace(u"&lt;"_s, u"<"_s).replace(u"&gt;"_s, u">"_s).replace(u"&quot;"_s, u"\""_s);
    return s.replace(u"&amp;"_s, u"&"_s);
}

std::vector<PageWords> Words(const QString& pdf) {
    const QString html = Run(u"pdftotext"_s, {u"-bbox"_s, pdf, u"-"_s});
    std::vector<PageWords> pages;
    static const QRegularExpression word(
        uR"re(<page |<word xMin="[^"]*" yMin="([^"]*)" xMax="[^"]*" yMax="([^"]*)">([^<]*)</word>)re"_s);
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(u"<page"_s)) {
            pages.emplace_back();
            continue;
        }
        if (!pages.empty())
            pages.back().push_back(
                {Unescape(m.captured(3)), m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return pages;
}

// The words of the tables: above the last footer line of each page, less the footnotes (lines
// that begin with a circled note mark, "注：" or "……"); pages of notes have none.
std::set<QString> TableWords(const std::vector<PageWords>& pages) {
    static const QRegularExpression noteStart(u"^([\\x{2460}-\\x{2473}]$|注：|……)"_s);
    std::set<QString> out;
    for (const PageWords& page : pages) {
        double footer = -1;
        std::vector<double> noteLines;
        for (const Word& w : page) {
            if (w.text.startsWith(u"《Kelvora"_s)) footer = std::max(footer, w.yMin);
            if (noteStart.match(w.text).hasMatch()) noteLines.push_back(w.yMin);
        }
        for (const Word& w : page) {
            const bool inNote = std::any_of(noteLines.begin(), noteLines.end(),
                                            [&](double y) { return std::abs(y - w.yMin) < 0.5; });
            if (w.yMin < footer - 0.5 && !inNote) out.insert(w.text);
        }
    }
    return out;
}

// The whole text in drawing order with every blank and line break taken out, so that the lines
// of a wrapped cell read as one.
QString FlatText(const QString& pdf) {
    QString text = Run(u"pdftotext"_s, {u"-raw"_s, pdf, u"-"_s});
    text.remove(QRegularExpression(u"\\s"_s));
    return text;
}

// What a printout of `kind` shows of one lesson, by the kind's own choice of names: class,
// subject, teacher, venue, the week mark after the subject (or the first name).
QString LessonText(const WorkingSet& ws, ViewKind kind, int klass, const LessonEntry& e) {
    const workspace::CellTextOptions o = PrintCellDefaults(kind);
    QStringList lines;
    int markAt = 0;
    auto name = [](const std::string& s) { return QString::fromStdString(s); };
    if (o.className) lines << name(ws.Class(klass).name);
    if (o.subjectName) {
        markAt = static_cast<int>(lines.size());
        lines << name(ws.Subject(e.subject).name);
    }
    if (o.teacherName && e.teacher > 0) lines << name(ws.Teacher(e.teacher).name);
    if (o.venueName && e.venue > 0) lines << name(ws.Venue(e.venue).name);
    if (lines.isEmpty()) return {};
    if (e.weekValidity == kOddWeeks) lines[markAt] += u"[单周]"_s;
    if (e.weekValidity == kEvenWeeks) lines[markAt] += u"[双周]"_s;
    return lines.join(QString());
}

// The lessons a timetable shows, each with the class it is in.
std::vector<std::pair<int, LessonEntry>> LessonsOf(const WorkingSet& ws, const PrintPage& t) {
    std::vector<std::pair<int, LessonEntry>> out;
    for (int c = 1; c <= static_cast<int>(ws.classes.size()); ++c)
        for (int d = 2; d <= ws.format.LastDay(); ++d)
            for (int p = 1; p <= ws.format.PeriodCount(); ++p)
                for (const LessonEntry& e : ws.grid.Cell(d, p, c)) {
                    bool shown = false;
                    switch (t.kind) {
                        case ViewKind::ClassWeek:
                            shown = c == t.row;
                            break;
                        case ViewKind::TeacherWeek:
                            shown = e.teacher == t.row;
                            break;
                        case ViewKind::VenueWeek:
                            shown = e.venue == t.row;
                            break;
                        case ViewKind::ClassOverview:
                            shown = true;
                            break;
                        case ViewKind::GradeOverview:
                            shown = ws.Class(c).grade == t.row;
                            break;
                        case ViewKind::TeacherOverview:
                            shown = e.teacher > 0;
                            break;
                        case ViewKind::VenueOverview:
                            shown = e.venue > 0;
                            break;
                        case ViewKind::None:
                            break;
                    }
                    if (shown && e.subject > 0) out.emplace_back(c, e);
                }
    return out;
}

// The headings a timetable's table must show whole: the rows' names of an overview with the
// period labels, or the week grid's heading field; the days for both.
QStringList HeadingsOf(const WorkingSet& ws, const PrintPage& t) {
    QStringList out;
    static const char16_t* const kDays[] = {u"星期一", u"星期二", u"星期三", u"星期四",
                                            u"星期五", u"星期六", u"星期日"};
    for (int d = 0; d < 5; ++d) out << QString::fromUtf16(kDays[d]);
    if (ws.format.saturday) out << QString::fromUtf16(kDays[5]);
    if (ws.format.sunday) out << QString::fromUtf16(kDays[6]);
    auto name = [](const std::string& s) { return QString::fromStdString(s); };
    switch (t.kind) {
        case ViewKind::ClassWeek:
            out << u"班级名称："_s + name(ws.Class(t.row).name);
            break;
        case ViewKind::TeacherWeek:
            out << u"教师姓名："_s + name(ws.Teacher(t.row).name);
            break;
        case ViewKind::VenueWeek:
            out << u"场地名称："_s + name(ws.Venue(t.row).name);
            break;
        default: {
            for (int c = 1; c <= static_cast<int>(ws.classes.size()); ++c)
                if (t.kind == ViewKind::ClassOverview ||
                    (t.kind == ViewKind::GradeOverview && ws.Class(c).grade == t.row))
                    out << name(ws.Class(c).name);
            if (t.kind == ViewKind::TeacherOverview)
                for (const TeacherRow& r : ws.teachers) out << name(r.name);
            if (t.kind == ViewKind::VenueOverview)
                for (const VenueRow& r : ws.venues) out << name(r.name);
            // The periods of a day: early 早1.., morning 上1.., afternoon 下 going on from the
            // morning's numbers, evening 晚1...
            const ProjectFormat& f = ws.format;
            for (int i = 1; i <= f.early; ++i) out << u"早%1"_s.arg(i);
            for (int i = 1; i <= f.morning; ++i) out << u"上%1"_s.arg(i);
            for (int i = 1; i <= f.afternoon; ++i) out << u"下%1"_s.arg(f.morning + i);
            for (int i = 1; i <= f.evening; ++i) out << u"晚%1"_s.arg(i);
        }
    }
    return out;
}

// A scheduled sample school, loaded once per size.
const WorkingSet& Sample(projects::SampleSize size) {
    static std::map<projects::SampleSize, WorkingSet> schools;
    auto it = schools.find(size);
    if (it != schools.end()) return it->second;
    static QTemporaryDir dir;
    store::Database db;
    if (!db.Open(dir.filePath(u"s%1.db"_s.arg(static_cast<int>(size)))).isEmpty()) qFatal("no database");
    projects::SampleOptions options;
    options.size = size;
    options.scheduled = true;
    const auto school = projects::CreateSampleSchool(db.Connection(), options);
    if (!school) qFatal("no sample school");
    WorkingSet ws;
    if (!store::LoadWorkingSet(db.Connection(), school->kbid, ws).isEmpty()) qFatal("cannot load");
    return schools.emplace(size, std::move(ws)).first->second;
}

const WorkingSet& School(const QString& which) {
    if (which == u"generated"_s) {
        static const WorkingSet ws = test::GeneratedSchool(80, 250);
        return ws;
    }
    return Sample(which == u"small"_s ? projects::SampleSize::Small : projects::SampleSize::Medium);
}

// Every timetable of a kind; week grids of a large school: the first and last few.
std::vector<PrintPage> TimetablesOf(const WorkingSet& ws, ViewKind kind) {
    std::vector<PrintPage> out;
    int count = 0;
    switch (kind) {
        case ViewKind::ClassWeek:
            count = static_cast<int>(ws.classes.size());
            break;
        case ViewKind::TeacherWeek:
            count = static_cast<int>(ws.teachers.size());
            break;
        case ViewKind::VenueWeek:
            count = static_cast<int>(ws.venues.size());
            break;
        case ViewKind::GradeOverview:
            for (int g = 1; g <= static_cast<int>(ws.grades.size()); ++g) out.push_back({kind, g});
            return out;
        default:
            return {{kind, 0}};
    }
    for (int r = 1; r <= count; ++r)
        if (count <= 60 || r <= 6 || r > count - 6) out.push_back({kind, r});
    return out;
}

bool IsIdeograph(char32_t c) { return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF); }
bool IsRadical(char32_t c) { return c >= 0x2E80 && c <= 0x2FDF; }

void AddIdeographs(std::set<char32_t>& out, const QString& text) {
    for (const char32_t c : text.toUcs4())
        if (IsIdeograph(c)) out.insert(c);
}

void AddNames(std::set<char32_t>& out, const WorkingSet& ws) {
    auto add = [&](const std::string& s) { AddIdeographs(out, QString::fromStdString(s)); };
    add(ws.kbmc);
    for (const ClassRow& r : ws.classes) add(r.name), add(r.headTeacher);
    for (const TeacherRow& r : ws.teachers) add(r.name);
    for (const SubjectRow& r : ws.subjects) add(r.name);
    for (const VenueRow& r : ws.venues) add(r.name), add(r.keeper);
    for (const GradeRow& r : ws.grades) add(r.name);
}

}  // namespace

class PrintReadbackTest : public QObject {
    Q_OBJECT

private slots:
    void everyNameDayPeriodAndLessonReadsBack_data() {
        QTest::addColumn<QString>("school");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("paper");
        QTest::addColumn<int>("variant");  // overviews: the fit; week grids: grids per sheet
        for (const QString& school : {u"medium"_s, u"generated"_s})
            for (int k = 0; k <= static_cast<int>(ViewKind::VenueWeek); ++k) {
                const auto kind = static_cast<ViewKind>(k);
                if (!workspace::IsOverview(kind) && !workspace::IsWeekGrid(kind)) continue;
                for (const char* paper : {"A4", "A3"})
                    for (const int variant :
                         workspace::IsOverview(kind) ? std::vector<int>{0, 1, 2} : std::vector<int>{1, 4})
                        QTest::addRow("%s_kind%d_%s_%d", qPrintable(school), k, paper, variant)
                            << school << k << QString::fromUtf8(paper) << variant;
            }
    }
    void everyNameDayPeriodAndLessonReadsBack() {
        QFETCH(QString, school);
        QFETCH(int, kind);
        QFETCH(QString, paper);
        QFETCH(int, variant);
        const WorkingSet& ws = School(school);
        const auto k = static_cast<ViewKind>(kind);
        PrintSettings s;
        s.paperName = s.overviewPaperName = paper;
        if (workspace::IsOverview(k))
            s.classFit = s.teacherFit = s.venueFit = static_cast<OverviewFit>(variant);
        else
            s.gridsPerSheet = variant;
        PageOptions o;
        o.cellsByKind = true;
        o.date = u"2026/9/1"_s;
        const std::vector<PrintPage> timetables = TimetablesOf(ws, k);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(u"t.pdf"_s);
        PaintReport report;
        QCOMPARE(WritePdf(pdf, ws, timetables, s, o, {}, &report), QString());

        const std::set<QString> table = TableWords(Words(pdf));
        QStringList missing;
        for (const PrintPage& t : timetables)
            for (const QString& heading : HeadingsOf(ws, t))
                if (!table.count(heading)) missing << heading;
        missing.removeDuplicates();
        QVERIFY2(missing.isEmpty(),
                 qPrintable(u"headings not whole in the tables: "_s + missing.mid(0, 12).join(u" "_s)));

        const QString flat = FlatText(pdf);
        QStringList repeated;
        for (const PrintPage& t : timetables)
            for (const auto& [klass, e] : LessonsOf(ws, t)) {
                const QString text = LessonText(ws, t.kind, klass, e);
                QString shortMarks = text;
                shortMarks.replace(u"[单周]"_s, u"单"_s).replace(u"[双周]"_s, u"双"_s);
                if (!flat.contains(text) && !flat.contains(shortMarks)) missing << text;
                // The mark once per lesson: "音乐[单周]杨娟", never "音乐[单周]杨娟[单周]".
                const QString mark = e.weekValidity == kOddWeeks ? u"[单周]"_s : u"[双周]"_s;
                if ((e.weekValidity == kOddWeeks || e.weekValidity == kEvenWeeks) && text.count(mark) == 1 &&
                    !text.endsWith(mark) && flat.contains(text + mark))
                    repeated << text + mark;
            }
        missing.removeDuplicates();
        QVERIFY2(missing.isEmpty(),
                 qPrintable(u"lessons found nowhere: "_s + missing.mid(0, 12).join(u" "_s)));
        QVERIFY2(repeated.isEmpty(), qPrintable(repeated.mid(0, 5).join(u" "_s)));
        // A week mark is never broken inside its brackets ("音乐[" over "单周]"): every line of the
        // text as drawn closes each bracket it opens.
        const QString raw = Run(u"pdftotext"_s, {u"-raw"_s, pdf, u"-"_s});
        for (const QString& line : raw.split(u'\n'))
            QVERIFY2(line.count(u'[') == line.count(u']'), qPrintable(line));
        QVERIFY2(report.Complete(), qPrintable(DescribeReport(report).join(u"\n"_s)));
        QVERIFY(report.tablePoints >= kSmallestTablePoints - 0.01);
    }

    // Four grids on a sheet share one size of table text and one of heading lines, however
    // different their contents (a teacher with combined classes beside one with single lessons);
    // a lone grid stretched over A3 prints larger text than over A4, and that larger than as set.
    void gridsOfASheetShareTheirSizesAndAFilledGridGrowsItsText() {
        const WorkingSet& ws = School(u"medium"_s);
        PrintSettings s;
        s.gridsPerSheet = 4;
        PageOptions o;
        o.cellsByKind = true;
        QTemporaryDir dir;
        const QString pdf = dir.filePath(u"four.pdf"_s);
        std::vector<PrintPage> teachers;
        for (int t = 1; t <= static_cast<int>(ws.teachers.size()); ++t)
            teachers.push_back({ViewKind::TeacherWeek, t});
        QCOMPARE(WritePdf(pdf, ws, teachers, s, o), QString());
        // Heights of the words that start the heading lines and of the day names, sheet by sheet.
        std::vector<std::pair<std::set<int>, std::set<int>>>
            sheets;  // heading heights, day heights (1/100 pt)
        for (const PageWords& page : Words(pdf)) {
            sheets.emplace_back();
            for (const Word& w : page) {
                const int height = qRound((w.yMax - w.yMin) * 100);
                const QString& text = w.text;
                if (text.startsWith(u"教师姓名："_s) || text.startsWith(u"任教科目："_s) ||
                    text.startsWith(u"任教班级："_s))
                    sheets.back().first.insert(height);
                if (text == u"星期一"_s || text == u"星期五"_s) sheets.back().second.insert(height);
            }
        }
        int sheetsWithGrids = 0;
        for (const auto& [headings, days] : sheets) {
            if (days.empty()) continue;  // a sheet of notes
            ++sheetsWithGrids;
            QCOMPARE(headings.size(), size_t(1));
            QCOMPARE(days.size(), size_t(1));
        }
        QVERIFY(sheetsWithGrids >= static_cast<int>(ws.teachers.size() + 3) / 4);

        auto points = [&](const char* paper, bool fill) {
            PrintSettings one;
            one.paperName = QString::fromUtf8(paper);
            one.fillPage = fill;
            PaintReport r;
            const QString file = dir.filePath(u"one.pdf"_s);
            if (!WritePdf(file, ws, {{ViewKind::ClassWeek, 1}}, one, o, {}, &r).isEmpty()) return 0.0;
            return r.tablePoints;
        };
        const double asSet = points("A4", false), a4 = points("A4", true), a3 = points("A3", true);
        QVERIFY2(asSet < a4 && a4 < a3, qPrintable(u"%1 %2 %3"_s.arg(asSet).arg(a4).arg(a3)));
    }

    // Every ideograph of the sample schools' names, of the generated school's and of the
    // program's own Chinese texts (its sources), printed as names, comes back from the PDF's text
    // as itself: none as a Kangxi radical or a CJK radicals supplement character.
    void everyPrintedIdeographSearchesAsItself() {
        std::set<char32_t> wanted;
        for (const auto size :
             {projects::SampleSize::Small, projects::SampleSize::Medium, projects::SampleSize::Large})
            AddNames(wanted, Sample(size));
        AddNames(wanted, School(u"generated"_s));
        for (QDirIterator it(QStringLiteral(KELVORA_SOURCE_DIR), {u"*.cpp"_s, u"*.h"_s}, QDir::Files,
                             QDirIterator::Subdirectories);
             it.hasNext();) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly)) AddIdeographs(wanted, QString::fromUtf8(f.readAll()));
        }
        for (const char32_t c : {U'黄', U'龙', U'马', U'韦', U'一', U'示', U'周'}) QVERIFY(wanted.count(c));
        QVERIFY2(wanted.size() > 500, qPrintable(QString::number(wanted.size())));

        // The characters as teacher names of ten, in the teacher overview.
        WorkingSet ws = test::PrintSchool();
        ws.teachers.clear();
        QString chunk;
        auto flush = [&] {
            TeacherRow t;
            t.id = static_cast<int>(ws.teachers.size()) + 1;
            t.name = chunk.toStdString();
            ws.teachers.push_back(t);
            chunk.clear();
        };
        for (const char32_t c : wanted) {
            chunk += QString::fromUcs4(&c, 1);
            if (chunk.size() == 10) flush();
        }
        if (!chunk.isEmpty()) flush();
        ws.grid.Reset(ws.format.DayCount(), ws.format.PeriodCount(), static_cast<int>(ws.classes.size()));
        ws.grid.Append(2, 2, 1, LessonEntry{2, 1, 0});
        PrintSettings s;
        s.teacherFit = OverviewFit::Width;
        QTemporaryDir dir;
        const QString pdf = dir.filePath(u"names.pdf"_s);
        QCOMPARE(WritePdf(pdf, ws, {{ViewKind::TeacherOverview, 0}}, s, PageOptions{}), QString());
        const QString text = Run(u"pdftotext"_s, {pdf, u"-"_s});
        std::set<char32_t> found;
        QString radicals;
        for (const char32_t c : text.toUcs4()) {
            found.insert(c);
            if (IsRadical(c)) radicals += QString::fromUcs4(&c, 1);
        }
        QVERIFY2(radicals.isEmpty(), qPrintable(u"radicals in the text: "_s + radicals));
        QString lost;
        for (const char32_t c : wanted)
            if (!found.count(c)) lost += QString::fromUcs4(&c, 1);
        QVERIFY2(lost.isEmpty(), qPrintable(u"not in the text: "_s + lost));
    }

    // The substitution slip goes through the same repair of the text layer.
    void slipPdfSearchesAsTyped() {
        SlipTable slip;
        slip.title = u"代课单 黄慧"_s;
        slip.subtitle = u"示例学校 周一至周五"_s;
        slip.heads = {u"日期"_s,       u"星期"_s, u"节次"_s,          u"班级"_s,  u"课程"_s,
                      u"原任课教师"_s, u"安排"_s, u"代课/看班教师"_s, u"调换到"_s};
        slip.rows = {{u"2026-09-07"_s, u"周一"_s, u"第1节"_s, u"高一(1)班"_s, u"语文"_s, u"黄慧"_s, u"代课"_s,
                      u"龙马"_s, u""_s}};
        QTemporaryDir dir;
        const QString pdf = dir.filePath(u"slip.pdf"_s);
        QCOMPARE(WriteSlipsPdf(pdf, {slip}, PrintSettings{}), QString());
        const QString text = Run(u"pdftotext"_s, {pdf, u"-"_s});
        for (const QString& s : {u"代课单 黄慧"_s, u"示例学校"_s, u"周一"_s, u"龙马"_s, u"日期"_s})
            QVERIFY2(text.contains(s), qPrintable(s + u" missing from:\n"_s + text));
        for (const char32_t c : text.toUcs4()) QVERIFY2(!IsRadical(c), qPrintable(text));
    }
};

QTEST_MAIN(PrintReadbackTest)
#include "print_readback_test.moc"
