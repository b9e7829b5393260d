/*
 * Supplies the shared table helpers. NewReportList configures a read-only QTableWidget with single
 * whole-row selection. SetListRow and AppendListRow fill rows with new items, and SelectedIndex,
 * RemoveAndRenumber and ColumnTexts read or rework rows by index. Column 0 holds the caption, so
 * the texts given for a row land in columns 1 onward.
 */
#include "forms/common/report_list.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include "forms/shell/messenger.h"

namespace kelvora::forms {

QTableWidget* NewReportList(const QStringList& columns, const QString& objectName) {
    // Starts with no rows and one column per header label.
    auto* list = new QTableWidget(0, static_cast<int>(columns.size()));
    list->setObjectName(objectName);
    list->setHorizontalHeaderLabels(columns);
    list->verticalHeader()->hide();
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setShowGrid(true);
    list->setWordWrap(false);
    list->horizontalHeader()->setHighlightSections(false);
    list->horizontalHeader()->setStretchLastSection(true);
    // Row height is the font height plus 8 pixels: a 16-pixel font gives 24-pixel rows.
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 8);
    return list;
}

void SetListRow(QTableWidget* list, int index, const QIcon& icon, const QString& caption,
                const QStringList& texts) {
    // setItem replaces any item already in that cell, and the table takes ownership of the new
    // item.
    list->setItem(index, 0, new QTableWidgetItem(icon, caption));
    // texts[c] goes to column c + 1.
    for (int c = 0; c < texts.size(); ++c) list->setItem(index, c + 1, new QTableWidgetItem(texts[c]));
}

int AppendListRow(QTableWidget* list, const QIcon& icon, const QString& caption, const QStringList& texts) {
    const int index = list->rowCount();
    list->insertRow(index);
    SetListRow(list, index, icon, caption, texts);
    return index;
}

int SelectedIndex(const QTableWidget* list) {
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    // Under SingleSelection at most one row is selected, so the first entry is that row.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void RemoveAndRenumber(QTableWidget* list, int index) {
    list->removeRow(index);
    // Removing row 1 of five rows captioned 1 to 5 leaves the captions 1, 2, 3, 4; rows with no
    // item in column 0 are skipped.
    for (int i = index; i < list->rowCount(); ++i)
        if (QTableWidgetItem* item = list->item(i, 0)) item->setText(QString::number(i + 1));
}

QStringList ColumnTexts(const QTableWidget* list, int column) {
    QStringList out;
    for (int r = 0; r < list->rowCount(); ++r)
        out << (list->item(r, column) ? list->item(r, column)->text() : QString());
    return out;
}

QPushButton* DialogButton(const QString& text, const QString& objectName) {
    auto* b = new QPushButton(text);
    b->setObjectName(objectName);
    // With autoDefault off, a focused button never becomes the dialog's default, so Enter in a
    // field does not press it.
    b->setAutoDefault(false);
    return b;
}

void AskToSelect(QWidget* parent) {
    app::Messenger::Instance().Question(parent, kSelectFirst, {}, QMessageBox::Ok, QMessageBox::Ok,
                                        QMessageBox::Question);
}

}  // namespace kelvora::forms
