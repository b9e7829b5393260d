/*
 * Shows the cover counts the service gives for the chosen month, one row per teacher, with a total
 * line and an export to a workbook. The constructor builds the month field, grid, total label and
 * buttons, then calls Refresh once. Each later date change calls Refresh again, which replaces
 * m_table and rewrites the grid from it. ExportBtnClick writes m_table as last filled, so the
 * exported workbook matches the rows on screen.
 */
#include "forms/absence/cover_count_form.h"

#include <QDateEdit>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "forms/common/dialog_host.h"
#include "forms/shell/messenger.h"
#include "services/absence/absence_service.h"
#include "services/spreadsheet/spreadsheet.h"

using namespace Qt::StringLiterals;

namespace kelvora::absenceui {

TCoverCountForm::TCoverCountForm(const absence::AbsenceService& service, const QString& projectName,
                                 const QDate& month, QWidget* parent)
    : QDialog(parent), m_service(service), m_project(projectName) {
    setObjectName(u"TCoverCountForm"_s);
    setWindowTitle(u"代课统计"_s);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(820, 480);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(u"月份(&M)："_s, this);
    // An invalid month falls back to today; later code reads only the year and month of this date,
    // so the day does not matter.
    m_month = new QDateEdit(month.isValid() ? month : QDate::currentDate(), this);
    m_month->setObjectName(u"MonthEdit"_s);
    m_month->setDisplayFormat(u"yyyy年MM月"_s);
    label->setBuddy(m_month);
    row->addWidget(label);
    row->addWidget(m_month);
    row->addStretch(1);
    layout->addLayout(row);

    m_grid = new QTableWidget(0, 3, this);
    m_grid->setObjectName(u"CountGrid"_s);
    m_grid->setHorizontalHeaderLabels({u"教师"_s, u"代课节数"_s, u"明细"_s});
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setWordWrap(true);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_grid, 1);
    m_total = new QLabel(this);
    m_total->setObjectName(u"TotalLabel"_s);
    layout->addWidget(m_total);

    auto* buttons = new QHBoxLayout;
    auto* exportBtn = new QPushButton(u"导出(&X)..."_s, this);
    exportBtn->setObjectName(u"ExportBtn"_s);
    auto* close = new QPushButton(u"关闭(&C)"_s, this);
    close->setObjectName(u"CloseBtn"_s);
    exportBtn->setAutoDefault(false);
    buttons->addWidget(exportBtn);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // Any date change reruns Refresh, even a change of day alone, which the yyyy年MM月 display does
    // not show.
    connect(m_month, &QDateEdit::dateChanged, this, [this] { Refresh(); });
    connect(exportBtn, &QPushButton::clicked, this, &TCoverCountForm::ExportBtnClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Fills the grid before the dialog is first shown, so it never opens empty for a month that
    // has covers.
    Refresh();
}

void TCoverCountForm::SetMonth(int year, int month) { m_month->setDate(QDate(year, month, 1)); }

void TCoverCountForm::Refresh() {
    const QDate d = m_month->date();
    m_table = print::CoverCountsOf(m_service, m_project, d.year(), d.month());
    // Setting the row count first drops rows left over from a longer month, and the loop below
    // puts new items in every remaining row.
    m_grid->setRowCount(static_cast<int>(m_table.rows.size()));
    for (int r = 0; r < static_cast<int>(m_table.rows.size()); ++r) {
        const print::CoverCountRow& row = m_table.rows[static_cast<std::size_t>(r)];
        auto* count = new QTableWidgetItem(QString::number(row.lessons));
        count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_grid->setItem(r, 0, new QTableWidgetItem(row.teacher));
        m_grid->setItem(r, 1, count);
        m_grid->setItem(r, 2, new QTableWidgetItem(row.details));
    }
    // Only the teacher and count columns are sized to their text; the details column takes the
    // rest because the last section stretches.
    m_grid->resizeColumnToContents(0);
    m_grid->resizeColumnToContents(1);
    m_grid->resizeRowsToContents();
    // The first argument counts teachers (rows) and the second is the table's own total of
    // lessons. For example, 3 rows with a total of 11 read "共 3 位教师代课 11 节。".
    m_total->setText(m_table.rows.empty()
                         ? u"%1年%2月没有代课。"_s.arg(d.year()).arg(d.month())
                         : u"共 %1 位教师代课 %2 节。"_s.arg(m_table.rows.size()).arg(m_table.total));
}

void TCoverCountForm::ExportBtnClick() {
    const QDate d = m_month->date();
    const QString chosen = forms::ChooseSaveFile(this, u"导出代课统计"_s,
                                                 u"代课统计%1年%2月.xlsx"_s.arg(d.year()).arg(d.month()));
    // A cancelled dialog or a name of only spaces ends here with nothing written and no message.
    if (chosen.trimmed().isEmpty()) return;
    // The workbook is written to the path ExportPath returns, and that path is the one reported to
    // the user.
    const QString path = basedata::ExportPath(chosen);
    // A non-empty result is the error text; it is shown as a warning, and the success message is
    // then skipped.
    if (const QString e = print::ExportCoverCounts(path, m_table); !e.isEmpty()) {
        app::Messenger::Instance().Warning(this, e);
        return;
    }
    app::Messenger::Instance().Information(this,
                                           u"代课统计已导出到“%1”。"_s.arg(QDir::toNativeSeparators(path)));
}

}  // namespace kelvora::absenceui
