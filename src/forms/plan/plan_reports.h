#pragma once
// Two read-only reports on the teaching plan. "课表属性" (`TKBAttrForm`) lists the progress rows of
// a tree node (unplaced / planned lessons per segment and the "√"/"×" mark). "课时统计"
// (`TKSCountForm`) lists every teacher's planned lessons per segment, by name, and exports them.

#include <QDialog>

#include "engine/model/working_set.h"
#include "forms/shell/main_form.h"

class QProgressBar;
class QTableWidget;

namespace kelvora::plan {

class TKBAttrForm : public QDialog {
    Q_OBJECT

public:
    TKBAttrForm(const WorkingSet& ws, const app::TreeNodeRef& node, QWidget* parent = nullptr);
    void FormShow();
    QTableWidget* ListView() const { return m_list; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    const WorkingSet& m_ws;
    app::TreeNodeRef m_node;
    QTableWidget* m_list;
};

class TKSCountForm : public QDialog {
    Q_OBJECT

public:
    explicit TKSCountForm(const WorkingSet& ws, QWidget* parent = nullptr);
    void FormShow();
    // "导出": the list into a spreadsheet file.
    void OkBtnClick();
    QTableWidget* ListView() const { return m_list; }
    QProgressBar* ProgressBar1() const { return m_progress; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    const WorkingSet& m_ws;
    QTableWidget* m_list;
    QProgressBar* m_progress;
};

}  // namespace kelvora::plan
