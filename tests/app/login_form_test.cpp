// Sign-in dialog: account and password checks, the project opened after sign-in, the settings
// read, failures of the database file, cancelling and keyboard use.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include "forms/shell/login_form.h"
#include "forms/shell/main_form.h"
#include "forms/shell/messenger.h"
#include "fixture.h"
#include "store/accounts.h"
#include "store/database.h"

using namespace kelvora;
using namespace kelvora::app;
using kelvora::testing::ChildTexts;
using kelvora::testing::TempDatabase;

class LoginFormTest : public QObject {
    Q_OBJECT

private slots:
    void accountAndPassword_data();
    void accountAndPassword();
    void projectOpenedAfterSignIn_data();
    void projectOpenedAfterSignIn();
    void schedulingSettingsRead();
    void unusableDatabaseFileKeepsDialogOpen_data();
    void unusableDatabaseFileKeepsDialogOpen();
    void unreachableServerIsNamedWithItsReason();
    void unreadableProjectListKeepsDialogOpen();
    void cancelClosesWithoutQuestion();
    void enterMovesThroughFields();
    void passwordFieldTakesEightCharacters();
    void repeatedWrongPasswordsMakeTheAccountWait();
    void oldDigestIsReplacedBySaltedHashAtSignIn();
};

void LoginFormTest::repeatedWrongPasswordsMakeTheAccountWait() {
    TempDatabase data;
    data.AddAccount(u"Teacher"_s, store::PasswordDigest(u"Abc12345"_s), u"教师"_s);
    store::Database db;
    TMainForm main(db);
    TLoginForm login(main, data.Path());
    ScopedRecordingMessenger messages;
    login.ZHMC()->setText(u"Admin"_s);
    for (int i = 0; i < 5; ++i) {
        login.ZHMM()->setText(u"guess%1"_s.arg(i));
        login.OkBtnClick();
    }
    QCOMPARE(messages.recorder.records.size(), 5);
    // The right password right after is not even checked.
    login.ZHMM()->setText(u"480397"_s);
    login.OkBtnClick();
    QVERIFY(login.result() != QDialog::Accepted);
    QVERIFY(!main.isVisible());
    QVERIFY2(messages.recorder.LastText().startsWith(u"对不起，此帐号已连续5次密码错误"_s),
             qPrintable(messages.recorder.LastText()));
    QCOMPARE(messages.recorder.records.last().kind, Messenger::Kind::Warning);
    // Another account signs in meanwhile.
    login.ZHMC()->setText(u"Teacher"_s);
    login.ZHMM()->setText(u"Abc12345"_s);
    login.OkBtnClick();
    QCOMPARE(login.result(), int(QDialog::Accepted));
}

void LoginFormTest::oldDigestIsReplacedBySaltedHashAtSignIn() {
    TempDatabase data;
    const QString digest = store::PasswordDigest(u"480397"_s);
    QCOMPARE(data.Count(u"SELECT COUNT(*) FROM ManageZH WHERE ZHMM = ?"_s, {digest}), 1);
    store::Database db;
    TMainForm main(db);
    TLoginForm login(main, data.Path());
    ScopedRecordingMessenger messages;
    login.ZHMM()->setText(u"480397"_s);
    login.OkBtnClick();
    QCOMPARE(login.result(), int(QDialog::Accepted));
    QCOMPARE(data.Count(u"SELECT COUNT(*) FROM ManageZH WHERE ZHMM = ?"_s, {digest}), 0);
    QCOMPARE(data.Count(u"SELECT COUNT(*) FROM ManageZH WHERE ZHMM LIKE 'pbkdf2-sha256$%'"_s), 1);
}

void LoginFormTest::accountAndPassword_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("accountPanel");

    const QString wrongPassword =
        u"对不起，密码不正确，请重新输入！\n提示：帐号：Admin；初始密码：480397。"_s;
    QTest::newRow("delivered account and password")
        << u"Admin"_s << u"480397"_s << true << QString() << u"登录帐号：Admin"_s;
    QTest::newRow("account in lower case signs in to Admin")
        << u"admin"_s << u"480397"_s << true << QString() << u"登录帐号：Admin"_s;
    QTest::newRow("account with blanks around it")
        << u"  ADMIN "_s << u"480397"_s << true << QString() << u"登录帐号：Admin"_s;
    QTest::newRow("wrong password") << u"Admin"_s << u"123456"_s << false << wrongPassword << QString();
    QTest::newRow("password letter case matters")
        << u"Teacher"_s << u"abc12345"_s << false << wrongPassword << QString();
    QTest::newRow("password with its own letter case")
        << u"teacher"_s << u"Abc12345"_s << true << QString() << u"登录帐号：Teacher"_s;
    QTest::newRow("empty account") << QString() << u"480397"_s << false
                                   << u"对不起，帐号不能为空，请重新输入！"_s << QString();
    QTest::newRow("account of blanks only")
        << u"   "_s << u"480397"_s << false << u"对不起，帐号不能为空，请重新输入！"_s << QString();
    QTest::newRow("unknown account") << u"Guest"_s << u"480397"_s << false
                                     << u"对不起，此帐号不存在，请重新输入！"_s << QString();
}

void LoginFormTest::accountAndPassword() {
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(bool, signedIn);
    QFETCH(QString, message);
    QFETCH(QString, accountPanel);

    TempDatabase data;
    data.AddAccount(u"Teacher"_s, store::PasswordDigest(u"Abc12345"_s), u"教师"_s);
    store::Database db;
    TMainForm main(db);
    TLoginForm login(main, data.Path());
    ScopedRecordingMessenger messages;

    login.ZHMC()->setText(account);
    login.ZHMM()->setText(password);
    login.OkBtnClick();

    QCOMPARE(login.result() == QDialog::Accepted, signedIn);
    QCOMPARE(main.isVisible(), signedIn);
    if (signedIn) {
        QVERIFY(messages.recorder.records.isEmpty());
        QCOMPARE(main.findChild<QLabel*>(u"StatusPanel1"_s)->text(), accountPanel);
        QVERIFY(main.SignedInAccountId() > 0);
    } else {
        QCOMPARE(messages.recorder.records.size(), 1);
        QCOMPARE(messages.recorder.records[0].kind, Messenger::Kind::Warning);
        QCOMPARE(messages.recorder.records[0].text, message);
        // The dialog keeps what was typed, so the user can correct it.
        QCOMPARE(login.ZHMC()->text(), account);
        QCOMPARE(login.ZHMM()->text(), password);
    }
}

void LoginFormTest::projectOpenedAfterSignIn_data() {
    QTest::addColumn<int>("flagged");  // index of the project with OpenFlag 1, -1 none, -2 no projects
    QTest::addColumn<QString>("caption");

    QTest::newRow("no project: empty tree") << -2 << u"Kelvora智能排课系统V5.6"_s;
    QTest::newRow("no OpenFlag: smallest KBID opened") << -1 << u"Kelvora智能排课系统V5.6-[初中课表]"_s;
    QTest::newRow("the project marked open") << 1 << u"Kelvora智能排课系统V5.6-[高中课表]"_s;
}

void LoginFormTest::projectOpenedAfterSignIn() {
    QFETCH(int, flagged);
    QFETCH(QString, caption);

    TempDatabase data;
    if (flagged != -2) {
        data.AddProject(u"初中课表"_s, flagged == 0 ? 1 : 0);
        data.AddSchool(u"高中课表"_s, flagged == 1 ? 1 : 0);
    }
    store::Database db;
    TMainForm main(db);
    TLoginForm login(main, data.Path());
    ScopedRecordingMessenger messages;
    login.ZHMM()->setText(u"480397"_s);
    login.OkBtnClick();

    QCOMPARE(login.result(), int(QDialog::Accepted));
    QCOMPARE(main.windowTitle(), caption);
    QTreeWidgetItem* root = main.Tree()->topLevelItem(0);
    QVERIFY(root);
    QCOMPARE(root->text(0), u"Kelvora智能排课系统"_s);
    QCOMPARE(ChildTexts(root), (QStringList{u"班级课表"_s, u"教师课表"_s, u"场地课表"_s}));
    const bool school = flagged == 1;
    QCOMPARE(root->child(0)->childCount(), school ? 3 : 0);
    QCOMPARE(root->child(1)->childCount(), school ? 3 : 0);
    QCOMPARE(root->child(2)->childCount(), school ? 2 : 0);
    QCOMPARE(main.Action(u"AutoPKItem"_s)->isEnabled(), flagged != -2);
    QCOMPARE(main.SelectedNode().kind, TreeNodeRef::Root);
    QVERIFY(messages.recorder.records.isEmpty());
    if (flagged == -1)  // opening marks the project open for the next start
        QCOMPARE(data.Count(u"SELECT KBID FROM KBSet WHERE OpenFlag = 1"_s), main.CurrentKbid());
}

void LoginFormTest::schedulingSettingsRead() {
    TempDatabase data;
    // Two of the six rows exist; the others are missing and leave their values at 0.
    data.Run(u"INSERT INTO SYSPKSet (SETNAME, SETVALUE) VALUES ('课程进度', 1), ('不同学科课', 1)"_s);
    store::Database db;
    TMainForm main(db);
    TLoginForm login(main, data.Path());
    ScopedRecordingMessenger messages;
    login.ZHMM()->setText(u"480397"_s);
    login.OkBtnClick();

    QCOMPARE(login.result(), int(QDialog::Accepted));
    ScheduleSettings expected;
    expected.subjectProgress = 1;
    expected.teacherCrossSubject = 1;
    QVERIFY(main.Settings() == expected);
}

void LoginFormTest::unusableDatabaseFileKeepsDialogOpen_data() {
    QTest::addColumn<QByteArray>("content");  // empty: the path is a folder
    QTest::newRow("file that is not a database") << QByteArray("this is not a database file, just text\n");
    QTest::newRow("path names a folder") << QByteArray();
}

void LoginFormTest::unusableDatabaseFileKeepsDialogOpen() {
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"CourseTable.db"_s);
    if (content.isEmpty()) {
        QVERIFY(QDir().mkpath(path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content.repeated(200));
    }
    store::Database db;
    TMainForm main(db);
    TLoginForm login(main, path);
    ScopedRecordingMessenger messages;
    login.ZHMM()->setText(u"480397"_s);
    login.OkBtnClick();
    login.OkBtnClick();  // nothing limits the attempts

    QCOMPARE(messages.recorder.Texts(), QStringList(2, u"本机未安装ADO数据库驱动程序或排课系统文件损坏！"_s));
    QCOMPARE(messages.recorder.records[0].kind, Messenger::Kind::Error);
    QVERIFY(login.result() != QDialog::Accepted);
    QVERIFY(!main.isVisible());
}

// A server the program cannot reach: the usual message, then the address (without the password
// typed into it) and the reason, so that the user can mend the address or the password file.
void LoginFormTest::unreachableServerIsNamedWithItsReason() {
    store::Database db;
    TMainForm main(db);
    TLoginForm login(main, u"postgresql://office:secret@127.0.0.1:1/school"_s);
    ScopedRecordingMessenger messages;
    login.ZHMM()->setText(u"480397"_s);
    login.OkBtnClick();
    QCOMPARE(messages.recorder.records.size(), 1);
    const QString text = messages.recorder.records[0].text;
    QVERIFY(text.startsWith(u"本机未安装ADO数据库驱动程序或排课系统文件损坏！"_s));
    QVERIFY2(text.contains(u"PGPASSWORD"_s), qPrintable(text));  // a password in the address is refused
    QVERIFY(!text.contains(u"secret"_s));

    TLoginForm again(main, u"postgresql://office@127.0.0.1:1/school"_s);
    again.ZHMM()->setText(u"480397"_s);
    again.OkBtnClick();
    QCOMPARE(messages.recorder.records.size(), 2);
    QVERIFY2(messages.recorder.records[1].text.contains(u"postgresql://office@127.0.0.1:1/school"_s),
             qPrintable(messages.recorder.records[1].text));
}

// The project to open cannot be read: the damaged-database message, not an empty workspace.
void LoginFormTest::unreadableProjectListKeepsDialogOpen() {
    TempDatabase data;
    data.AddProject(u"初中课表"_s, 1);
    data.Run(u"ALTER TABLE KBSet RENAME COLUMN KBID TO Unreadable"_s);
    store::Database db;
    TMainForm main(db);
    TLoginForm login(main, data.Path());
    ScopedRecordingMessenger messages;
    login.ZHMM()->setText(u"480397"_s);
    login.OkBtnClick();
    QCOMPARE(messages.recorder.Texts(), QStringList{u"本机未安装ADO数据库驱动程序或排课系统文件损坏！"_s});
    QVERIFY(login.result() != QDialog::Accepted);
    QVERIFY(!main.isVisible());
}

void LoginFormTest::cancelClosesWithoutQuestion() {
    TempDatabase data;
    store::Database db;
    TMainForm main(db);
    QCOMPARE(db.Open(data.Path()), QString());
    main.SetSaveEnabled(true);  // even with something marked unsaved, nothing is asked
    TLoginForm login(main, data.Path());
    ScopedRecordingMessenger messages;

    QTest::mouseClick(login.CancelBtn(), Qt::LeftButton);

    QCOMPARE(login.result(), int(QDialog::Rejected));
    QVERIFY(messages.recorder.records.isEmpty());
    QVERIFY(!db.IsOpen());
    QVERIFY(!main.isVisible());
}

void LoginFormTest::enterMovesThroughFields() {
    TempDatabase data;
    store::Database db;
    TMainForm main(db);
    TLoginForm login(main, data.Path());
    ScopedRecordingMessenger messages;
    login.show();
    QVERIFY(QTest::qWaitForWindowActive(&login));

    login.ZHMC()->setFocus();
    QTest::keyClick(login.ZHMC(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), login.ZHMM());
    QTest::keyClicks(login.ZHMM(), u"480397"_s);
    QTest::keyClick(login.ZHMM(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), login.OkBtn());
    QVERIFY(login.isVisible());  // Enter in a field does not sign in by itself
    QVERIFY(messages.recorder.records.isEmpty());

    QTest::keyClick(login.OkBtn(), Qt::Key_Return);  // Enter on "登录" signs in
    QCOMPARE(login.result(), int(QDialog::Accepted));
    QVERIFY(main.isVisible());
}

void LoginFormTest::passwordFieldTakesEightCharacters() {
    store::Database db;
    TMainForm main(db);
    TLoginForm login(main, QString());
    QTest::keyClicks(login.ZHMM(), u"123456789"_s);
    QCOMPARE(login.ZHMM()->text(), u"12345678"_s);
    QCOMPARE(login.ZHMM()->echoMode(), QLineEdit::Password);
}

QTEST_MAIN(LoginFormTest)
#include "login_form_test.moc"
