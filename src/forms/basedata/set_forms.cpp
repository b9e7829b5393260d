/*
 * Implements the list dialog and the import dialog shared by all five kinds. The list dialog fills
 * its table from BaseDataService by 1-based row number and opens an edit form for adding or
 * editing. That form's submit calls AddFromDialog or EditFromDialog, which apply the change
 * through the service and then update the table row, the tree and the view. Delete, import and
 * export go through the same service. The import dialog updates the tree row by row, and the list
 * reloads after the import returns if anything changed.
 */
#include "forms/basedata/set_forms.h"

#include <QFileInfo>
#include <QDir>
#include <QProgressBar>
#include <QTableWidget>

#include "forms/common/report_list.h"
#include "forms/shell/image_list.h"
#include "forms/shell/messenger.h"
#include "forms/basedata/edit_forms.h"
#include "services/spreadsheet/spreadsheet.h"

namespace kelvora::basedata {
using namespace Qt::StringLiterals;

namespace {

// The code builds the dialogs' object names, such as "TImportCDForm" and "TCDSetForm"; venues use
// "CD".
QString KindCode(BaseKind kind) {
    switch (kind) {
        case BaseKind::Teacher:
            return u"Teacher"_s;
        case BaseKind::Subject:
            return u"Subject"_s;
        case BaseKind::Venue:
            return u"CD"_s;
        case BaseKind::Grade:
            return u"Grade"_s;
        case BaseKind::Class:
            break;
    }
    return u"Class"_s;
}

app::Messenger& Msg() { return app::Messenger::Instance(); }

}  // namespace

// ---- import dialog ------------------------------------------------------------------------------

TBaseImportForm::TBaseImportForm(BaseKind kind, BaseDataService& service, BaseDataHost& host, QWidget* parent)
    : TImportDialog(TextsOf(kind).importCaption, u"TImport%1Form"_s.arg(KindCode(kind)), parent),
      m_kind(kind),
      m_service(service),
      m_host(host) {}

// Opens a sheet and imports it row by row. Each inserted or updated row updates the tree at once,
// and each rejected or failed row is listed with its sheet row number. The view is redrawn once,
// at the end.
void TBaseImportForm::OkBtnClick() {
    const KindTexts& texts = TextsOf(m_kind);
    SpreadsheetReader sheet;
    // If no sheet was opened there is nothing to import and nothing to report here.
    if (!OpenSheet(sheet)) return;
    const int count = sheet.DataRowCount();
    // The progress is set up before the empty check, so a sheet with no data rows still resets it.
    StartRows(count);
    if (count == 0) {
        Msg().Warning(this, texts.noRecords);
        return;
    }
    const QIcon icon = app::KbIcon(texts.image);
    const ImportSummary summary =
        m_service.ImportSheet(m_kind, sheet, [&](int sheetRow, const ImportRowResult& result) {
            switch (result.status) {
                case ImportRowResult::Status::Inserted:
                    // The tree gets the values the service stored for the new row, not the raw
                    // sheet text.
                    TreeAfterAdd(m_host, m_kind, m_service.Values(m_kind, result.row));
                    break;
                case ImportRowResult::Status::Updated:
                    // A class imported with another grade moves, as in the edit dialog.
                    TreeAfterEdit(m_host, m_kind, result.before, m_service.Values(m_kind, result.row));
                    break;
                case ImportRowResult::Status::Rejected:
                case ImportRowResult::Status::Failed:
                    AddError(sheetRow, result.message, icon);
                    break;
            }
            StepProgress();
        });
    // SetChanged is what makes the list dialog reload after the import. Whether the view is
    // redrawn follows the add rule even when rows were only updated.
    if (summary.inserted + summary.updated > 0) {
        SetChanged();
        if (RefreshesAfterAdd(m_kind)) m_host.RefreshView();
    }
    // The completion message appears whenever rows were processed, even when some were rejected;
    // those are the rows listed as errors.
    Msg().Information(this, texts.importDone);
}

// ---- list dialog --------------------------------------------------------------------------------

TBaseSetForm::TBaseSetForm(BaseKind kind, const QSqlDatabase& db, WorkingSet& ws, BaseDataHost& host,
                           QWidget* parent)
    : TListDialog(TextsOf(kind).listCaption, u"T%1SetForm"_s.arg(KindCode(kind)), TextsOf(kind).noun,
                  QStringList{u"序号"_s} + TextsOf(kind).columns, {600, 420}, parent),
      m_kind(kind),
      m_ws(ws),
      m_service(db, ws),
      m_host(host) {
    // "序号" is 56 pixels wide. The other columns are 120 wide when there are more than three
    // columns in all (venue and class) and 150 otherwise. For example, teacher has 序号 plus two
    // columns, which makes three, so each data column is 150.
    QTableWidget* list = ListView();
    list->setColumnWidth(0, 56);
    for (int c = 1; c < list->columnCount(); ++c) list->setColumnWidth(c, list->columnCount() > 3 ? 120 : 150);
    // Double-clicking a row does the same as "编辑(&E)".
    OnDoubleClick([this] { EditBtnClick(); });
    AddButton(u"增加(&A)"_s, u"AppendBtn"_s, [this] { AppendBtnClick(); });
    AddButton(u"编辑(&E)"_s, u"EditBtn"_s, [this] { EditBtnClick(); });
    AddButton(u"删除(&D)"_s, u"DelBtn"_s, [this] { DelBtnClick(); });
    AddButton(u"导入(&I)"_s, u"ImportBtn"_s, [this] { ImportBtnClick(); });
    AddButton(u"导出(&O)"_s, u"ExportBtn"_s, [this] { ExportBtnClick(); });
    AddButton(u"帮助(&H)"_s, u"HelpBtn"_s, [this] { HelpBtnClick(); });
    FormShow();
}

// `index` is the 0-based table row and `row` is the 1-based number shown in "序号".
void TBaseSetForm::SetItem(int index, int row, const Record& values) {
    forms::SetListRow(ListView(), index, app::KbIcon(TextsOf(m_kind).image), QString::number(row), values);
}

void TBaseSetForm::FormShow() {
    QTableWidget* list = ListView();
    const int count = m_service.Count(m_kind);
    list->setRowCount(count);
    // Each table row is read from the service by its 1-based row number.
    for (int row = 1; row <= count; ++row) SetItem(row - 1, row, m_service.Values(m_kind, row));
    // With no current item, SelectedRow returns 0 until the user picks a row.
    list->clearSelection();
    list->setCurrentItem(nullptr);
    ProgressBar1()->setValue(0);
}

// Returning false keeps the edit dialog open with what was typed. A refusal shows a warning and a
// failure shows an error.
bool TBaseSetForm::AddFromDialog(const Record& values) {
    const ChangeResult r = m_service.Add(m_kind, values);
    if (r.status == ChangeResult::Status::Refused) {
        Msg().Warning(this, r.message);
        return false;
    }
    if (r.status == ChangeResult::Status::Failed) {
        Msg().Error(this, r.message, u"错误"_s);
        return false;
    }
    // The row is read back from the service so that the list shows the stored values, not the
    // dialog's.
    const Record added = m_service.Values(m_kind, r.row);
    // The new row goes in at the position the service reports, which keeps the list in the
    // service's row order.
    ListView()->insertRow(r.row - 1);
    SetItem(r.row - 1, r.row, added);
    TreeAfterAdd(m_host, m_kind, added);
    if (RefreshesAfterAdd(m_kind)) m_host.RefreshView();
    return true;
}

bool TBaseSetForm::EditFromDialog(int row, const Record& values) {
    const ChangeResult r = m_service.Edit(m_kind, row, values);
    if (r.status == ChangeResult::Status::Refused) {
        Msg().Warning(this, r.message);
        return false;
    }
    if (r.status == ChangeResult::Status::Failed) {
        Msg().Error(this, r.message, u"错误"_s);
        return false;
    }
    // The table row and the tree change only on Done; any other status besides Refused and Failed
    // skips them but still counts as accepted.
    if (r.status == ChangeResult::Status::Done) {
        const Record after = m_service.Values(m_kind, row);
        TreeAfterEdit(m_host, m_kind, r.before, after);
        SetItem(row - 1, row, after);
    }
    // The view is redrawn even when the edit changed nothing, for every kind except grade.
    if (RefreshesAfterEdit(m_kind)) m_host.RefreshView();
    return true;
}

void TBaseSetForm::AppendBtnClick() {
    // A new edit form is made for each click, owned here and destroyed once exec returns.
    std::unique_ptr<TBaseEditForm> form = MakeEditForm(m_kind, m_ws, this);
    form->setWindowTitle(TextsOf(m_kind).addCaption);
    form->PrepareForAdding();
    form->SetSubmit([this](const Record& values) { return AddFromDialog(values); });
    // exec blocks, and an adding dialog stays open through several accepted adds until it is
    // closed.
    form->exec();
}

void TBaseSetForm::EditBtnClick() {
    const int row = SelectedRow();
    // SelectedRow returns 0 when no row is selected.
    if (row == 0) {
        forms::AskToSelect(this);
        return;
    }
    std::unique_ptr<TBaseEditForm> form = MakeEditForm(m_kind, m_ws, this);
    form->setWindowTitle(TextsOf(m_kind).editCaption);
    form->SetValues(m_service.Values(m_kind, row));
    // The row is captured when the dialog opens, so the edit always applies to that row.
    form->SetSubmit([this, row](const Record& values) { return EditFromDialog(row, values); });
    form->exec();
}

void TBaseSetForm::DelBtnClick() {
    const int row = SelectedRow();
    if (row == 0) {
        forms::AskToSelect(this);
        return;
    }
    const KindTexts& texts = TextsOf(m_kind);
    // Yes is the default button; any answer other than Yes cancels the delete.
    if (Msg().Question(this, texts.deleteQuestion, {}, QMessageBox::Yes | QMessageBox::No,
                       QMessageBox::Yes) != QMessageBox::Yes)
        return;
    const ChangeResult r = m_service.Delete(m_kind, row);
    if (r.status == ChangeResult::Status::Refused) {
        Msg().Warning(this, r.message);
        return;
    }
    if (r.status == ChangeResult::Status::Failed) {
        Msg().Error(this, r.message, u"错误"_s);
        return;
    }
    // Later rows move up by one: their "序号" follows.
    QTableWidget* list = ListView();
    forms::RemoveAndRenumber(list, row - 1);
    if (list->rowCount() > 0) {
        // The same position stays selected, or the new last row when the last row was deleted:
        // deleting row 5 of 5 leaves 4 rows and selects index min(4, 3) = 3.
        list->selectRow(std::min(row - 1, list->rowCount() - 1));
        list->setFocus();
    }
    // r.before carries the deleted record, because the service no longer holds that row.
    TreeAfterDelete(m_host, m_kind, r.before);
    // A delete renumbers rows, so the undo history is dropped and the view is redrawn for every
    // kind.
    m_host.ForgetUndoHistory();
    m_host.RefreshView();
}

void TBaseSetForm::ImportBtnClick() {
    // The import dialog works on this dialog's own service, so it sees the same rows.
    TBaseImportForm form(m_kind, m_service, m_host, this);
    form.exec();
    // The whole list reloads, because imported rows can land at any row number and existing rows
    // can change.
    if (form.Changed()) FormShow();
}

void TBaseSetForm::ExportBtnClick() {
    const KindTexts& texts = TextsOf(m_kind);
    const QString chosen =
        ChooseSaveFile(this, texts.exportName, QDir::current().filePath(texts.exportName + u".xlsx"_s));
    if (chosen.isEmpty()) return;
    // The file dialog asked about replacing the name chosen; the workbook is written under the
    // .xlsx name, which may be another existing file.
    const QString target = ExportPath(chosen);
    // A second question is asked only when the name was changed and that file already exists; No
    // is the default.
    if (target != chosen && QFileInfo::exists(target) &&
        Msg().Question(this, u"文件“%1”已存在，是否替换？"_s.arg(QDir::toNativeSeparators(target)), u"确认"_s,
                       QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    // The progress maximum is the row count, and the export steps it once through the callback
    // each time.
    StartProgress(m_service.Count(m_kind));
    const QString error = m_service.Export(m_kind, target, [this] { StepProgress(); });
    // An empty error string means the export succeeded.
    if (!error.isEmpty())
        Msg().Error(this, error, u"错误"_s);
    else
        Msg().Information(this, texts.exportDone);
    ProgressBar1()->setValue(0);
}

void TBaseSetForm::HelpBtnClick() { m_host.ShowHelp(this); }

}  // namespace kelvora::basedata
