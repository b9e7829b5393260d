#pragma once
// The calendar and web page exports of "课表命令(&C)".
//
// "导出日历(&K)..." (`TKBIcsExportForm`): the current class, teacher or venue timetable into one
// .ics file, or every class, teacher or venue timetable (or all of them) into a folder, one file
// each. Needs the project's term (课表属性).
// "导出网页(&W)..." (`TKBHtmlExportForm`): every timetable as a web page set into a folder.
// Both run on the GUI thread with a progress bar: the large sample school takes well under a second.

#include <QDialog>
#include <QSqlDatabase>
#include <functional>

#include "engine/model/working_set.h"
#include "forms/shell/main_form.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;

namespace kelvora::exports {

// Asks for a path; returns it, empty when cancelled. Tests install their own.
using PathChooser = std::function<QString(QWidget* parent, const QString& caption, const QString& proposed)>;
void SetIcsFileChooser(PathChooser chooser);  // an empty function restores the file dialog
void SetFolderChooser(PathChooser chooser);

class TKBIcsExportForm : public QDialog {
    Q_OBJECT

public:
    TKBIcsExportForm(QSqlDatabase db, const WorkingSet& ws, const app::TreeNodeRef& node,
                     QWidget* parent = nullptr);
    // "导出": asks for the file or folder and writes. True when written.
    bool OkBtnClick();

    QRadioButton* CurrentRadioButton() const { return m_current; }
    QRadioButton* ClassRadioButton() const { return m_classes; }
    QRadioButton* TeacherRadioButton() const { return m_teachers; }
    QRadioButton* CDRadioButton() const { return m_venues; }
    QRadioButton* AllRadioButton() const { return m_all; }
    QLabel* TermLabel() const { return m_termLabel; }
    QProgressBar* ProgressBar1() const { return m_progress; }

private:
    QSqlDatabase m_db;
    const WorkingSet& m_ws;
    app::TreeNodeRef m_node;
    QRadioButton* m_current;
    QRadioButton* m_classes;
    QRadioButton* m_teachers;
    QRadioButton* m_venues;
    QRadioButton* m_all;
    QLabel* m_termLabel;
    QProgressBar* m_progress;
};

class TKBHtmlExportForm : public QDialog {
    Q_OBJECT

public:
    TKBHtmlExportForm(const WorkingSet& ws, const app::DisplayOptions& display, QWidget* parent = nullptr);
    // "导出": writes the site into the folder of `FolderEdit`. True when written.
    bool OkBtnClick();

    QLineEdit* FolderEdit() const { return m_folder; }
    QProgressBar* ProgressBar1() const { return m_progress; }

private:
    const WorkingSet& m_ws;
    app::DisplayOptions m_display;
    QLineEdit* m_folder;
    QProgressBar* m_progress;
};

void InstallExportCommands(app::TMainForm& form);

}  // namespace kelvora::exports
