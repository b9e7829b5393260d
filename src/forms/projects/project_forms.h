#pragma once
// The project dialogs of the "文件(&F)" menu: new, open, rename and save-as, and the delete
// confirmation. Each dialog validates its input, calls the project service and, where the command
// opens a project afterwards, runs the loader it was given (the main window's LoadProject).
// Refusals keep the dialog open with the input unchanged.

#include <QDialog>
#include <QSpinBox>
#include <QSqlDatabase>
#include <functional>

class QComboBox;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace kelvora::projects {

// Loads project `kbid` into the workspace, calling `step` for each of the loader's steps.
// Returns false when the load failed (the loader reports it).
using ProjectLoader = std::function<bool(int kbid, const std::function<void()>& step)>;

// A year field with its up-down control: reports clicks on the arrows apart from typing.
class YearSpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit YearSpinBox(QWidget* parent = nullptr);
    QLineEdit* Edit() const { return lineEdit(); }
    void stepBy(int steps) override;
signals:
    void stepped();
};

// "新建课表"
class TNewKBForm : public QDialog {
    Q_OBJECT
public:
    TNewKBForm(QSqlDatabase db, ProjectLoader loader, QWidget* parent = nullptr);
    int CreatedKbid() const { return m_created; }

    void OKBtnClick();

private:
    void RegenerateName();

    QSqlDatabase m_db;
    ProjectLoader m_loader;
    YearSpinBox* m_year1 = nullptr;  // SpinEdit1 (Edit1)
    YearSpinBox* m_year2 = nullptr;  // SpinEdit2 (Edit2)
    QComboBox* m_term = nullptr;     // ComboBox1
    QLineEdit* m_name = nullptr;     // KBMC
    int m_created = 0;
};

// "打开课表"
class TOpenKBForm : public QDialog {
    Q_OBJECT
public:
    TOpenKBForm(QSqlDatabase db, ProjectLoader loader, QWidget* parent = nullptr);
    int OpenedKbid() const { return m_opened; }

    void OKBtnClick();

private:
    QSqlDatabase m_db;
    ProjectLoader m_loader;
    QListWidget* m_list = nullptr;       // ListBoxKBMC
    QProgressBar* m_progress = nullptr;  // ProgressBar
    int m_opened = 0;
};

// "课表重命名"
class TReNameKBForm : public QDialog {
    Q_OBJECT
public:
    TReNameKBForm(QSqlDatabase db, int kbid, const QString& currentName, QWidget* parent = nullptr);
    QString NewName() const { return m_newName; }

    void OKBtnClick();

private:
    QSqlDatabase m_db;
    int m_kbid = 0;
    QLineEdit* m_name = nullptr;  // KBMC
    QString m_newName;
};

// "课表另存为"
class TSaveAsKBForm : public QDialog {
    Q_OBJECT
public:
    TSaveAsKBForm(QSqlDatabase db, int sourceKbid, const QString& sourceName, ProjectLoader loader,
                  QWidget* parent = nullptr);
    int CopyKbid() const { return m_copy; }

    void OKBtnClick();

private:
    QSqlDatabase m_db;
    int m_source = 0;
    QString m_sourceName;
    ProjectLoader m_loader;
    QLineEdit* m_name = nullptr;         // KBMC
    QProgressBar* m_progress = nullptr;  // ProgressBar
    int m_copy = 0;
};

// "删除课表": asks "一定要删除当前课表吗？" (No is the default), deletes the project in one
// transaction and loads the next one (none: the empty workspace). Returns true when deleted.
bool DelKBItemClick(QWidget* parent, QSqlDatabase db, int kbid, const ProjectLoader& loader);

}  // namespace kelvora::projects
