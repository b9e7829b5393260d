// Password change: the old password is checked, the new one entered twice, the digest stored.

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "forms/shell/messenger.h"
#include "forms/shell/password_form.h"
#include "fixture.h"
#include "store/accounts.h"
#include "store/database.h"

using namespace kelvora;
using namespace kelvora::app;
using kelvora::testing::TempDatabase;

// Qt Test fixture whose private slots QTest runs; each slot builds its own temporary database, so
// no state carries over between runs.
class PasswordFormTest : public QObject {
    Q_OBJECT

private slots:
    void change_data();
    void change();
    void enterMovesThroughFields();
};

// Each row gives the three typed fields, the one message expected and whether the password
// changes; the Admin account's starting password is 480397.
void PasswordFormTest::change_data() {
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("new1");
    QTest::addColumn<QString>("new2");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("changed");

    QTest::newRow("wrong old password")
        << u"000000"_s << u"abc"_s << u"abc"_s << u"对不起，旧密码不正确，请重新输入！"_s << false;
    QTest::newRow("new entries differ")
        << u"480397"_s << u"abc"_s << u"abd"_s << u"对不起，两次输入的新密码不一致，请重新输入！"_s << false;
    // This row shows that the two new entries are compared case-sensitively.
    QTest::newRow("new entries differ only in letter case")
        << u"480397"_s << u"Secret1"_s << u"secret1"_s << u"对不起，两次输入的新密码不一致，请重新输入！"_s
        << false;
    QTest::newRow("changed") << u"480397"_s << u"Secret1"_s << u"Secret1"_s << u"密码修改成功！"_s << true;
    // Empty new entries are accepted, so afterwards signing in with an empty password must
    // succeed.
    QTest::newRow("empty new password accepted")
        << u"480397"_s << QString() << QString() << u"密码修改成功！"_s << true;
}

void PasswordFormTest::change() {
    QFETCH(QString, oldPassword);
    QFETCH(QString, new1);
    QFETCH(QString, new2);
    QFETCH(QString, message);
    QFETCH(bool, changed);

    TempDatabase data;
    // A second account that must never be touched.
    data.AddAccount(u"Teacher"_s, store::PasswordDigest(u"480397"_s), u"教师"_s);
    store::Database db;
    QCOMPARE(db.Open(data.Path()), QString());
    // Signing in supplies the account id the form changes.
    const store::SignInResult admin = store::SignIn(db.Connection(), u"Admin"_s, u"480397"_s);
    QCOMPARE(admin.outcome, store::SignInResult::Outcome::Ok);

    TPassWordForm form(db, admin.accountId);
    ScopedRecordingMessenger messages;
    form.OldPassWord()->setText(oldPassword);
    form.NewPassWord1()->setText(new1);
    form.NewPassWord2()->setText(new2);
    // The click handler is called directly, without showing the dialog.
    form.OKBtnClick();

    // Exactly one message is expected; reading records[0] next relies on this comparison returning
    // early if it fails.
    QCOMPARE(messages.recorder.Texts(), QStringList{message});
    QCOMPARE(messages.recorder.records[0].kind,
             changed ? Messenger::Kind::Information : Messenger::Kind::Warning);
    QCOMPARE(form.result() == QDialog::Accepted, changed);
    const QString nowValid = changed ? new1 : u"480397"_s;
    // The lowercase "admin" means this also checks that sign-in matches the name regardless of
    // letter case.
    QCOMPARE(store::SignIn(db.Connection(), u"admin"_s, nowValid).outcome, store::SignInResult::Outcome::Ok);
    if (changed)
        QCOMPARE(store::SignIn(db.Connection(), u"admin"_s, u"480397"_s).outcome,
                 store::SignInResult::Outcome::WrongPassword);
    QCOMPARE(store::SignIn(db.Connection(), u"Teacher"_s, u"480397"_s).outcome,
             store::SignInResult::Outcome::Ok);
}

void PasswordFormTest::enterMovesThroughFields() {
    TempDatabase data;
    store::Database db;
    QCOMPARE(db.Open(data.Path()), QString());
    // Account id 1 is passed without signing in, because this test never clicks OK.
    TPassWordForm form(db, 1);
    ScopedRecordingMessenger messages;
    form.show();
    // Key clicks only move focus once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.OldPassWord()->setFocus();
    QTest::keyClick(form.OldPassWord(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), form.NewPassWord1());
    QTest::keyClick(form.NewPassWord1(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), form.NewPassWord2());
    QTest::keyClick(form.NewPassWord2(), Qt::Key_Return);
    // Return in the last field moves focus to the button instead of submitting, so no message is
    // recorded.
    QCOMPARE(QApplication::focusWidget(), form.OKBtn());
    QVERIFY(messages.recorder.records.isEmpty());
    // Nine characters are typed, but the field keeps only eight.
    QTest::keyClicks(form.NewPassWord1(), u"123456789"_s);
    QCOMPARE(form.NewPassWord1()->text().size(), 8);
}

QTEST_MAIN(PasswordFormTest)
#include "password_form_test.moc"
