#pragma once
// TPassWordForm: "密码修改", the signed-in account's password change.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace kelvora::store {
class Database;
}

namespace kelvora::app {

class TPassWordForm : public QDialog {
    Q_OBJECT

public:
    TPassWordForm(store::Database& db, int accountId, QWidget* parent = nullptr);

    QLineEdit* OldPassWord() const { return m_old; }
    QLineEdit* NewPassWord1() const { return m_new1; }
    QLineEdit* NewPassWord2() const { return m_new2; }
    QPushButton* OKBtn() const { return m_ok; }

    // Checks the old password and the repeated new one; stores the new digest and closes, or
    // shows why not and stays open.
    void OKBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    store::Database& m_db;
    int m_accountId;
    QLineEdit* m_old;
    QLineEdit* m_new1;
    QLineEdit* m_new2;
    QPushButton* m_ok;
};

}  // namespace kelvora::app
