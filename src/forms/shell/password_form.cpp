/*
 * Dialog for changing a password for the given account. The constructor builds three masked fields
 * and OK/Cancel buttons. OKBtnClick passes the three texts, the database connection and the
 * account id to store::ChangePassword, then reports each outcome through Messenger::Instance. Only
 * a successful change closes the dialog with accept(). Every other outcome leaves it open, with
 * focus on the field to correct where there is one. Cancel rejects without touching the store.
 */
#include "forms/shell/password_form.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "forms/shell/dialog_util.h"
#include "forms/shell/messenger.h"
#include "store/accounts.h"
#include "store/database.h"
#include "store/sql.h"

namespace kelvora::app {
namespace {

QLineEdit* PasswordField(const QString& name, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setEchoMode(QLineEdit::Password);
    // Each field accepts at most 8 characters.
    field->setMaxLength(8);
    field->setMinimumWidth(150);
    return field;
}

}  // namespace

TPassWordForm::TPassWordForm(store::Database& db, int accountId, QWidget* parent)
    : QDialog(parent), m_db(db), m_accountId(accountId) {
    setObjectName(u"PassWordForm"_s);
    setWindowTitle(u"密码修改"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    m_old = PasswordField(u"OldPassWord"_s, this);
    m_new1 = PasswordField(u"NewPassWord1"_s, this);
    m_new2 = PasswordField(u"NewPassWord2"_s, this);
    auto* form = new QFormLayout;
    form->addRow(u"请输入旧密码："_s, m_old);
    form->addRow(u"请输入新密码："_s, m_new1);
    form->addRow(u"请重输新密码："_s, m_new2);

    m_ok = new QPushButton(u"确定(&O)"_s, this);
    m_ok->setObjectName(u"OKBtn"_s);
    auto* cancel = new QPushButton(u"取消(&C)"_s, this);
    cancel->setObjectName(u"CancelBtn"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 14);
    layout->setSpacing(14);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // SetFixedSize fixes the dialog at its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Enter walks the fields; only a click or Enter on a button acts.
    m_ok->setAutoDefault(true);
    cancel->setAutoDefault(true);
    ChainEnterKey({m_old, m_new1, m_new2}, m_ok);
    connect(m_ok, &QPushButton::clicked, this, &TPassWordForm::OKBtnClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Typing starts in the old-password field.
    m_old->setFocus();
}

void TPassWordForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centres the dialog on every show, after the base class has handled the event.
    CentreOnScreen(this);
}

void TPassWordForm::OKBtnClick() {
    Messenger& m = Messenger::Instance();
    // ChangePassword fills this, and it is read only in the MustWait case to word the message.
    store::SignInResult wait;
    switch (store::ChangePassword(m_db.Connection(), m_accountId, m_old->text(), m_new1->text(),
                                  m_new2->text(), &wait)) {
        // The old text is selected so that typing replaces it.
        case store::PasswordChange::WrongOldPassword:
            m.Warning(this, u"对不起，旧密码不正确，请重新输入！"_s);
            m_old->setFocus();
            m_old->selectAll();
            return;
        // In this case the fields are left exactly as typed.
        case store::PasswordChange::MustWait:
            m.Warning(this, store::SignInWaitMessage(wait));
            return;
        case store::PasswordChange::NewPasswordsDiffer:
            m.Warning(this, u"对不起，两次输入的新密码不一致，请重新输入！"_s);
            m_new1->setFocus();
            m_new1->selectAll();
            return;
        // A storage failure is shown as an error rather than a warning, and the dialog stays open.
        case store::PasswordChange::DatabaseError:
            m.Error(this, u"密码修改失败：无法写入数据库。"_s);
            return;
        case store::PasswordChange::Ok:
            m.Information(this, u"密码修改成功！"_s);
            // accept() ends the exec() call in the command handler with Accepted.
            accept();
            return;
    }
}

}  // namespace kelvora::app
