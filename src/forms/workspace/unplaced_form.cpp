/*
 * Shows the lessons the plan still lacks. ShowGaps stores the gaps, rebuilds the list with a title
 * and a reason for each gap, and writes a summary line. ChooseRow turns a click, an activation or
 * a direct call into gapChosen with the gap's plan row and segment. m_gaps and the list's
 * top-level items share one order, so a row index indexes m_gaps directly. Clear empties both and
 * shows the no-timetable text.
 */
#include "forms/workspace/unplaced_form.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kelvora::workspace {

TUnplacedForm::TUnplacedForm(QWidget* parent) : QWidget(parent) {
    setObjectName(u"TUnplacedForm"_s);
    setWindowTitle(u"未排课程"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    m_summary = new QLabel(this);
    m_summary->setObjectName(u"UnplacedSummary"_s);
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(u"UnplacedList"_s);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({u"课程"_s, u"原因"_s});
    m_list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_list->header()->setStretchLastSection(true);
    m_list->setToolTip(u"单击一行可打开该班课表并显示这节课可排的位置"_s);
    layout->addWidget(m_list, 1);
    connect(m_list, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { ChooseRow(m_list->indexOfTopLevelItem(item)); });
    connect(m_list, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { ChooseRow(m_list->indexOfTopLevelItem(item)); });
    Clear();
}

void TUnplacedForm::ShowGaps(const WorkingSet& ws, std::vector<PlanGap> gaps) {
    m_gaps = std::move(gaps);
    // The current row's index is kept, so after the rebuild the same position, not necessarily the
    // same gap, is current again.
    const int current = m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) : -1;
    // Updates are off while the list is cleared and refilled, so it repaints once at the end.
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    int lessons = 0;
    QList<QTreeWidgetItem*> items;
    for (const PlanGap& gap : m_gaps) {
        // The summary counts lessons by summing each gap's missing count, next to the number of
        // gaps.
        lessons += gap.missing;
        auto* item = new QTreeWidgetItem;
        item->setText(0, QString::fromStdString(PlanGapTitle(ws, gap)));
        const QString reason = QString::fromStdString(PlanGapReason(gap));
        item->setText(1, reason);
        item->setToolTip(1, reason);
        items << item;
    }
    m_list->addTopLevelItems(items);
    // The position is restored only when the new list still has that many rows.
    if (current >= 0 && current < m_list->topLevelItemCount())
        m_list->setCurrentItem(m_list->topLevelItem(current));
    m_list->setUpdatesEnabled(true);
    m_summary->setText(m_gaps.empty() ? u"教学计划中的课程都已排入课表。"_s
                                      : u"共%1项、%2节课未排。"_s.arg(m_gaps.size()).arg(lessons));
}

void TUnplacedForm::Clear() {
    m_gaps.clear();
    m_list->clear();
    m_summary->setText(u"没有打开的课表。"_s);
}

void TUnplacedForm::ChooseRow(int index) {
    // Out-of-range indexes do nothing, including -1 for an item that is not at top level.
    if (index < 0 || index >= static_cast<int>(m_gaps.size())) return;
    // The current item is changed only when it differs, but the signal is emitted either way.
    if (m_list->topLevelItem(index) != m_list->currentItem())
        m_list->setCurrentItem(m_list->topLevelItem(index));
    emit gapChosen(m_gaps[static_cast<std::size_t>(index)].planRow,
                   m_gaps[static_cast<std::size_t>(index)].segment);
}

}  // namespace kelvora::workspace
