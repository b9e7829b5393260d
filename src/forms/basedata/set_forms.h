#pragma once
// The list dialogs of the five kinds ("教师设置", "课程设置", "场地设置", "年级设置", "班级设置")
// and their import dialogs ("导入教师" ...). A list shows the project's rows in key order with the
// row number in "序号", and adds, edits, deletes, imports and exports through BaseDataService;
// the tree and the current view follow through the BaseDataHost.

#include <QSqlDatabase>

#include "forms/basedata/base_data_host.h"
#include "forms/common/import_dialog.h"
#include "forms/common/list_dialog.h"
#include "services/basedata/base_data_service.h"

namespace kelvora::basedata {

class TBaseImportForm : public forms::TImportDialog {
    Q_OBJECT

public:
    TBaseImportForm(BaseKind kind, BaseDataService& service, BaseDataHost& host, QWidget* parent = nullptr);
    // "导入(&I)": choose a file and import its first sheet row by row.
    void OkBtnClick() override;

private:
    BaseKind m_kind;
    BaseDataService& m_service;
    BaseDataHost& m_host;
};

class TBaseSetForm : public forms::TListDialog {
    Q_OBJECT

public:
    // `db` and `ws` are the open project's; they must outlive the dialog.
    TBaseSetForm(BaseKind kind, const QSqlDatabase& db, WorkingSet& ws, BaseDataHost& host,
                 QWidget* parent = nullptr);

    BaseKind Kind() const { return m_kind; }

    // Handlers of the buttons (public so that the wiring can be driven in tests).
    void FormShow();
    void AppendBtnClick();
    void EditBtnClick();
    void DelBtnClick();
    void ImportBtnClick();
    void ExportBtnClick();
    void HelpBtnClick();

private:
    // The selected row number (1-based), 0 when no item is selected.
    int SelectedRow() const { return SelectedIndex() + 1; }
    void SetItem(int index, int row, const Record& values);
    bool AddFromDialog(const Record& values);
    bool EditFromDialog(int row, const Record& values);

    BaseKind m_kind;
    WorkingSet& m_ws;
    BaseDataService m_service;
    BaseDataHost& m_host;
};

class TTeacherSetForm : public TBaseSetForm {
    Q_OBJECT
public:
    TTeacherSetForm(const QSqlDatabase& db, WorkingSet& ws, BaseDataHost& host, QWidget* parent = nullptr)
        : TBaseSetForm(BaseKind::Teacher, db, ws, host, parent) {}
};
class TSubjectSetForm : public TBaseSetForm {
    Q_OBJECT
public:
    TSubjectSetForm(const QSqlDatabase& db, WorkingSet& ws, BaseDataHost& host, QWidget* parent = nullptr)
        : TBaseSetForm(BaseKind::Subject, db, ws, host, parent) {}
};
class TCDSetForm : public TBaseSetForm {
    Q_OBJECT
public:
    TCDSetForm(const QSqlDatabase& db, WorkingSet& ws, BaseDataHost& host, QWidget* parent = nullptr)
        : TBaseSetForm(BaseKind::Venue, db, ws, host, parent) {}
};
class TGradeSetForm : public TBaseSetForm {
    Q_OBJECT
public:
    TGradeSetForm(const QSqlDatabase& db, WorkingSet& ws, BaseDataHost& host, QWidget* parent = nullptr)
        : TBaseSetForm(BaseKind::Grade, db, ws, host, parent) {}
};
class TClassSetForm : public TBaseSetForm {
    Q_OBJECT
public:
    TClassSetForm(const QSqlDatabase& db, WorkingSet& ws, BaseDataHost& host, QWidget* parent = nullptr)
        : TBaseSetForm(BaseKind::Class, db, ws, host, parent) {}
};

}  // namespace kelvora::basedata
