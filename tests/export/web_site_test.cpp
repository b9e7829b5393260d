// The web page set: what each page holds, that names stay text, that pages need nothing from
// outside, and that a second export refreshes the folder without touching files it did not write.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "export_school.h"
#include "services/views/view_texts.h"
#include "services/web/output_folder.h"
#include "services/web/web_site.h"

using namespace Qt::StringLiterals;
using namespace kelvora;
using workspace::ViewKind;

namespace {

// Checks the web export: HtmlEscape, the HTML of each page and of the index, SafeFileName, and
// ExportWebSite writing a folder of pages. The page tests build ExportSchool's working set, list
// its pages with SitePages, and compare each page with the texts the screen view shows through
// BuildViewModel and FillViewTexts, for several cell option sets. The folder tests each get a
// fresh temporary folder. They check that a second export removes only pages it wrote before,
// never touches paths outside the folder, keeps the old site when a page cannot be written, and
// leaves unchanged pages as they are. Every page gets the fixed date kDate, so its text is
// predictable.
const QDate kDate(2025, 9, 3);

// Each test builds its options here, so every page carries kDate and only the cell options vary.
web::SiteOptions Options(workspace::CellTextOptions cells = {}) {
    web::SiteOptions o;
    o.cells = cells;
    o.date = kDate;
    return o;
}

// Returns an empty string when the file cannot be opened, so a missing file never matches
// non-empty expected text.
QString Read(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

TEST(HtmlEscape, EveryMarkupCharacterBecomesAReference) {
    EXPECT_EQ(web::HtmlEscape(u"<b>&\"'\\班"_s), u"&lt;b&gt;&amp;&quot;&#39;\\班"_s);
    // Text that is already escaped is escaped again: the ampersand of &amp; becomes &amp;amp;.
    EXPECT_EQ(web::HtmlEscape(u"&amp;"_s), u"&amp;amp;"_s);
}

TEST(WebSite, PagesShowTheScreensCellTextsForEveryOptionSet) {
    const WorkingSet ws = test::ExportSchool();
    const workspace::CellTextOptions optionSets[] = {{false, true, false, false},
                                                     {true, true, true, true},
                                                     {false, false, false, false},
                                                     {true, false, false, true}};
    for (const workspace::CellTextOptions& cells : optionSets) {
        for (const web::SitePage& page : web::SitePages(ws)) {
            const QString html = web::PageHtml(ws, page, Options(cells));
            const workspace::ViewModel view = workspace::BuildViewModel(ws, page.kind, page.row);
            // Every non-empty body text of the screen appears as one cell, lines split by <br>.
            int lessonCells = 0;
            // Each non-empty screen text must appear as one lesson cell, with its lines escaped
            // and joined by <br>. The count check after the loop makes sure the page has no extra
            // lesson cells.
            for (const QString& text : workspace::FillViewTexts(ws, view, cells)) {
                if (text.isEmpty()) continue;
                ++lessonCells;
                QStringList lines = text.split(workspace::kCellLineBreak);
                for (QString& l : lines) l = web::HtmlEscape(l);
                const QString cell = u"<td class=\"lesson\">"_s + lines.join(u"<br>"_s) + u"</td>"_s;
                EXPECT_TRUE(html.contains(cell))
                    << page.fileName.toStdString() << " lacks " << cell.toStdString();
            }
            EXPECT_EQ(html.count(u"<td class=\"lesson\">"_s), lessonCells) << page.fileName.toStdString();
        }
    }
}

TEST(WebSite, EveryPageNamesProjectAndDateAndNeedsNothingFromOutside) {
    const WorkingSet ws = test::ExportSchool();
    std::vector<web::SitePage> pages = web::SitePages(ws);
    QStringList htmls;
    for (const web::SitePage& p : pages) htmls << web::PageHtml(ws, p, Options({true, true, true, true}));
    htmls << web::IndexHtml(ws, pages, Options());
    // The lookahead lets through only index.html and names shaped like class-22.html; any other
    // src or href value counts as something fetched from outside.
    const QRegularExpression external(u"(src|href)\\s*=\\s*\"(?!index\\.html\"|[a-z]+-?\\d*\\.html\")"_s);
    for (const QString& html : htmls) {
        EXPECT_TRUE(html.contains(u"<meta name=\"viewport\""_s));
        EXPECT_TRUE(html.contains(u"实验中学 2025-2026 第一学期"_s));
        EXPECT_TRUE(html.contains(u"2025-09-03"_s));
        EXPECT_FALSE(html.contains(u"<script"_s, Qt::CaseInsensitive));
        EXPECT_FALSE(html.contains(u"<link"_s, Qt::CaseInsensitive));
        EXPECT_FALSE(html.contains(u"@import"_s));
        EXPECT_FALSE(html.contains(u"url("_s));
        EXPECT_FALSE(external.match(html).hasMatch()) << external.match(html).captured().toStdString();
        // The class named <b>&"'\ is text wherever it appears.
        EXPECT_FALSE(html.contains(u"<b>"_s));
    }
}

TEST(WebSite, IndexLinksEveryPageByItsName) {
    const WorkingSet ws = test::ExportSchool();
    const std::vector<web::SitePage> pages = web::SitePages(ws);
    const QString index = web::IndexHtml(ws, pages, Options());
    // 3 classes, 3 teachers, 1 venue, 2 grades and 3 overviews of the whole school.
    ASSERT_EQ(pages.size(), 12u);
    for (const web::SitePage& p : pages)
        EXPECT_TRUE(index.contains(u"href=\""_s + p.fileName + u'"')) << p.fileName.toStdString();
    // The class whose name holds markup appears as link text only in its escaped form.
    EXPECT_TRUE(index.contains(u">&lt;b&gt;&amp;&quot;&#39;\\班</a>"_s));
    EXPECT_TRUE(index.contains(u"href=\"class-22.html\""_s));
    EXPECT_TRUE(index.contains(u"href=\"teacher-31.html\""_s));
    EXPECT_TRUE(index.contains(u"href=\"venue-51.html\""_s));
    EXPECT_TRUE(index.contains(u"href=\"grade-12.html\""_s));
}

// Each test gets its own temporary folder, which is removed at the end. Touch writes files the
// export did not make.
class WebFolderTest : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    QString Path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }
    static void Touch(const QString& path, const QByteArray& bytes = "mine") {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

TEST_F(WebFolderTest, RefreshRemovesGonePagesAndLeavesOtherFilesAlone) {
    WorkingSet ws = test::ExportSchool();
    Touch(Path(u"notes.txt"_s));
    Touch(Path(u"class-99.html"_s), "a page the user made");  // looks like ours, was not written by us
    int progressCalls = 0;
    web::SiteOptions options = Options();
    // Progress is reported once for each written file, with done counting from 1 up to 13: the 12
    // pages plus index.html.
    options.progress = [&](int done, int total) {
        ++progressCalls;
        EXPECT_EQ(total, 13);
        EXPECT_EQ(done, progressCalls);
    };
    const web::SiteOutcome first = web::ExportWebSite(m_dir.path(), ws, options);
    ASSERT_EQ(first.error, QString());
    EXPECT_EQ(first.pages, 13);
    EXPECT_EQ(progressCalls, 13);
    EXPECT_TRUE(QFile::exists(Path(u"index.html"_s)));
    EXPECT_TRUE(QFile::exists(Path(u"venue-51.html"_s)));

    // The venue and the third teacher are gone; the first class is renamed.
    ws.venues.clear();
    // Removes the third teacher's lessons and clears the venue of every lesson in each cell of the
    // three classes, so no page still refers to either.
    for (int c = 1; c <= 3; ++c)
        for (int d = 2; d <= ws.format.LastDay(); ++d)
            for (int p = 1; p <= ws.format.PeriodCount(); ++p) {
                KBCell cell = ws.grid.Cell(d, p, c);
                std::erase_if(cell, [](const LessonEntry& e) { return e.teacher == 3; });
                for (LessonEntry& e : cell) e.venue = 0;
                ws.grid.SetCell(d, p, c, cell);
            }
    ws.teachers.pop_back();
    ws.classes[0].name = "高一(一)班";
    const web::SiteOutcome second = web::ExportWebSite(m_dir.path(), ws, Options());
    ASSERT_EQ(second.error, QString());
    // removed lists only the two pages the first export wrote that the new set no longer has;
    // class-99.html and notes.txt are not among them.
    EXPECT_EQ(second.removed, (QStringList{u"teacher-33.html"_s, u"venue-51.html"_s}));
    EXPECT_FALSE(QFile::exists(Path(u"venue-51.html"_s)));
    EXPECT_FALSE(QFile::exists(Path(u"teacher-33.html"_s)));
    EXPECT_TRUE(Read(Path(u"class-21.html"_s)).contains(u"高一(一)班"_s));
    EXPECT_FALSE(Read(Path(u"index.html"_s)).contains(u"物理实验室"_s));
    EXPECT_EQ(Read(Path(u"notes.txt"_s)), u"mine"_s);
    EXPECT_EQ(Read(Path(u"class-99.html"_s)), u"a page the user made"_s);
}

TEST_F(WebFolderTest, AListEditedByHandCannotRemoveAnythingOutsideTheFolder) {
    QTemporaryDir outside;
    const QString victim = QDir(outside.path()).filePath(u"keep.html"_s);
    Touch(victim);
    const QString site = Path(u"site"_s);
    ASSERT_TRUE(QDir().mkpath(site));
    const QString relative = QDir(site).relativeFilePath(victim);
    QFile list(QDir(site).filePath(QString::fromUtf16(web::kManifestName)));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    // The manifest names the outside file by a relative path and by its absolute path, and also
    // lists .. and ., none of which may be removed.
    list.write((relative + u"\n"_s + victim + u"\n..\n.\n"_s).toUtf8());
    list.close();
    ASSERT_TRUE(QDir(site).mkdir(u"sub"_s));  // a folder named in the list is not removed either
    list.open(QIODevice::Append);
    list.write("sub\n");
    list.close();
    const web::SiteOutcome out = web::ExportWebSite(site, test::ExportSchool(), Options());
    ASSERT_EQ(out.error, QString());
    // Nothing listed is removed, because every entry either leaves the folder, names the folder
    // itself, or is a folder.
    EXPECT_TRUE(out.removed.isEmpty());
    EXPECT_TRUE(QFile::exists(victim));
    EXPECT_TRUE(QDir(site).exists(u"sub"_s));
}

TEST_F(WebFolderTest, AFailedExportLeavesTheEarlierSiteWholeAndNoTemporaryFiles) {
    WorkingSet ws = test::ExportSchool();
    ASSERT_EQ(web::ExportWebSite(m_dir.path(), ws, Options()).error, QString());
    const QString index = Read(Path(u"index.html"_s));
    const QString teacher = Read(Path(u"teacher-31.html"_s));
    // A folder where a page of the new set must go: that page cannot be written.
    ws.classes[2].id = 77;
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(u"class-77.html"_s));
    ws.teachers[0].name = "王芳芳";
    const web::SiteOutcome out = web::ExportWebSite(m_dir.path(), ws, Options());
    EXPECT_TRUE(out.error.contains(u"class-77.html"_s)) << out.error.toStdString();
    // The earlier index and teacher page are unchanged, and class-23.html, which the failed set no
    // longer has, is still there.
    EXPECT_EQ(Read(Path(u"index.html"_s)), index);
    EXPECT_EQ(Read(Path(u"teacher-31.html"_s)), teacher);
    EXPECT_TRUE(QFile::exists(Path(u"class-23.html"_s)));
    // No leftover .tmp files remain after the failure, hidden ones included.
    EXPECT_TRUE(QDir(m_dir.path()).entryList({u"*.tmp"_s}, QDir::Files | QDir::Hidden).isEmpty());
    // Pages are readable by everyone (a web server serves them).
    EXPECT_TRUE(QFile::permissions(Path(u"index.html"_s)) & QFile::ReadOther);
}

TEST_F(WebFolderTest, UnchangedPagesAreLeftAsTheyAreAndChangedOnesReplaced) {
    WorkingSet ws = test::ExportSchool();
    ASSERT_EQ(web::ExportWebSite(m_dir.path(), ws, Options()).error, QString());
    // Back-dating two pages shows which files the second export rewrote.
    const QDateTime past(QDate(2020, 1, 1), QTime(8, 0));
    for (const QString& name : {u"class-21.html"_s, u"class-23.html"_s}) {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(past, QFileDevice::FileModificationTime));
    }
    ws.classes[0].name = "高一(一)班";  // changes class-21.html (and the overviews), not class-23.html
    ASSERT_EQ(web::ExportWebSite(m_dir.path(), ws, Options()).error, QString());
    // class-23.html keeps its old time because its content did not change; class-21.html gets a
    // new time.
    EXPECT_EQ(QFileInfo(Path(u"class-23.html"_s)).lastModified(), past);
    EXPECT_NE(QFileInfo(Path(u"class-21.html"_s)).lastModified(), past);
    EXPECT_TRUE(Read(Path(u"class-21.html"_s)).contains(u"高一(一)班"_s));
}

TEST_F(WebFolderTest, APathThatIsAFileIsRefused) {
    Touch(Path(u"plain"_s));
    const web::SiteOutcome out = web::ExportWebSite(Path(u"plain"_s), test::ExportSchool(), Options());
    EXPECT_TRUE(out.error.contains(u"不是文件夹"_s)) << out.error.toStdString();
    // The refusal leaves the file's content as it was.
    EXPECT_EQ(Read(Path(u"plain"_s)), u"mine"_s);
}

// Path separators and reserved characters become underscores, and leading dots and trailing dots
// or spaces are dropped. A name left empty, or made only of dots, becomes a single underscore.
TEST(SafeFileName, KeepsNamesReadableAndLegal) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"高一(1)班", "高一(1)班"},
        {"a/b\\c", "a_b_c"},
        {"<b>&\"'", "_b_&_'"},
        {"..", "_"},
        {".hidden", "hidden"},
        {"name. ", "name"},
        {"", "_"},
        {"a:b*c?d|e", "a_b_c_d_e"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(web::SafeFileName(QString::fromUtf8(c.in)).toStdString(), c.out) << c.in;
}

}  // namespace
