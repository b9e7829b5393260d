/*
 * Provides the two export dialogs reached from the main window's commands: one writes calendar
 * files for the current timetable or for groups of timetables, the other writes a folder of web
 * pages. Each dialog builds its options above a footer from AddExportFooter, whose export button
 * runs the dialog's OkBtnClick. That checks the input, asks for a destination, shows a wait cursor
 * while the calendar or web service writes, drives the progress bar and reports the outcome. File
 * and folder prompts go through replaceable choosers held in function-local statics, and fall back
 * to the safe file dialog when none is set.
 */
#include "forms/export/export_forms.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

#include "forms/common/file_chooser.h"
#include "forms/common/report_list.h"
#include "forms/shell/dialog_util.h"
#include "forms/shell/messenger.h"
#include "services/calendar/calendar_export.h"
#include "services/term/term.h"
#include "services/views/cell_text.h"
#include "services/web/web_site.h"
#include "store/database.h"

namespace kelvora::exports {
using namespace Qt::StringLiterals;
using calendar::Owner;

namespace {

// Empty until SetIcsFileChooser stores one; while it is set, ChooseIcsFile skips the file dialog
// for the whole program.
PathChooser& IcsChooser() {
    static PathChooser chooser;
    return chooser;
}
PathChooser& FolderChooser() {
    static PathChooser chooser;
    return chooser;
}

QString ChooseIcsFile(QWidget* parent, const QString& proposed) {
    // A set chooser gets the caption and the proposed path but no filter, and its result is used
    // as it is.
    if (IcsChooser()) return IcsChooser()(parent, u"导出日历文件"_s, proposed);
    return forms::ChooseFileSafely(parent, forms::FileDialogMode::Save, u"导出日历文件"_s, proposed,
                                   u"日历文件 (*.ics)"_s);
}

QString ChooseFolder(QWidget* parent, const QString& caption, const QString& proposed) {
    if (FolderChooser()) return FolderChooser()(parent, caption, proposed);
    // Folder mode takes no filter.
    return forms::ChooseFileSafely(parent, forms::FileDialogMode::Folder, caption, proposed, {});
}

QString DocumentsDir() {
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the current folder when the platform reports no documents folder.
    return docs.isEmpty() ? QDir::currentPath() : docs;
}

// The class, teacher or venue of a tree node as a calendar owner; row 0 for other nodes.
std::pair<Owner, int> OwnerOfNode(const app::TreeNodeRef& node) {
    // A row of 0 marks a node that is not a class, teacher or venue; the calendar dialog reads
    // that as no current timetable.
    switch (node.kind) {
        case app::TreeNodeRef::Class:
            return {Owner::Class, node.row};
        case app::TreeNodeRef::Teacher:
            return {Owner::Teacher, node.row};
        case app::TreeNodeRef::Venue:
            return {Owner::Venue, node.row};
        default:
            return {Owner::Class, 0};
    }
}

// The end both export dialogs share: a wrapped hint, the progress bar and the 导出/取消 row;
// 导出 runs `run`. Returns the progress bar.
template <typename Run>
QProgressBar* AddExportFooter(QDialog* dialog, QVBoxLayout* layout, const QString& hintText, Run run) {
    auto* hint = new QLabel(hintText);
    hint->setWordWrap(true);
    auto* progress = new QProgressBar;
    progress->setObjectName(u"ProgressBar1"_s);
    progress->setTextVisible(false);
    progress->setValue(0);
    QPushButton* ok = forms::DialogButton(u"导出"_s, u"OkBtn"_s);
    QPushButton* cancel = forms::DialogButton(u"取消"_s, u"CancelBtn"_s);
    // Unlike the DialogButton default, the export button is made the dialog's default, so Enter
    // exports.
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, run);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addWidget(hint);
    layout->addWidget(progress);
    layout->addLayout(row);
    return progress;
}

}  // namespace

void SetIcsFileChooser(PathChooser chooser) { IcsChooser() = std::move(chooser); }
void SetFolderChooser(PathChooser chooser) { FolderChooser() = std::move(chooser); }

// ---- calendar files -------------------------------------------------------------------------------

TKBIcsExportForm::TKBIcsExportForm(QSqlDatabase db, const WorkingSet& ws, const app::TreeNodeRef& node,
                                   QWidget* parent)
    : QDialog(parent), m_db(std::move(db)), m_ws(ws), m_node(node) {
    setObjectName(u"TKBIcsExportForm"_s);
    setWindowTitle(u"导出日历"_s);
    resize(460, 360);
    const auto [owner, row] = OwnerOfNode(node);
    // For a class, teacher or venue node, the current option shows the node's text in brackets and
    // starts checked; for any other node it is disabled and the all-teachers option is checked
    // instead.
    m_current = new QRadioButton(row > 0 ? u"当前课表（%1）"_s.arg(node.text) : u"当前课表"_s);
    m_current->setObjectName(u"CurrentRadioButton"_s);
    m_current->setEnabled(row > 0);
    m_classes = new QRadioButton(u"全部班级课表"_s);
    m_classes->setObjectName(u"ClassRadioButton"_s);
    m_teachers = new QRadioButton(u"全部教师课表"_s);
    m_teachers->setObjectName(u"TeacherRadioButton"_s);
    m_venues = new QRadioButton(u"全部场地课表"_s);
    m_venues->setObjectName(u"CDRadioButton"_s);
    m_all = new QRadioButton(u"全部课表（班级、教师和场地）"_s);
    m_all->setObjectName(u"AllRadioButton"_s);
    (row > 0 ? m_current : m_teachers)->setChecked(true);
    auto* what = new QGroupBox(u"导出课表"_s);
    auto* whatLayout = new QVBoxLayout(what);
    for (QRadioButton* b : {m_current, m_classes, m_teachers, m_venues, m_all}) whatLayout->addWidget(b);

    m_termLabel = new QLabel;
    m_termLabel->setObjectName(u"TermLabel"_s);
    m_termLabel->setWordWrap(true);
    QString termError;
    // The term is loaded here only for the label; OkBtnClick loads it again rather than keeping
    // this copy. A failed load with an empty error shows the standard no-term message.
    if (const auto t = term::LoadTerm(m_db, m_ws.kbid, &termError))
        m_termLabel->setText(
            u"学期从 %1 开始，共 %2 周（第1周为单周），到 %3 结束。"_s.arg(term::DateText(t->start))
                .arg(t->weeks)
                .arg(term::DateText(t->LastDay())));
    else
        m_termLabel->setText(termError.isEmpty() ? term::NoTermMessage() : termError);
    auto* termBox = new QGroupBox(u"学期"_s);
    (new QVBoxLayout(termBox))->addWidget(m_termLabel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(what);
    layout->addWidget(termBox);
    m_progress = AddExportFooter(
        this, layout,
        u"每节课成为一个每周（单双周课隔周）重复的日程，导入手机或电脑的日历即可查看。"
        u"当前课表导出为一个文件，其它选择每个课表一个文件，放在所选的文件夹中。"_s,
        [this] { OkBtnClick(); });
}

// Returns false on every refused, cancelled or failed path, and true only after the success
// message.
bool TKBIcsExportForm::OkBtnClick() {
    app::Messenger& messages = app::Messenger::Instance();
    QString termError;
    const auto t = term::LoadTerm(m_db, m_ws.kbid, &termError);
    if (!t) {
        messages.Warning(this, termError.isEmpty() ? term::NoTermMessage() : termError);
        return false;
    }
    // One UTC time is taken for the whole export and passed to every file written.
    const QDateTime stamp = QDateTime::currentDateTimeUtc();
    calendar::ExportOutcome out;
    QString where;
    m_progress->setValue(0);
    if (m_current->isChecked()) {
        const auto [owner, row] = OwnerOfNode(m_node);
        // Guards against a missing owner: with row 0 nothing is asked for or written.
        if (row <= 0) return false;
        // The proposed file sits in the documents folder under the name the calendar service gives
        // this owner.
        const QString proposed = QDir(DocumentsDir()).filePath(calendar::CalendarFileName(m_ws, owner, row));
        QString path = ChooseIcsFile(this, proposed);
        if (path.isEmpty()) return false;
        // A chosen name without the suffix gets it: "week" becomes "week.ics", while "WEEK.ICS" is
        // kept as it is.
        if (!path.endsWith(u".ics"_s, Qt::CaseInsensitive)) path += u".ics"_s;
        // A single file means a maximum of 1; the bar is filled after a successful write.
        m_progress->setMaximum(1);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        out = calendar::ExportCalendarFile(path, m_ws, *t, owner, row, stamp);
        QApplication::restoreOverrideCursor();
        where = QDir::toNativeSeparators(path);
    } else {
        std::vector<std::pair<Owner, int>> calendars = calendar::AllCalendars(m_ws);
        // When the all option is checked, kind falls through to Venue but is not used, because the
        // filter below is skipped.
        const Owner kind = m_classes->isChecked()    ? Owner::Class
                           : m_teachers->isChecked() ? Owner::Teacher
                                                     : Owner::Venue;
        // With the classes option checked, only class calendars remain in the list.
        if (!m_all->isChecked()) std::erase_if(calendars, [kind](const auto& c) { return c.first != kind; });
        // Checked before the folder prompt, so the user is not asked for a folder when there is
        // nothing to write.
        if (calendars.empty()) {
            messages.Warning(this, u"没有可导出的课表！"_s);
            return false;
        }
        const QString dir = ChooseFolder(this, u"选择存放日历文件的文件夹"_s, DocumentsDir());
        if (dir.isEmpty()) return false;
        m_progress->setMaximum(int(calendars.size()));
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The callback uses only the done count, because the maximum was already set from the
        // number of calendars.
        out = calendar::ExportCalendarFolder(dir, m_ws, *t, calendars, stamp, [this](int done, int) {
            m_progress->setValue(done);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        QApplication::restoreOverrideCursor();
        where = QDir::toNativeSeparators(dir);
    }
    if (!out.error.isEmpty()) {
        messages.Warning(this, out.error);
        return false;
    }
    // Fills the bar to its end once the write succeeded.
    m_progress->setValue(m_progress->maximum());
    // The count comes from the files the service reports as written.
    messages.Information(this, u"已导出 %1 个日历文件到“%2”。"_s.arg(out.written.size()).arg(where));
    return true;
}

// ---- web pages ------------------------------------------------------------------------------------

TKBHtmlExportForm::TKBHtmlExportForm(const WorkingSet& ws, const app::DisplayOptions& display,
                                     QWidget* parent)
    : QDialog(parent), m_ws(ws), m_display(display) {
    setObjectName(u"TKBHtmlExportForm"_s);
    setWindowTitle(u"导出网页"_s);
    resize(520, 220);
    // Slashes in the working set's name become underscores so the proposed folder stays one level
    // deep: a name "a/b" gives a folder ending in "a_b".
    m_folder = new QLineEdit(QDir::toNativeSeparators(
        QDir(DocumentsDir()).filePath(u"课表网页-"_s + QString::fromStdString(ws.kbmc).replace(u'/', u'_'))));
    m_folder->setObjectName(u"FolderEdit"_s);
    QPushButton* browse = forms::DialogButton(u"浏览(&B)..."_s, u"BrowseBtn"_s);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString dir = ChooseFolder(this, u"选择存放网页的文件夹"_s, m_folder->text());
        // Shown with native separators; OkBtnClick converts them back before use.
        if (!dir.isEmpty()) m_folder->setText(QDir::toNativeSeparators(dir));
    });
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(u"文件夹："_s));
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(browse);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(folderRow);
    m_progress = AddExportFooter(
        this, layout,
        u"每个班级、教师和场地的课表和各总课表各成一个网页，index.html 为目录，"
        u"可在手机和电脑的浏览器中打开，或放到学校网站上。再次导出时刷新文件夹中的网页。"_s,
        [this] { OkBtnClick(); });
}

bool TKBHtmlExportForm::OkBtnClick() {
    app::Messenger& messages = app::Messenger::Instance();
    // The field can be edited by hand, so only the surrounding blanks are trimmed before the empty
    // check.
    const QString dir = m_folder->text().trimmed();
    if (dir.isEmpty()) {
        messages.Warning(this, u"请选择存放网页的文件夹！"_s);
        return false;
    }
    web::SiteOptions options;
    options.cells = workspace::CellOptionsOf(m_display);
    options.date = QDate::currentDate();
    // The web service reports its own total, so the maximum is set again on each call.
    options.progress = [this](int done, int total) {
        m_progress->setMaximum(total);
        m_progress->setValue(done);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const web::SiteOutcome out = web::ExportWebSite(QDir::fromNativeSeparators(dir), m_ws, options);
    QApplication::restoreOverrideCursor();
    if (!out.error.isEmpty()) {
        messages.Warning(this, out.error);
        return false;
    }
    // An absolute path gives the browser a full file URL even when the folder was typed as a
    // relative one.
    const QString index = QDir(QDir::fromNativeSeparators(dir)).absoluteFilePath(u"index.html"_s);
    // No is the default answer, so pressing Enter leaves the browser closed.
    const auto answer = messages.Question(
        this, u"已导出 %1 个网页到“%2”。\n现在用浏览器打开目录页吗？"_s.arg(out.pages).arg(dir),
        u"导出网页"_s, QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QMessageBox::Information);
    if (answer == QMessageBox::Yes) QDesktopServices::openUrl(QUrl::fromLocalFile(index));
    return true;
}

// Each command builds a new modal dialog from the form's connection, working set, display options
// and selected node as they stand when the command runs.
void InstallExportCommands(app::TMainForm& form) {
    app::TMainForm* f = &form;
    form.SetCommandHandler(u"KBIcsItem"_s, [f] {
        TKBIcsExportForm dialog(f->Db().Connection(), f->Ws(), f->SelectedNode(), f);
        dialog.exec();
    });
    form.SetCommandHandler(u"KBHtmlItem"_s, [f] {
        TKBHtmlExportForm dialog(f->Ws(), f->Display(), f);
        dialog.exec();
    });
}

}  // namespace kelvora::exports
