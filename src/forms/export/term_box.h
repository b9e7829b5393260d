#pragma once
// The term fields of "课表属性": first day of teaching (`XQKSRQ`) and number of weeks (`XQZS`),
// with the term's last day shown beside them and "保存学期(&S)" (`SaveTermBtn`) storing them
// through the term service.

#include <QGroupBox>
#include <QSqlDatabase>

class QDateEdit;
class QDialog;
class QLabel;
class QPushButton;
class QPlainTextEdit;
class QSpinBox;

namespace kelvora::exports {

class TTermBox : public QGroupBox {
    Q_OBJECT

public:
    TTermBox(QSqlDatabase db, int kbid, QWidget* parent = nullptr);
    // Stores the fields; shows the outcome. True when stored.
    bool SaveTermBtnClick();

    QDateEdit* StartEdit() const { return m_start; }
    QSpinBox* WeeksEdit() const { return m_weeks; }
    QLabel* Summary() const { return m_summary; }
    QPlainTextEdit* DaysEdit() const { return m_days; }

private:
    void UpdateSummary();

    QSqlDatabase m_db;
    int m_kbid;
    bool m_stored = false;  // the project had a term when the box opened, or it was saved since
    QDateEdit* m_start;
    QSpinBox* m_weeks;
    QLabel* m_summary;
    QPlainTextEdit* m_days;  // holidays and make-up days, one a line
    QPushButton* m_save;
};

// Puts a term box into `dialog` ("课表属性") above its buttons; returns it.
TTermBox* AttachTermBox(QDialog& dialog, QSqlDatabase db, int kbid);

}  // namespace kelvora::exports
