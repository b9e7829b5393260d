#pragma once
// "课表格式": the period counts of the four parts of the day, the weekend days, the cell size and
// the period times of the open project. OK validates everything first, then applies the change
// in one transaction (format_change.h); the caller reloads the project afterwards.

#include <QDialog>
#include <QHash>
#include <QSqlDatabase>

#include "engine/model/working_set.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QKeyEvent;
class QTableWidget;

namespace kelvora::projects {

class TKBFormatForm : public QDialog {
    Q_OBJECT
public:
    // `startDir` is the folder the help command returns to.
    TKBFormatForm(QSqlDatabase db, int kbid, const ProjectFormat& format, const QString& startDir,
                  QWidget* parent = nullptr);

    void OKBtnClick();
    // Lays the grid out for the counts now chosen; `reloadTimes` refills the time column from the
    // stored period times (a count changed), otherwise the typed times stay (a weekend box).
    void LayoutGrid(bool reloadTimes);
    // Enter moves through the fields (and down the period times) to "确定" instead of applying
    // the format at once; on a button it presses that button.
    void keyPressEvent(QKeyEvent* event) override;
    // From the current period time to the next one, or from the last to "确定".
    void MoveDownTheTimes();
    // Stores a period time whose editor is still open (e.g. when "确定" is pressed with Alt+O).
    void CommitOpenEditor();

private:
    int Count(const QComboBox* box) const;

    QSqlDatabase m_db;
    int m_kbid = 0;
    QString m_startDir;
    QHash<int, QString> m_storedTimes;
    QComboBox* m_early = nullptr;      // ZAOSHANG
    QComboBox* m_morning = nullptr;    // SHANGWU
    QComboBox* m_afternoon = nullptr;  // XIAWU
    QComboBox* m_evening = nullptr;    // WANSHANG
    QCheckBox* m_saturday = nullptr;   // XING6
    QCheckBox* m_sunday = nullptr;     // XING7
    QLineEdit* m_width = nullptr;      // CWEdit
    QLineEdit* m_height = nullptr;     // RHEdit
    QTableWidget* m_grid = nullptr;    // StringGrid
    QPushButton* m_ok = nullptr;       // OKBtn
};

}  // namespace kelvora::projects
