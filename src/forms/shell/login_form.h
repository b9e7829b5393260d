#pragma once
// TLoginForm: "帐户登录", shown modally at start-up. A successful sign-in opens the database,
// loads the scheduling settings and the project marked open, and shows the main window.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace kelvora::app {

class TMainForm;

class TLoginForm : public QDialog {
    Q_OBJECT

public:
    // `dbPath` is the database file to open (relative paths from the start folder).
    TLoginForm(TMainForm& mainForm, const QString& dbPath, QWidget* parent = nullptr);

    QLineEdit* ZHMC() const { return m_account; }
    QLineEdit* ZHMM() const { return m_password; }
    QPushButton* OkBtn() const { return m_ok; }
    QPushButton* CancelBtn() const { return m_cancel; }

    // "登录": signs in, or shows why not and stays open.
    void OkBtnClick();
    // "取消", the close box and Escape: closes the database and the (hidden) main window.
    void reject() override;

    // The single message for any failure of the database or of loading.
    static QString DatabaseFailureText();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TMainForm& m_main;
    QString m_dbPath;
    QLineEdit* m_account;
    QLineEdit* m_password;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

}  // namespace kelvora::app
