#include "forms/basedata/set_forms.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "forms/shell/dialog_util.h"
#include "forms/shell/image_list.h"
#include "forms/shell/messenger.h"
#include "forms/basedata/edit_forms.h"
#include "services/spreadsheet/spreadsheet.h"

namespace kelvora::basedata {
using namespace Qt::StringLiterals;

namespace {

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

// "请选择一条记录后再进行此操作！" is a confirmation with one OK button.
void AskToSelect(QWidget* parent) {
    Msg().Question(parent, kNoSelection, {}, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Question);
}

// A read-only report list with grid lines and whole-row selection.
QTableWidget* ReportList(const QStringList& columns) {
    auto* list = new QTableWidget(0, static_cast<int>(columns.size()));
    list->setObjectName(u"ListView"_s);
    list->setHorizontalHeaderLabels(columns);
    list->verticalHeader()->hide();
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setShowGrid(true);
    list->setWordWrap(false);
    list->horizontalHeader()->setHighlightSections(false);
    list->horizontalHeader()->setStretchLastSection(true);
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 8);
    return list;
}

QPushButton* Button(const QString& text, const QString& objectName) {
    auto* b = new QPushButton(text);
    b->setObjectName(objectName);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// ---- import dialog ------------------------------------------------------------------------------

TBaseImportForm::TBaseImportForm(BaseKind kind, BaseDataService& service, BaseDataHost& host, QWidget* parent)
    : QDialog(parent), m_kind(kind), m_service(service), m_host(host) {
    setObjectName(u"TImport%1Form"_s.arg(KindCode(kind)));
    setWindowTitle(TextsOf(kind).importCaption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(460, 340);

    auto* box = new QGroupBox(u"错误记录"_s);
    m_errors = ReportList({u"行号"_s, u"错误描述"_s});
    m_errors->setColumnWidth(0, 70);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(m_errors);

    m_progress = new QProgressBar;
    m_progress->setObjectName(u"ProgressBar1"_s);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);

    auto* ok = Button(u"导入(&I)"_s, u"OkBtn"_s);
    auto* cancel = Button(u"取消(&C)"_s, u"CancelBtn"_s);
    connect(ok, &QPushButton::clicked, this, &TBaseImportForm::OkBtnClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_progress, 1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box, 1);
    layout->addLayout(buttons);
}

void TBaseImportForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    app::CentreOnScreen(this);
}

void TBaseImportForm::OkBtnClick() {
    const KindTexts& texts = TextsOf(m_kind);
    const QString path = ChooseOpenFile(this, texts.importCaption);
    if (path.isEmpty()) return;
    SpreadsheetReader sheet;
    if (const QString error = sheet.Open(path); !error.isEmpty()) {
        Msg().Error(this, error, u"错误"_s);
        return;
    }
    m_errors->setRowCount(0);
    const int count = sheet.DataRowCount();
    m_progress->setRange(0, std::max(count, 1));
    m_progress->setValue(0);
    if (count == 0) {
        Msg().Warning(this, texts.noRecords);
        return;
    }
    const QIcon icon = app::KbIcon(texts.image);
    const ImportSummary summary =
        m_service.ImportSheet(m_kind, sheet, [&](int sheetRow, const ImportRowResult& result) {
            switch (result.status) {
                case ImportRowResult::Status::Inserted:
                    TreeAfterAdd(m_host, m_kind, m_service.Values(m_kind, result.row));
                    break;
                case ImportRowResult::Status::Updated:
                    // A class imported with another grade moves, as in the edit dialog.
                    TreeAfterEdit(m_host, m_kind, result.before, m_service.Values(m_kind, result.row));
                    break;
                case ImportRowResult::Status::Rejected:
                case ImportRowResult::Status::Failed: {
                    const int at = m_errors->rowCount();
                    m_errors->insertRow(at);
                    auto* caption = new QTableWidgetItem(icon, QString::number(sheetRow));
                    m_errors->setItem(at, 0, caption);
                    m_errors->setItem(at, 1, new QTableWidgetItem(result.message));
                    break;
                }
            }
            m_progress->setValue(m_progress->value() + 1);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    if (summary.inserted + summary.updated > 0) {
        m_changed = true;
        if (RefreshesAfterAdd(m_kind)) m_host.RefreshView();
    }
    Msg().Information(this, texts.importDone);
}

// ---- list dialog --------------------------------------------------------------------------------

TBaseSetForm::TBaseSetForm(BaseKind kind, const QSqlDatabase& db, WorkingSet& ws, BaseDataHost& host,
                           QWidget* parent)
    : QDialog(parent), m_kind(kind), m_ws(ws), m_service(db, ws), m_host(host) {
    const KindTexts& texts = TextsOf(kind);
    setObjectName(u"T%1SetForm"_s.arg(KindCode(kind)));
    setWindowTitle(texts.listCaption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(600, 420);

    auto* box = new QGroupBox(texts.noun);
    m_list = ReportList(QStringList{u"序号"_s} + texts.columns);
    m_list->setColumnWidth(0, 56);
    for (int c = 1; c < m_list->columnCount(); ++c)
        m_list->setColumnWidth(c, m_list->columnCount() > 3 ? 120 : 150);
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this] { EditBtnClick(); });
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(m_list);
    m_progress = new QProgressBar;
    m_progress->setObjectName(u"ProgressBar1"_s);
    m_progress->setTextVisible(false);
    boxLayout->addWidget(m_progress);

    struct ButtonDef {
        QString text, name;
        void (TBaseSetForm::*handler)();
    };
    const ButtonDef specs[] = {{u"增加(&A)"_s, u"AppendBtn"_s, &TBaseSetForm::AppendBtnClick},
                          {u"编辑(&E)"_s, u"EditBtn"_s, &TBaseSetForm::EditBtnClick},
                          {u"删除(&D)"_s, u"DelBtn"_s, &TBaseSetForm::DelBtnClick},
                          {u"导入(&I)"_s, u"ImportBtn"_s, &TBaseSetForm::ImportBtnClick},
                          {u"导出(&O)"_s, u"ExportBtn"_s, &TBaseSetForm::ExportBtnClick},
                          {u"帮助(&H)"_s, u"HelpBtn"_s, &TBaseSetForm::HelpBtnClick}};
    auto* buttons = new QVBoxLayout;
    for (const ButtonDef& s : specs) {
        QPushButton* b = Button(s.text, s.name);
        connect(b, &QPushButton::clicked, this, s.handler);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    QPushButton* close = Button(u"关闭(&C)"_s, u"CloseBtn"_s);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(box, 1);
    layout->addLayout(buttons);
    FormShow();
}

void TBaseSetForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    app::CentreOnScreen(this);
}

void TBaseSetForm::SetItem(int index, int row, const Record& values) {
    auto* number = new QTableWidgetItem(app::KbIcon(TextsOf(m_kind).image), QString::number(row));
    m_list->setItem(index, 0, number);
    for (int c = 0; c < values.size(); ++c) m_list->setItem(index, c + 1, new QTableWidgetItem(values[c]));
}

void TBaseSetForm::FormShow() {
    const int count = m_service.Count(m_kind);
    m_list->setRowCount(count);
    for (int row = 1; row <= count; ++row) SetItem(row - 1, row, m_service.Values(m_kind, row));
    m_list->clearSelection();
    m_list->setCurrentItem(nullptr);
    m_progress->setValue(0);
}

int TBaseSetForm::SelectedRow() const {
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    return rows.isEmpty() ? 0 : rows.first().row() + 1;
}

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
    const Record added = m_service.Values(m_kind, r.row);
    m_list->insertRow(r.row - 1);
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
    if (r.status == ChangeResult::Status::Done) {
        const Record after = m_service.Values(m_kind, row);
        TreeAfterEdit(m_host, m_kind, r.before, after);
        SetItem(row - 1, row, after);
    }
    if (RefreshesAfterEdit(m_kind)) m_host.RefreshView();
    return true;
}

void TBaseSetForm::AppendBtnClick() {
    std::unique_ptr<TBaseEditForm> form = MakeEditForm(m_kind, m_ws, this);
    form->setWindowTitle(TextsOf(m_kind).addCaption);
    form->PrepareForAdding();
    form->SetSubmit([this](const Record& values) { return AddFromDialog(values); });
    form->exec();
}

void TBaseSetForm::EditBtnClick() {
    const int row = SelectedRow();
    if (row == 0) {
        AskToSelect(this);
        return;
    }
    std::unique_ptr<TBaseEditForm> form = MakeEditForm(m_kind, m_ws, this);
    form->setWindowTitle(TextsOf(m_kind).editCaption);
    form->SetValues(m_service.Values(m_kind, row));
    form->SetSubmit([this, row](const Record& values) { return EditFromDialog(row, values); });
    form->exec();
}

void TBaseSetForm::DelBtnClick() {
    const int row = SelectedRow();
    if (row == 0) {
        AskToSelect(this);
        return;
    }
    const KindTexts& texts = TextsOf(m_kind);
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
    m_list->removeRow(row - 1);
    for (int index = row - 1; index < m_list->rowCount(); ++index)
        if (QTableWidgetItem* item = m_list->item(index, 0)) item->setText(QString::number(index + 1));
    if (m_list->rowCount() > 0) {
        m_list->selectRow(std::min(row - 1, m_list->rowCount() - 1));
        m_list->setFocus();
    }
    TreeAfterDelete(m_host, m_kind, r.before);
    m_host.ForgetUndoHistory();
    m_host.RefreshView();
}

void TBaseSetForm::ImportBtnClick() {
    TBaseImportForm form(m_kind, m_service, m_host, this);
    form.exec();
    if (form.Changed()) FormShow();
}

void TBaseSetForm::ExportBtnClick() {
    const KindTexts& texts = TextsOf(m_kind);
    const QString chosen =
        ChooseSaveFile(this, texts.exportName, QDir::current().filePath(texts.exportName + u".xlsx"_s));
    if (chosen.isEmpty()) return;
    m_progress->setRange(0, std::max(m_service.Count(m_kind), 1));
    m_progress->setValue(0);
    const QString error = m_service.Export(m_kind, ExportPath(chosen), [this] {
        m_progress->setValue(m_progress->value() + 1);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    if (!error.isEmpty())
        Msg().Error(this, error, u"错误"_s);
    else
        Msg().Information(this, texts.exportDone);
    m_progress->setValue(0);
}

void TBaseSetForm::HelpBtnClick() { m_host.ShowHelp(this); }

}  // namespace kelvora::basedata
