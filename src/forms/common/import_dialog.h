#pragma once
// The shape of a spreadsheet import dialog: the framed list "错误记录" ("行号", "错误描述"), a
// progress bar, "导入(&I)" (`OkBtn`, runs OkBtnClick) and "取消(&C)" (`CancelBtn`).
//
//     class TImportThingForm : public forms::TImportDialog {
//         TImportThingForm(QWidget* parent) : TImportDialog(u"导入物品"_s, u"TImportThingForm"_s, parent) {}
//         void OkBtnClick() override {
//             SpreadsheetReader sheet;
//             if (!OpenSheet(sheet)) return;              // cancelled, or the error was shown
//             StartRows(sheet.DataRowCount());            // clears the error list
//             for (each row r) { ...; if (rejected) AddError(r, message, icon); StepProgress(); }
//             SetChanged();                               // when something was written
//         }
//     };
//
// One rejected sheet row is one item of the error list. The dialog is centred when shown.

#include <QDialog>
#include <QIcon>

class QProgressBar;
class QTableWidget;

namespace kelvora::basedata {
class SpreadsheetReader;
}

namespace kelvora::forms {

class TImportDialog : public QDialog {
    Q_OBJECT

public:
    // "导入(&I)": choose a file and import it.
    virtual void OkBtnClick() = 0;
    // True once an import wrote something.
    bool Changed() const { return m_changed; }
    QTableWidget* ErrorList() const { return m_errors; }
    QProgressBar* Progress() const { return m_progress; }

protected:
    TImportDialog(const QString& caption, const QString& objectName, QWidget* parent);

    // Asks for the file (caption of the file dialog: the window caption) and opens it. False when
    // the choice was cancelled or the file could not be read (then the reason was shown, caption "错误").
    bool OpenSheet(basedata::SpreadsheetReader& sheet);
    // Empties the error list and sets the progress bar to 0 of `count`.
    void StartRows(int count);
    void StepProgress();
    void AddError(int sheetRow, const QString& message, const QIcon& icon);
    void SetChanged() { m_changed = true; }

    void showEvent(QShowEvent* event) override;

private:
    QTableWidget* m_errors;
    QProgressBar* m_progress;
    bool m_changed = false;
};

}  // namespace kelvora::forms
