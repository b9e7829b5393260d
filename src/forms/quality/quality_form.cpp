/*
 * Shows the quality dialog. The constructor measures the working set once with MeasureQuality and
 * summarises the result. It then fills a read-only table with one row per measure and shows the
 * weighted total in bold below it. Report and summary are not recomputed afterwards, and the
 * export writes those same objects. m_ws is held by reference and used again by the export, so the
 * working set must outlive the dialog. InstallQualityCommands adds the command to two menus of the
 * main form, keeps it enabled only while a project is open, and opens a modal dialog on each
 * trigger.
 */
#include "forms/quality/quality_form.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "forms/common/dialog_host.h"
#include "forms/shell/main_form.h"
#include "forms/shell/messenger.h"
#include "services/spreadsheet/spreadsheet.h"

namespace kelvora::quality {

using namespace Qt::StringLiterals;

namespace {

// Cells can be selected but not edited; numbers are right-aligned.
QTableWidgetItem* Item(const QString& text, bool number = false) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (number) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

}  // namespace

TQualityForm::TQualityForm(const WorkingSet& ws, const ScheduleSettings& settings, QWidget* parent)
    : QDialog(parent), m_ws(ws), m_report(MeasureQuality(ws, settings)), m_summary(Summarise(ws, m_report)) {
    setObjectName(u"TQualityForm"_s);
    setWindowTitle(u"课表质量"_s);
    resize(1100, 480);

    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(
        u"各项计数越小越好；“已设为硬性规则”的项目由自动排课保证，不计入总分。"
        "鼠标停在一行上可看最多的教学计划；在课表中可用“课表命令 → 标出质量扣分”查看扣分的位置。"_s,
        this);
    note->setWordWrap(true);
    layout->addWidget(note);

    const QStringList heads{u"指标"_s, u"计数"_s, u"权重"_s, u"加权"_s, u"最多的班级"_s, u"最多的教师"_s};
    m_table =
        new QTableWidget(static_cast<int>(m_summary.measures.size()), static_cast<int>(heads.size()), this);
    m_table->setObjectName(u"QualityGrid"_s);
    m_table->setHorizontalHeaderLabels(heads);
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One line per measure, so that all of them show at once; a list too long for its column is
    // elided and shown whole in the cell's tip, which also names the plan rows that cost the most.
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideRight);
    for (int r = 0; r < static_cast<int>(m_summary.measures.size()); ++r) {
        const MeasureSummary& m = m_summary.measures[static_cast<std::size_t>(r)];
        m_table->setItem(r, 0, Item(m.name));
        // A measure set as a hard rule gets one cell merged over the five number and list columns;
        // the continue also skips its tooltip.
        if (!m.active) {
            m_table->setItem(r, 1, Item(u"已设为硬性规则"_s));
            m_table->setSpan(r, 1, 1, 5);
            continue;
        }
        m_table->setItem(r, 1, Item(QString::number(m.count), true));
        m_table->setItem(r, 2, Item(QString::number(m.weight), true));
        m_table->setItem(r, 3, Item(QString::number(m.weighted), true));
        // The lists stay blank when the count is zero, so a fully met measure names no class or
        // teacher.
        m_table->setItem(r, 4, Item(m.count ? JoinCounts(m.worstClasses) : QString()));
        m_table->setItem(r, 5, Item(m.count ? JoinCounts(m.worstTeachers) : QString()));
        QStringList tip;
        if (m.count && !m.worstClasses.empty()) tip << u"最多的班级：%1"_s.arg(JoinCounts(m.worstClasses));
        if (m.count && !m.worstTeachers.empty()) tip << u"最多的教师：%1"_s.arg(JoinCounts(m.worstTeachers));
        if (m.count && !m.worstPlanRows.empty())
            tip << u"最多的教学计划：%1"_s.arg(JoinCounts(m.worstPlanRows));
        // Every cell of the row gets the same tip, one list per line; with a zero count the tip is
        // empty.
        for (int c = 0; c < m_table->columnCount(); ++c)
            if (QTableWidgetItem* item = m_table->item(r, c)) item->setToolTip(tip.join(u'\n'));
    }
    // All columns fit their content except the two name lists, which share the remaining width and
    // are elided.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(5, QHeaderView::Stretch);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Starts keyboard navigation on the first row; skipped when there are no measures.
    if (m_table->rowCount() > 0) m_table->setCurrentCell(0, 0);
    layout->addWidget(m_table, 1);

    m_total = new QLabel(u"加权总分：%1"_s.arg(m_summary.weightedTotal), this);
    m_total->setObjectName(u"TotalLabel"_s);
    QFont bold = m_total->font();
    bold.setBold(true);
    m_total->setFont(bold);
    layout->addWidget(m_total);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* exportBtn = buttons->addButton(u"导出(&X)..."_s, QDialogButtonBox::ActionRole);
    exportBtn->setObjectName(u"ExportBtn"_s);
    QPushButton* close = buttons->addButton(u"关闭(&C)"_s, QDialogButtonBox::RejectRole);
    close->setObjectName(u"CloseBtn"_s);
    // Close is the default button, so Enter closes the dialog rather than starting an export.
    close->setDefault(true);
    connect(exportBtn, &QPushButton::clicked, this, &TQualityForm::ExportBtnClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void TQualityForm::ExportBtnClick() {
    const QString chosen =
        forms::ChooseSaveFile(this, u"导出课表质量"_s, u"%1质量.xlsx"_s.arg(m_summary.project));
    if (chosen.isEmpty()) return;
    const QString path = basedata::ExportPath(chosen);
    // An empty result means the workbook was written; any other text is the error shown to the
    // user.
    if (const QString e = ExportQualityWorkbook(path, m_ws, m_report, m_summary); !e.isEmpty()) {
        app::Messenger::Instance().Warning(this, e);
        return;
    }
    app::Messenger::Instance().Information(this, u"课表质量已导出到“%1”。"_s.arg(path));
}

void InstallQualityCommands(app::TMainForm& form) {
    // The lambdas capture the form by pointer, and the action is parented to the form, so it is
    // destroyed with the form.
    app::TMainForm* f = &form;
    auto* action = new QAction(u"课表质量(&Q)..."_s, f);
    action->setObjectName(u"KBQualityItem"_s);
    action->setStatusTip(u"各项排课偏好的满足情况、教师空堂、课程堆积和主课下午的计数"_s);
    // After "课时统计" in the timetable menu and after its twin in the grid's pop-up menu, which
    // lists the same commands in the same order.
    auto insertAfter = [f, action](const QString& menuName, const QString& anchorName) {
        auto* menu = f->findChild<QMenu*>(menuName);
        // The anchor may be absent; the insertion below then appends the action at the end of the
        // menu.
        QAction* anchor = f->Action(anchorName);
        // A menu that cannot be found simply does not receive the action.
        if (!menu) return;
        const QList<QAction*> items = menu->actions();
        const qsizetype at = anchor ? items.indexOf(anchor) : -1;
        // Example: items [A, KSCountItem, B] give at = 1, so the action goes before B; when the
        // anchor is last or missing, nullptr appends it.
        menu->insertAction(at >= 0 && at + 1 < items.size() ? items[at + 1] : nullptr, action);
    };
    // The same action sits in both menus, so one setEnabled call covers both.
    insertAfter(u"KBMenu"_s, u"KSCountItem"_s);
    insertAfter(u"PopupMenuR"_s, u"PKSCountItem"_s);
    action->setEnabled(f->ProjectOpen());
    // Re-evaluated on each projectLoaded, so the command follows the opening and closing of
    // projects.
    QObject::connect(f, &app::TMainForm::projectLoaded, action,
                     [f, action] { action->setEnabled(f->ProjectOpen()); });
    QObject::connect(action, &QAction::triggered, f, [f] {
        // Built anew on each trigger, so each opening measures the working set as it is then;
        // exec() returns only when the dialog is closed.
        TQualityForm dialog(f->Ws(), f->Settings(), f);
        dialog.exec();
    });
}

}  // namespace kelvora::quality
