/*
 * Builds and fills the two read-only plan reports. The attribute report asks BuildProgressRows for
 * the selected node's rows, renames its second column after the rows' caption and lists the rows
 * with their icons. It stays empty while any of classes, subjects, teachers or plan is empty. The
 * statistics report lists TeacherLessonHours per teacher. On export it recomputes the same hours,
 * writes them to the chosen spreadsheet path and advances its progress bar from the export's
 * callback. Both dialogs centre themselves on screen when shown and draw their lists through a
 * delegate that hides the focus frame.
 */
#include "forms/plan/plan_reports.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "forms/common/dialog_host.h"
#include "forms/common/report_list.h"
#include "forms/shell/dialog_util.h"
#include "forms/shell/image_list.h"
#include "forms/shell/messenger.h"
#include "forms/workspace/progress_rows.h"
#include "services/plan/teacher_hours.h"
#include "services/spreadsheet/spreadsheet.h"

namespace kelvora::plan {
using namespace Qt::StringLiterals;

namespace {

// True when any of the four tables is empty. The attribute report then lists nothing and keeps its
// plain title.
bool AnyTableEmpty(const WorkingSet& ws) {
    return ws.classes.empty() || ws.subjects.empty() || ws.teachers.empty() || ws.plan.empty();
}

// Draws the items without the dotted focus frame. These read-only lists are their dialogs' only
// focusable widget, so the view makes its first item current on showing, and the frame around it
// looked like a selection nobody made. The keys still move the current row, shown by the selection.
class NoFocusFrameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // Only State_HasFocus is cleared, after the base has filled the option, so selection and
        // the other states draw as usual.
        option->state &= ~QStyle::State_HasFocus;
    }
};

}  // namespace

// ---- attributes ---------------------------------------------------------------------------------

TKBAttrForm::TKBAttrForm(const WorkingSet& ws, const app::TreeNodeRef& node, QWidget* parent)
    : QDialog(parent), m_ws(ws), m_node(node) {
    setObjectName(u"TKBAttrForm"_s);
    setWindowTitle(u"课表属性"_s);
    resize(640, 420);
    m_list = forms::NewReportList({u"序号"_s, u"项目名称"_s, u"早自习课时(未/总)"_s, u"上下午课时(未/总)"_s,
                                   u"晚自习课时(未/总)"_s, u"标记"_s});
    // The last column does not stretch, so resizeColumnsToContents in FormShow decides every
    // width.
    m_list->horizontalHeader()->setStretchLastSection(false);
    m_list->setItemDelegate(new NoFocusFrameDelegate(m_list));
    QPushButton* close = forms::DialogButton(u"关闭(&C)"_s, u"CloseBtn"_s);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    // The rows are filled in the constructor, so they are ready before the first show. showEvent
    // only centres the dialog.
    FormShow();
}

void TKBAttrForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    app::CentreOnScreen(this);
}

void TKBAttrForm::FormShow() {
    if (AnyTableEmpty(m_ws)) return;
    // The node's text goes into the title only once the tables are known to be non-empty.
    setWindowTitle(u"课表属性-[%1]"_s.arg(m_node.text));
    // The list is cleared before refilling, so calling FormShow again does not leave stale rows.
    m_list->setRowCount(0);
    const workspace::ProgressList rows = workspace::BuildProgressRows(m_ws, m_node);
    // An empty caption falls back to the column's default name.
    m_list->horizontalHeaderItem(1)->setText(rows.caption.isEmpty() ? u"项目名称"_s : rows.caption);
    m_list->setRowCount(static_cast<int>(rows.rows.size()));
    for (int i = 0; i < static_cast<int>(rows.rows.size()); ++i) {
        const workspace::ProgressRow& r = rows.rows[static_cast<size_t>(i)];
        // The shown number is i + 1, so the first row reads 1. r.image picks the icon by index.
        forms::SetListRow(m_list, i, app::KbIcon(r.image), QString::number(i + 1),
                          {r.name, r.early, r.main, r.evening, r.mark});
    }
    m_list->resizeColumnsToContents();
}

// ---- lesson-hour statistics ---------------------------------------------------------------------

TKSCountForm::TKSCountForm(const WorkingSet& ws, QWidget* parent) : QDialog(parent), m_ws(ws) {
    setObjectName(u"TKSCountForm"_s);
    setWindowTitle(u"课时统计"_s);
    resize(520, 440);
    m_list = forms::NewReportList({u"序号"_s, u"教师姓名"_s, u"早自习课时"_s, u"上下午课时"_s, u"晚自习课时"_s});
    m_list->setItemDelegate(new NoFocusFrameDelegate(m_list));
    m_list->setColumnWidth(0, 56);
    // Columns 1 to 4 (name and the three segments) get 96 pixels each, and the number column gets
    // 56.
    for (int c = 1; c < 5; ++c) m_list->setColumnWidth(c, 96);
    m_progress = new QProgressBar;
    m_progress->setObjectName(u"ProgressBar1"_s);
    m_progress->setTextVisible(false);
    QPushButton* ok = forms::DialogButton(u"导出"_s, u"OkBtn"_s);
    QPushButton* cancel = forms::DialogButton(u"取消"_s, u"CancelBtn"_s);
    connect(ok, &QPushButton::clicked, this, &TKSCountForm::OkBtnClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);
    FormShow();
}

void TKSCountForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    app::CentreOnScreen(this);
}

void TKSCountForm::FormShow() {
    m_list->setRowCount(0);
    m_progress->setValue(0);
    // The rows come straight from TeacherLessonHours, in the order it returns them. Every row
    // shares icon 5.
    const std::vector<TeacherHours> hours = TeacherLessonHours(m_ws);
    m_list->setRowCount(static_cast<int>(hours.size()));
    const QIcon icon = app::KbIcon(5);
    for (int i = 0; i < static_cast<int>(hours.size()); ++i) {
        const TeacherHours& h = hours[static_cast<size_t>(i)];
        forms::SetListRow(m_list, i, icon, QString::number(i + 1),
                          {h.name, QString::number(h.planned[0]), QString::number(h.planned[1]),
                           QString::number(h.planned[2])});
    }
}

void TKSCountForm::OkBtnClick() {
    const QString chosen =
        forms::ChooseSaveFile(this, kHoursExportName, QDir::current().filePath(kHoursExportName + u".xlsx"_s));
    // An empty result means the file dialog was cancelled, and nothing is written.
    if (chosen.isEmpty()) return;
    // The hours are computed afresh instead of being read back from the list.
    const std::vector<TeacherHours> hours = TeacherLessonHours(m_ws);
    // The range is at least 1, so an empty teacher list still gives a valid bar. With 12 teachers
    // the range is 0 to 12 and each callback adds one.
    m_progress->setRange(0, std::max(1, static_cast<int>(hours.size())));
    m_progress->setValue(0);
    const QString error = ExportTeacherHours(hours, basedata::ExportPath(chosen), [this] {
        m_progress->setValue(m_progress->value() + 1);
        // processEvents lets the bar repaint during the export while user input stays excluded, so
        // the dialog cannot be used until the export ends.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    app::Messenger& msg = app::Messenger::Instance();
    if (!error.isEmpty())
        msg.Error(this, error, u"错误"_s);
    else
        msg.Information(this, kHoursExportDone);
    // The bar returns to empty after either message.
    m_progress->setValue(0);
}

}  // namespace kelvora::plan
