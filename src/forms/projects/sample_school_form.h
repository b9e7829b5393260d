#pragma once
// "新建示例学校": a complete sample school to look at, schedule and print before typing one's own
// (文件 menu and the start page). The kinds offered come from projects::SampleChoices().

#include <QDialog>
#include <QSqlDatabase>

#include "forms/projects/project_forms.h"
#include "services/projects/sample_school.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;

namespace kelvora::projects {

class TSampleSchoolForm : public QDialog {
    Q_OBJECT
public:
    TSampleSchoolForm(QSqlDatabase db, ProjectLoader loader, QWidget* parent = nullptr);
    int CreatedKbid() const { return m_created; }

    // Selects the row of SampleChoices() with `key`; false when there is none.
    bool SelectChoice(const QString& key);
    void OKBtnClick();

private:
    SampleOptions Chosen() const;
    void ProposeName();

    QSqlDatabase m_db;
    ProjectLoader m_loader;
    QButtonGroup* m_kinds = nullptr;
    QCheckBox* m_scheduled = nullptr;  // Scheduled
    QLineEdit* m_name = nullptr;       // KBMC
    QString m_proposed;                // the name last proposed: replaced while the user keeps it
    int m_created = 0;
};

}  // namespace kelvora::projects
