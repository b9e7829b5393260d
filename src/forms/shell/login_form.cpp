/*
 * Runs the start-up sign-in dialog. OkBtnClick opens the database on first use and checks the
 * account through store::SignIn. It then hands the account to the main window, reads the
 * scheduling settings, loads the project chosen by ProjectToOpen, and shows the main window
 * maximized before accepting. Every failure shows a message and leaves the dialog open for another
 * try. reject closes the database and the still-hidden main window.
 */
#include "forms/shell/login_form.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "forms/shell/dialog_util.h"
#include "forms/shell/image_list.h"
#include "forms/shell/main_form.h"
#include "forms/shell/messenger.h"
#include "store/accounts.h"
#include "store/database.h"
#include "store/projects_table.h"
#include "store/settings.h"
#include "store/sql.h"

namespace kelvora::app {

QString TLoginForm::DatabaseFailureText() { return u"本机未安装ADO数据库驱动程序或排课系统文件损坏！"_s; }

TLoginForm::TLoginForm(TMainForm& mainForm, const QString& dbPath, QWidget* parent)
    : QDialog(parent), m_main(mainForm), m_dbPath(dbPath) {
    setObjectName(u"LoginForm"_s);
    setWindowTitle(u"帐户登录"_s);
    setWindowIcon(KbIcon(0));
    // Fixed single border with only the system menu and its close box.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto* banner = new QLabel(this);
    banner->setPixmap(KbIcon(0).pixmap(40, 40));
    auto* title = new QLabel(QString::fromUtf16(kAppTitle), this);
    QFont titleFont = CjkFont(HeiFamilies(), 0, 13);
    titleFont.setBold(true);
    title->setFont(titleFont);
    auto* head = new QHBoxLayout;
    head->addWidget(banner);
    head->addWidget(title, 1);

    // The account field starts filled in, so the constructor ends by putting the focus in the
    // password field.
    m_account = new QLineEdit(u"Admin"_s, this);
    m_account->setObjectName(u"ZHMC"_s);
    m_account->setMinimumWidth(170);
    m_password = new QLineEdit(this);
    m_password->setObjectName(u"ZHMM"_s);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMaxLength(8);
    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(u"帐  号："_s, this), 0, 0);
    fields->addWidget(m_account, 0, 1);
    fields->addWidget(new QLabel(u"密  码："_s, this), 1, 0);
    fields->addWidget(m_password, 1, 1);
    fields->setVerticalSpacing(10);

    m_ok = new QPushButton(u"登录"_s, this);
    m_ok->setObjectName(u"OkBtn"_s);
    m_cancel = new QPushButton(u"取消"_s, this);
    m_cancel->setObjectName(u"CancelBtn"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 16);
    layout->setSpacing(14);
    layout->addLayout(head);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    // SetFixedSize locks the dialog to its layout's size hint, which matches the fixed-size border
    // hint set above.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Enter in the account field goes to the password, from the password to "登录".
    ChainEnterKey({m_account, m_password}, m_ok);
    connect(m_ok, &QPushButton::clicked, this, &TLoginForm::OkBtnClick);
    connect(m_cancel, &QPushButton::clicked, this, &TLoginForm::reject);
    setTabOrder(m_account, m_password);
    setTabOrder(m_password, m_ok);
    setTabOrder(m_ok, m_cancel);
    m_password->setFocus();
}

void TLoginForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centring happens after the base show, so the frame geometry used for the position is the one
    // actually on screen.
    CentreOnScreen(this);
}

void TLoginForm::OkBtnClick() {
    Messenger& m = Messenger::Instance();
    // Relative database paths are resolved from the start folder, so that folder is made current
    // again before Open.
    QDir::setCurrent(m_main.StartDir());

    store::Database& db = m_main.Db();
    // The database stays open after a failed sign-in, so a second press of the button skips Open.
    if (!db.IsOpen()) {
        const QString error = db.Open(m_dbPath);
        if (store::Database::IsForeignDatabaseMessage(error)) {
            m.Error(this, error);  // the user chose the wrong database: say so rather than "damaged"
            return;
        }
        if (!error.isEmpty()) {
            // A server can fail for reasons the user can mend (address, password file, network):
            // its reason is shown too; it never holds a password.
            m.Error(this, store::ServerAddress::IsServerAddress(m_dbPath)
                              ? DatabaseFailureText() + u"\n\n"_s + error
                              : DatabaseFailureText());
            return;
        }
    }
    // The account is trimmed before the empty check and before SignIn. SignIn can still answer
    // EmptyAccount, which is handled below. The password is passed untrimmed.
    const QString account = m_account->text().trimmed();
    if (account.isEmpty()) {
        m.Warning(this, u"对不起，帐号不能为空，请重新输入！"_s);
        m_account->setFocus();
        return;
    }
    const store::SignInResult result = store::SignIn(db.Connection(), account, m_password->text());
    switch (result.outcome) {
        case store::SignInResult::Outcome::Ok:
            break;
        case store::SignInResult::Outcome::EmptyAccount:
            m.Warning(this, u"对不起，帐号不能为空，请重新输入！"_s);
            return;
        case store::SignInResult::Outcome::NoSuchAccount:
            m.Warning(this, u"对不起，此帐号不存在，请重新输入！"_s);
            m_account->setFocus();
            return;
        case store::SignInResult::Outcome::WrongPassword:
            m.Warning(this, u"对不起，密码不正确，请重新输入！\n提示：帐号：Admin；初始密码：480397。"_s);
            m_password->setFocus();
            m_password->selectAll();
            return;
        // A wait is reported with the text SignInWaitMessage builds from the result. The password
        // is selected so that it can be retyped.
        case store::SignInResult::Outcome::MustWait:
            m.Warning(this, store::SignInWaitMessage(result));
            m_password->setFocus();
            m_password->selectAll();
            return;
        case store::SignInResult::Outcome::DatabaseError:
            m.Error(this, DatabaseFailureText());
            return;
    }

    // The main window is marked as signed in from here on, even if loading fails below. In that
    // case the dialog stays open with the database still open.
    m_main.SetSignedIn(result.accountId, result.account, result.accountType);
    store::ReadScheduleSettings(db.Connection(), m_main.Settings());
    QString readError;
    // With no project to open, kbid becomes 0 and is passed on to TryLoadProject. A read error
    // fails the sign-in before TryLoadProject is called, because the || stops at the first true
    // test.
    const int kbid = store::ProjectToOpen(db.Connection(), &readError).value_or(0);
    if (!readError.isEmpty() || !m_main.TryLoadProject(kbid).isEmpty()) {
        m.Error(this, DatabaseFailureText());
        return;
    }
    // The main window is shown only after a successful load. accept then ends the dialog's modal
    // loop.
    m_main.showMaximized();
    m_main.activateWindow();
    accept();
}

void TLoginForm::reject() {
    m_main.Db().Close();
    m_main.close();  // still hidden: closes without the save question
    QDialog::reject();
}

}  // namespace kelvora::app
