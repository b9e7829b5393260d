/*
 * Shows a read-only, single-selection list of progress rows, each with a number, icon, name, three
 * lesson counts and a mark. ShowRows keeps the ProgressList and rebuilds the tree from it in the
 * same order. UpdateRow relies on that order when it recomputes a row in place by index. Selection
 * is read and set through the name in column 1. A double click only emits listDoubleClicked,
 * leaving receivers to ask for SelectedName.
 */
#include "forms/workspace/manual_pk_form.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "forms/shell/image_list.h"

using namespace Qt::StringLiterals;

namespace kelvora::workspace {

TManualPKForm::TManualPKForm(QWidget* parent) : QWidget(parent) {
    setObjectName(u"TManualPKForm"_s);
    setWindowTitle(u"手动排课窗口"_s);
    setToolTip(u"手动排课窗口"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(u"ListView"_s);
    m_list->setToolTip(u"双击课程可查看课表可排课位置"_s);
    m_list->setStatusTip(u"双击课程可查看课表可排课位置"_s);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setColumnCount(6);
    m_list->setHeaderLabels(
        {u"序号"_s, u"项目名称"_s, u"早自习课时"_s, u"上下午课时"_s, u"晚自习课时"_s, u"标记"_s});
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_list->header()->setStretchLastSection(false);
    QPalette pal = m_list->palette();
    // The highlight is set for both the active and inactive groups, so the selected row stays
    // light blue with black text when the list loses focus.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Highlight, QColor(166, 202, 240));
        pal.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    m_list->setPalette(pal);
    m_list->setStyleSheet(
        u"QTreeView::item { border-right: 1px solid #d0d0d0; border-bottom: 1px solid #d0d0d0; }"_s);
    layout->addWidget(m_list, 1);
    auto* hint = new QLabel(u"提示：拖动课程到课表可快速排课，从课表中拖出课程到本窗口可删除课程。"_s, this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { emit listDoubleClicked(); });
}

void TManualPKForm::WriteItem(QTreeWidgetItem* item, int position, const ProgressRow& row) {
    item->setText(0, QString::number(position));
    item->setIcon(0, app::KbIcon(row.image));
    item->setText(1, row.name);
    item->setText(2, row.early);
    item->setText(3, row.main);
    item->setText(4, row.evening);
    item->setText(5, row.mark);
    // Columns 2 to 5 are centred; the number and name keep the default alignment.
    for (int c = 2; c <= 5; ++c) item->setTextAlignment(c, Qt::AlignCenter);
}

void TManualPKForm::ShowRows(ProgressList list) {
    m_rows = std::move(list);
    // Items are built first and added in one batch with updates off, and updates are then turned
    // back on.
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    // An empty caption puts back the default name header.
    m_list->headerItem()->setText(1, m_rows.caption.isEmpty() ? u"项目名称"_s : m_rows.caption);
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(m_rows.rows.size()));
    for (size_t i = 0; i < m_rows.rows.size(); ++i) {
        auto* item = new QTreeWidgetItem;
        // Positions shown in column 0 are 1-based.
        WriteItem(item, static_cast<int>(i) + 1, m_rows.rows[i]);
        items << item;
    }
    m_list->addTopLevelItems(items);
    m_list->setUpdatesEnabled(true);
}

void TManualPKForm::Clear() {
    m_rows = {};
    m_list->clear();
}

void TManualPKForm::UpdateRow(const WorkingSet& ws, const QString& name) {
    for (size_t i = 0; i < m_rows.rows.size(); ++i) {
        ProgressRow& row = m_rows.rows[i];
        // Every row with this name is recomputed, not only the first.
        if (row.name != name) continue;
        ComputeProgress(ws, row);
        // The tree item at the same index is rewritten; if no item exists there, only the stored
        // row changes.
        if (QTreeWidgetItem* item = m_list->topLevelItem(static_cast<int>(i)))
            WriteItem(item, static_cast<int>(i) + 1, row);
    }
}

QString TManualPKForm::SelectedName() const {
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    // Zero or several selected rows give an empty name; a single selection gives its column-1 text
    // trimmed.
    if (selected.size() != 1) return {};
    return selected.first()->text(1).trimmed();
}

int TManualPKForm::SelectedCount() const { return static_cast<int>(m_list->selectedItems().size()); }

bool TManualPKForm::SelectRow(const QString& name) {
    // The match is exact on the untrimmed text. The first matching row becomes current and the
    // only selected row; the result is false if no row matches.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->text(1) == name) {
            m_list->clearSelection();
            m_list->setCurrentItem(m_list->topLevelItem(i));
            m_list->topLevelItem(i)->setSelected(true);
            return true;
        }
    return false;
}

}  // namespace kelvora::workspace
