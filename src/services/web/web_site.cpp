/*
 * Turns a WorkingSet into a static web site of timetable pages written through OutputFolder.
 * SitePages lists one page per view: the class, grade, teacher and venue overviews and the week
 * grid of each class, teacher and venue, each with file name, title, kind and row. PageHtml builds
 * that view's model, fills its cell texts and renders them as an HTML table between a shared
 * header and footer. IndexHtml links the pages, grouped into class, teacher and venue sections.
 * ExportWebSite writes every page and then the index, and only then calls Finish, so nothing
 * replaces the old site until every write has succeeded.
 */
#include "services/web/web_site.h"

#include <algorithm>

#include "services/views/name_order.h"
#include "services/views/view_texts.h"
#include "services/web/output_folder.h"

namespace kelvora::web {
using namespace Qt::StringLiterals;
using workspace::ViewKind;

namespace {

// QString::fromStdString reads the bytes as UTF-8.
QString Name(const std::string& s) { return QString::fromStdString(s); }

// One style sheet in every page. Wide tables scroll inside their box on a narrow screen, so the
// page itself never needs zooming.
constexpr char16_t kStyle[] =
    uR"(
*{box-sizing:border-box}
body{margin:0;padding:16px;font-family:"Noto Sans CJK SC","Source Han Sans SC","PingFang SC","Microsoft YaHei",sans-serif;color:#1d2733;background:#f4f6f9;line-height:1.45}
header{margin-bottom:12px}
header .project{font-size:14px;color:#4a5868}
header .project a{color:#1f5fa8;text-decoration:none}
h1{font-size:22px;margin:4px 0 0}
h2{font-size:18px;margin:20px 0 8px;border-bottom:1px solid #d5dbe3;padding-bottom:4px}
h3{font-size:15px;margin:12px 0 6px;color:#33414f}
.scroll{overflow-x:auto;-webkit-overflow-scrolling:touch;background:#fff;border:1px solid #c9d1db;border-radius:4px}
table{border-collapse:collapse;width:100%}
.narrow{max-width:1100px}
th,td{border:1px solid #c9d1db;padding:6px 4px;text-align:center;vertical-align:middle;font-size:14px;word-break:keep-all}
th{background:#e8eef6;font-weight:600;white-space:nowrap}
td{min-width:4.5em;height:2.6em}
td.lesson{background:#fdfdfe}
table.overview th,table.overview td{font-size:12px;padding:3px 2px;min-width:2.6em;height:auto}
table.overview td{white-space:nowrap}
ul.links{list-style:none;margin:0;padding:0;display:flex;flex-wrap:wrap;gap:6px}
ul.links a{display:block;padding:6px 12px;background:#fff;border:1px solid #c9d1db;border-radius:4px;color:#1f5fa8;text-decoration:none}
ul.links a:hover{background:#e8eef6}
footer{margin-top:16px;font-size:12px;color:#66717d}
@media (max-width:600px){body{padding:8px}h1{font-size:18px}th,td{font-size:12px;padding:3px 2px}td{min-width:3.4em}}
@media print{body{background:#fff;padding:0}.scroll{border:0;overflow:visible}header .project a{color:inherit}}
)";

// The title is escaped both in <title> and in <h1>. With linkIndex the project name links back to
// index.html; the index page itself passes false.
QString PageStart(const QString& title, const QString& project, bool linkIndex) {
    QString html;
    html += u"<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"_s;
    html += u"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"_s;
    html += u"<meta name=\"generator\" content=\"Kelvora\">\n"_s;
    html += u"<title>"_s + HtmlEscape(title) + u" - "_s + HtmlEscape(project) + u"</title>\n"_s;
    html += u"<style>"_s + QString::fromUtf16(kStyle) + u"</style>\n</head>\n<body>\n<header>\n"_s;
    html +=
        u"<div class=\"project\">"_s +
        (linkIndex ? u"<a href=\"index.html\">"_s + HtmlEscape(project) + u"</a>"_s : HtmlEscape(project)) +
        u"</div>\n"_s;
    html += u"<h1>"_s + HtmlEscape(title) + u"</h1>\n</header>\n<main>\n"_s;
    return html;
}

QString PageEnd(const QString& project, const QDate& date) {
    return u"</main>\n<footer>"_s + HtmlEscape(project) + u" · 导出日期："_s +
           date.toString(u"yyyy-MM-dd"_s) + u"</footer>\n</body>\n</html>\n"_s;
}

QString CellHtml(const QString& text) {
    // Each line is escaped separately, so the joining <br> tags are the only markup in the cell.
    QStringList lines = text.split(workspace::kCellLineBreak);
    for (QString& l : lines) l = HtmlEscape(l);
    return lines.join(u"<br>"_s);
}

// The grid of a view as a table: merged labels become rowspan/colspan header cells, body cells
// hold the lines of the cell text.
QString TableHtml(const workspace::GridLayout& layout, const std::vector<QString>& texts, bool overview) {
    const int rows = layout.rows;
    const int cols = layout.cols;
    // Both vectors are indexed row-major like the texts. labelAt holds the anchor cell of each
    // label. covered marks every other cell under a span, so the row loop skips it as
    // rowspan/colspan require. Example: a label at (0, 0) with rowSpan 2 covers (1, 0). Labels
    // whose anchor lies outside the grid are dropped, and when two labels share an anchor the
    // later one wins.
    std::vector<const workspace::GridLabel*> labelAt(size_t(std::max(0, rows * cols)), nullptr);
    std::vector<bool> covered(labelAt.size(), false);
    for (const workspace::GridLabel& l : layout.labels) {
        if (l.row < 0 || l.col < 0 || l.row >= rows || l.col >= cols) continue;
        labelAt[size_t(l.row * cols + l.col)] = &l;
        for (int r = l.row; r < std::min(rows, l.row + l.rowSpan); ++r)
            for (int c = l.col; c < std::min(cols, l.col + l.colSpan); ++c)
                if (r != l.row || c != l.col) covered[size_t(r * cols + c)] = true;
    }
    // Overviews get the small-font overview table. Week grids also get the width cap of .narrow.
    QString html = overview ? u"<div class=\"scroll\"><table class=\"overview\">\n"_s
                            : u"<div class=\"scroll narrow\"><table class=\"week\">\n"_s;
    for (int r = 0; r < rows; ++r) {
        html += u"<tr>"_s;
        for (int c = 0; c < cols; ++c) {
            const size_t i = size_t(r * cols + c);
            if (covered[i]) continue;
            if (const workspace::GridLabel* l = labelAt[i]) {
                html += u"<th"_s;
                // Spans are clipped to the rows and columns left, so a label near the edge cannot
                // stretch the table beyond the grid.
                if (l->rowSpan > 1) html += u" rowspan=\"%1\""_s.arg(std::min(l->rowSpan, rows - r));
                if (l->colSpan > 1) html += u" colspan=\"%1\""_s.arg(std::min(l->colSpan, cols - c));
                html += u'>' + HtmlEscape(l->text) + u"</th>"_s;
            } else if (r < layout.fixedRows || c < layout.fixedCols) {
                html += u"<th></th>"_s;
            } else if (i < texts.size() && !texts[i].isEmpty()) {
                html += u"<td class=\"lesson\">"_s + CellHtml(texts[i]) + u"</td>"_s;
            } else {
                html += u"<td></td>"_s;
            }
        }
        html += u"</tr>\n"_s;
    }
    html += u"</table></div>\n"_s;
    return html;
}

QString Link(const SitePage& page, const QString& text) {
    // The file name is escaped as well because it is placed inside a quoted href attribute.
    return u"<li><a href=\""_s + HtmlEscape(page.fileName) + u"\">"_s + HtmlEscape(text) + u"</a></li>"_s;
}

}  // namespace

// Replaces the five characters that are special in HTML, so the result can go into element text
// and into attribute values quoted with either quote mark. Every other character passes through
// unchanged.
QString HtmlEscape(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
            case u'&':
                out += u"&amp;"_s;
                break;
            case u'<':
                out += u"&lt;"_s;
                break;
            case u'>':
                out += u"&gt;"_s;
                break;
            case u'"':
                out += u"&quot;"_s;
                break;
            case u'\'':
                out += u"&#39;"_s;
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The order is: all classes, each grade, each class in grade order, all teachers, each teacher by
// name, all venues, each venue. Pages are written in this order, and the index's teacher and venue
// lists follow it. File names use the grade's Key() and the class, teacher or venue id.
std::vector<SitePage> SitePages(const WorkingSet& ws) {
    std::vector<SitePage> pages;
    pages.push_back({u"classes.html"_s, u"班级总课表"_s, ViewKind::ClassOverview, 0});
    for (int g = 1; g <= int(ws.grades.size()); ++g)
        pages.push_back({u"grade-%1.html"_s.arg(ws.Grade(g).Key()), Name(ws.Grade(g).name) + u" 总课表"_s,
                         ViewKind::GradeOverview, g});
    for (int c : workspace::ClassesInGradeOrder(ws))
        pages.push_back({u"class-%1.html"_s.arg(ws.Class(c).id), Name(ws.Class(c).name) + u" 课表"_s,
                         ViewKind::ClassWeek, c});
    pages.push_back({u"teachers.html"_s, u"教师总课表"_s, ViewKind::TeacherOverview, 0});
    for (int t : app::TeacherRowsByName(ws))
        pages.push_back({u"teacher-%1.html"_s.arg(ws.Teacher(t).id), Name(ws.Teacher(t).name) + u" 课表"_s,
                         ViewKind::TeacherWeek, t});
    pages.push_back({u"venues.html"_s, u"场地总课表"_s, ViewKind::VenueOverview, 0});
    for (int v : workspace::VenuesInOrder(ws))
        pages.push_back({u"venue-%1.html"_s.arg(ws.Venue(v).id), Name(ws.Venue(v).name) + u" 课表"_s,
                         ViewKind::VenueWeek, v});
    return pages;
}

QString PageHtml(const WorkingSet& ws, const SitePage& page, const SiteOptions& options) {
    const QString project = Name(ws.kbmc);
    const workspace::ViewModel view = workspace::BuildViewModel(ws, page.kind, page.row);
    // Every page, unlike the index, links its project name back to index.html.
    QString html = PageStart(page.title, project, true);
    html += TableHtml(view.layout, workspace::FillViewTexts(ws, view, options.cells),
                      workspace::IsOverview(page.kind));
    html += PageEnd(project, options.date);
    return html;
}

QString IndexHtml(const WorkingSet& ws, const std::vector<SitePage>& pages, const SiteOptions& options) {
    const QString project = Name(ws.kbmc);
    QString html = PageStart(u"课程表"_s, project, false);
    // Linear search for the first page of that kind and row; nullptr when SitePages made none.
    auto find = [&](ViewKind kind, int row) -> const SitePage* {
        for (const SitePage& p : pages)
            if (p.kind == kind && p.row == row) return &p;
        return nullptr;
    };
    html += u"<h2>班级课表</h2>\n"_s;
    if (const SitePage* all = find(ViewKind::ClassOverview, 0))
        html += u"<ul class=\"links\">"_s + Link(*all, all->title) + u"</ul>\n"_s;
    // Each grade lists its own overview and then its classes in class order. A class link is added
    // only when its page exists.
    for (int g = 1; g <= int(ws.grades.size()); ++g) {
        html += u"<h3>"_s + HtmlEscape(Name(ws.Grade(g).name)) + u"</h3>\n<ul class=\"links\">"_s;
        if (const SitePage* overview = find(ViewKind::GradeOverview, g))
            html += Link(*overview, u"年级总课表"_s);
        for (int c : workspace::ClassesOfGrade(ws, g))
            if (const SitePage* p = find(ViewKind::ClassWeek, c)) html += Link(*p, Name(ws.Class(c).name));
        html += u"</ul>\n"_s;
    }
    html += u"<h2>教师课表</h2>\n<ul class=\"links\">"_s;
    // Iterates the page list rather than the WorkingSet, so the teacher links follow SitePages'
    // name order.
    for (const SitePage& p : pages)
        if (p.kind == ViewKind::TeacherOverview) html += Link(p, p.title);
    for (const SitePage& p : pages)
        if (p.kind == ViewKind::TeacherWeek) html += Link(p, Name(ws.Teacher(p.row).name));
    html += u"</ul>\n<h2>场地课表</h2>\n<ul class=\"links\">"_s;
    for (const SitePage& p : pages)
        if (p.kind == ViewKind::VenueOverview) html += Link(p, p.title);
    for (const SitePage& p : pages)
        if (p.kind == ViewKind::VenueWeek) html += Link(p, Name(ws.Venue(p.row).name));
    html += u"</ul>\n"_s;
    html += PageEnd(project, options.date);
    return html;
}

SiteOutcome ExportWebSite(const QString& dir, const WorkingSet& ws, const SiteOptions& options) {
    SiteOutcome out;
    auto folder = OutputFolder::Open(dir, &out.error);
    if (!folder) return out;
    const std::vector<SitePage> pages = SitePages(ws);
    // The total counts the index as one extra page. progress receives the number of pages done so
    // far after each write.
    const int total = int(pages.size()) + 1;
    for (const SitePage& page : pages) {
        // The first failing write stops the export. The folder is then destroyed without Finish,
        // which discards its staged temporary files.
        if (QString e = folder->Write(page.fileName, PageHtml(ws, page, options).toUtf8()); !e.isEmpty()) {
            out.error = e;
            return out;
        }
        ++out.pages;
        if (options.progress) options.progress(out.pages, total);
    }
    // The index last: a reader following its links finds every page already there.
    if (QString e = folder->Write(u"index.html"_s, IndexHtml(ws, pages, options).toUtf8()); !e.isEmpty()) {
        out.error = e;
        return out;
    }
    ++out.pages;
    if (options.progress) options.progress(out.pages, total);
    // Finish moves the staged files into place and removes old pages this export did not write;
    // their names go to out.removed. out.pages still counts the written pages when Finish fails.
    out.error = folder->Finish(&out.removed);
    return out;
}

}  // namespace kelvora::web
