#pragma once
// Building blocks shared by the list, edit and import dialogs.
//
// A report list is a read-only QTableWidget with grid lines and whole-row selection whose first
// column is the item caption ("序号" or "行号") with the item's image:
//
//     QTableWidget* list = NewReportList({u"序号"_s, u"课程名称"_s}, u"ClassPlanListView"_s);
//     SetListRow(list, 0, KbIcon(9), u"1"_s, {u"语文"_s});
//     const int index = SelectedIndex(list);      // -1 without selection
//     RemoveAndRenumber(list, index);             // later captions move up by one
//
// `AskToSelect` shows "请选择一条记录后再进行此操作！" (a question box with one OK button), the
// answer to edit or delete without a selected item.

#include <QIcon>
#include <QString>
#include <QStringList>

class QPushButton;
class QTableWidget;
class QWidget;

namespace kelvora::forms {

inline const QString kSelectFirst = QStringLiteral("请选择一条记录后再进行此操作！");

QTableWidget* NewReportList(const QStringList& columns, const QString& objectName = QStringLiteral("ListView"));
// Fills row `index` (0-based, which must exist): caption with `icon` in column 0, `texts` after it.
void SetListRow(QTableWidget* list, int index, const QIcon& icon, const QString& caption, const QStringList& texts);
// Appends a row and fills it as SetListRow does; returns its index.
int AppendListRow(QTableWidget* list, const QIcon& icon, const QString& caption, const QStringList& texts);
// The selected row's index, -1 when nothing is selected.
int SelectedIndex(const QTableWidget* list);
// Removes row `index`; the captions of the rows after it become their new 1-based positions.
void RemoveAndRenumber(QTableWidget* list, int index);
// The texts of one column, top to bottom (empty text for an empty cell).
QStringList ColumnTexts(const QTableWidget* list, int column);

// A push button that Enter in a field never presses by itself.
QPushButton* DialogButton(const QString& text, const QString& objectName);

void AskToSelect(QWidget* parent);

}  // namespace kelvora::forms
