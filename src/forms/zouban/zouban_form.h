#pragma once
// TZoubanForm ("选科走班"): a grade's students and choices (search, import, export), its 组合统计
// (tables with a bar strip, export to .xlsx) and 分班 (settings, a run on a worker thread with a
// stop button, the blocks and classes formed with their students, a student moved by hand to
// another class of the same subject and block). The work is done by the
// services of services/zouban; the window reads its controls and shows the outcome.
// InstallZoubanCommands adds the menu "选科走班(&Z)" with one command per page.

#include <QDialog>
#include <QFuture>
#include <QSqlDatabase>
#include <atomic>
#include <optional>

#include "services/zouban/zouban_grade.h"
#include "services/zouban/zouban_stats.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTreeWidget;

namespace kelvora::app {
class TMainForm;
}

namespace kelvora::zoubanui {

class TZoubanForm : public QDialog {
    Q_OBJECT
public:
    enum Page { StudentsPage = 0, StatisticsPage = 1, FormingPage = 2 };
    TZoubanForm(QSqlDatabase db, int kbid, int page, QWidget* parent = nullptr);
    ~TZoubanForm() override;

    QTabWidget* Tabs() const { return m_tabs; }
    QTableWidget* StudentTable() const { return m_students; }
    QTreeWidget* ResultTree() const { return m_result; }
    // Reads the chosen grade again and fills every page.
    void Reload();
    // Runs 分班 with the page's settings; `wait` blocks until it ends (tests).
    void FormBtnClick(bool wait = false);

private:
    void FillStudents();
    void FillStatistics();
    void FillResult(const store::StoredForming& forming);
    void ImportBtnClick();
    void ExportBtnClick();
    void ExportStatsBtnClick();
    void MoveBtnClick();
    void FormingDone(std::vector<store::StoredChoice> keys, zouban::FormingInput input,
                     zouban::FormingResult result);

    QSqlDatabase m_db;
    int m_kbid = 0;
    std::optional<zouban::GradeData> m_grade;
    zouban::GradeStatistics m_stats;
    std::atomic<bool> m_cancel{false};
    bool m_running = false;
    QFuture<zouban::FormingResult> m_future;  // the run on the worker thread, waited for on closing

    QComboBox* m_gradeBox = nullptr;
    QTabWidget* m_tabs = nullptr;
    QLineEdit* m_search = nullptr;
    QTableWidget* m_students = nullptr;
    QLabel* m_studentCount = nullptr;
    QTableWidget* m_combinations = nullptr;
    QTableWidget* m_courses = nullptr;
    QLabel* m_statsNote = nullptr;
    QSpinBox* m_blocks = nullptr;
    QSpinBox* m_min = nullptr;
    QSpinBox* m_max = nullptr;
    QSpinBox* m_seed = nullptr;
    QPushButton* m_formBtn = nullptr;
    QPushButton* m_stopBtn = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_formNote = nullptr;
    QTreeWidget* m_result = nullptr;
    QTableWidget* m_members = nullptr;
    QComboBox* m_moveTo = nullptr;
    QPushButton* m_moveBtn = nullptr;
};

void InstallZoubanCommands(app::TMainForm& form);

}  // namespace kelvora::zoubanui
