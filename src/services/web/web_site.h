#pragma once
// A static web site of a project's timetables: index.html listing the grades with their classes,
// the teachers and the venues, and one page per timetable (every class, teacher and venue week
// grid and the class, grade, teacher and venue overviews) with the cell texts of the screen.
//
// Pages are self-contained: inline CSS that fits a phone and a desktop, no script, no external
// file. Every page names the project and the date of the export. Every name is HTML-escaped.
// Page file names come from the database keys (class-12.html), so they stay the same across
// exports and renames. The folder is refreshed (web::OutputFolder): pages of things that are gone
// are removed, other files are left alone.

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "engine/model/working_set.h"
#include "services/views/cell_text.h"
#include "services/views/view_layout.h"

namespace kelvora::web {

// "&", "<", ">", '"' and "'" as character references.
QString HtmlEscape(const QString& text);

struct SitePage {
    QString fileName;  // e.g. "class-12.html"
    QString title;     // e.g. "高一(1)班 课表"
    workspace::ViewKind kind = workspace::ViewKind::None;
    int row = 0;  // WorkingSet row of the class, grade, teacher or venue (0 for the overviews)
};

// Every timetable page of the site, in the order of the index.
std::vector<SitePage> SitePages(const WorkingSet& ws);

struct SiteOptions {
    workspace::CellTextOptions cells;        // the display options of the screen
    QDate date;                              // date of the export, shown on every page
    std::function<void(int, int)> progress;  // (done, total) after each page
};

// The HTML of one timetable page and of the index.
QString PageHtml(const WorkingSet& ws, const SitePage& page, const SiteOptions& options);
QString IndexHtml(const WorkingSet& ws, const std::vector<SitePage>& pages, const SiteOptions& options);

struct SiteOutcome {
    QString error;        // empty on success
    int pages = 0;        // pages written, index.html included
    QStringList removed;  // pages of an earlier export removed
};

// Writes the site into the folder `dir` (created when missing).
SiteOutcome ExportWebSite(const QString& dir, const WorkingSet& ws, const SiteOptions& options);

}  // namespace kelvora::web
