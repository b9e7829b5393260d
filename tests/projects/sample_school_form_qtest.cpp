// 文件 → 新建示例学校 and the start page's button: every sample kind the program offers is in the
// dialog, a created school opens in the window under a name no project uses, scheduled or not.
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "forms/projects/project_commands.h"
#include "forms/projects/sample_school_form.h"
#include "forms/shell/main_form.h"
#include "forms/shell/messenger.h"
#include "services/projects/project_service.h"
#include "services/projects/sample_choices.h"
#include "store/database.h"
#include "store/projects_table.h"
#include "store/sql.h"

using namespace Qt::StringLiterals;
using namespace kelvora;

class SampleSchoolFormTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everySampleKindIsOfferedWithAFreeName();
    void fromTheStartPageAndTheFileMenu();

private:
    int Lessons(int kbid) const {
        return store::QueryInt(m_db->Connection(), u"SELECT COUNT(*) FROM ClassKB WHERE KBID = ?"_s, {kbid})
            .value_or(-1);
    }
    // Clicks `trigger` and fills in the dialog it opens.
    void WithDialog(const std::function<void()>& trigger, const std::function<void(QWidget*)>& fill) {
        bool seen = false;
        QTimer::singleShot(0, this, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            seen = true;
            fill(dialog);
        });
        trigger();
        QVERIFY(seen);
    }

    QTemporaryDir* m_dir = nullptr;
    store::Database* m_db = nullptr;
    app::ScopedRecordingMessenger* m_messages = nullptr;
};

void SampleSchoolFormTest::init() {
    m_dir = new QTemporaryDir;
    m_db = new store::Database;
    QCOMPARE(m_db->Open(m_dir->filePath(u"CourseTable.db"_s)), QString());
    m_messages = new app::ScopedRecordingMessenger;
}

void SampleSchoolFormTest::cleanup() {
    delete m_messages;
    delete m_db;
    delete m_dir;
}

void SampleSchoolFormTest::everySampleKindIsOfferedWithAFreeName() {
    const std::vector<projects::SampleChoice> choices = projects::SampleChoices();
    QVERIFY(choices.size() >= 6);  // three sizes, each plain and tight
    // Names taken beforehand, in another letter case or with the number the next one would get.
    for (const QString& name : {u"示例学校（小）"_s, u"示例学校（小）2"_s, u"示例学校（中·紧凑）"_s})
        QVERIFY(projects::CreateProject(m_db->Connection(), name).Ok());
    int loaded = 0;
    projects::TSampleSchoolForm form(m_db->Connection(), [&](int kbid, const std::function<void()>&) {
        loaded = kbid;
        return true;
    });
    const QList<QRadioButton*> radios = form.findChildren<QRadioButton*>();
    QCOMPARE(radios.size(), static_cast<qsizetype>(choices.size()));
    auto* name = form.findChild<QLineEdit*>(u"KBMC"_s);
    QSet<QString> proposed;
    for (const projects::SampleChoice& c : choices) {
        auto* radio = form.findChild<QRadioButton*>(u"Sample_"_s + c.key);
        QVERIFY2(radio, qPrintable(c.key));
        QCOMPARE(radio->text(), c.caption);
        radio->click();
        // A name no project has, and one per kind.
        QCOMPARE(projects::CheckNewName(m_db->Connection(), name->text()), QString());
        QVERIFY(name->text().startsWith(projects::DefaultSampleName(c.options)));
        proposed.insert(name->text());
    }
    QCOMPARE(proposed.size(), static_cast<qsizetype>(choices.size()));
    QVERIFY(proposed.contains(u"示例学校（小）3"_s));
    QVERIFY(proposed.contains(u"示例学校（中·紧凑）2"_s));

    // A name the user typed stays when the kind changes.
    QVERIFY(form.SelectChoice(u"small"_s));
    name->setText(u"我的试验学校"_s);
    form.findChild<QRadioButton*>(u"Sample_medium"_s)->click();
    QCOMPARE(name->text(), u"我的试验学校"_s);
    QVERIFY(form.SelectChoice(u"small"_s));
    form.findChild<QCheckBox*>(u"Scheduled"_s)->setChecked(false);
    form.OKBtnClick();
    QVERIFY(m_messages->recorder.records.isEmpty());
    const auto created = store::FindProjectByName(m_db->Connection(), u"我的试验学校"_s);
    QVERIFY(created);
    QCOMPARE(loaded, created->kbid);
    QCOMPARE(form.CreatedKbid(), created->kbid);
    QCOMPARE(Lessons(created->kbid), 0);  // data only: the user may try the automatic run
}

void SampleSchoolFormTest::fromTheStartPageAndTheFileMenu() {
    app::TMainForm window(*m_db);
    projects::InstallProjectCommands(window);
    QVERIFY(window.BannerShown());
    // The 文件 menu lists the command.
    QAction* action = window.Action(u"NewSampleItem"_s);
    QVERIFY(action);
    QVERIFY(action->isEnabled());
    bool inFileMenu = false;
    for (QMenu* menu : window.findChildren<QMenu*>())
        if (menu->objectName() == u"FileMenu"_s) inFileMenu = menu->actions().contains(action);
    QVERIFY(inFileMenu);

    // The start page's button opens the dialog; the default (the small school, scheduled) opens.
    const QString shots = qEnvironmentVariable("KELVORA_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        window.resize(1366, 768);
        window.show();
        QCoreApplication::processEvents();
        window.grab().save(shots + u"/start_page.png"_s);
    }
    auto* start = window.findChild<QPushButton*>(u"NewSampleItemStart"_s);
    QVERIFY(start);
    QVERIFY(start->isVisibleTo(&window));
    WithDialog([&] { start->click(); },
               [&](QWidget* dialog) {
                   QCOMPARE(dialog->objectName(), u"TSampleSchoolForm"_s);
                   if (!shots.isEmpty()) dialog->grab().save(shots + u"/sample_school_dialog.png"_s);
                   dialog->findChild<QPushButton*>(u"OKBtn"_s)->click();
               });
    QVERIFY2(m_messages->recorder.records.isEmpty(), qPrintable(m_messages->recorder.LastText()));
    QVERIFY(window.ProjectOpen());
    QCOMPARE(QString::fromStdString(window.Ws().kbmc), u"示例学校（小）"_s);
    QVERIFY(Lessons(window.Ws().kbid) > 0);
    // Again from the menu: a second school beside the first, under a new name.
    WithDialog([&] { action->trigger(); },
               [](QWidget* dialog) { dialog->findChild<QPushButton*>(u"OKBtn"_s)->click(); });
    QCOMPARE(QString::fromStdString(window.Ws().kbmc), u"示例学校（小）2"_s);
    QVERIFY(store::FindProjectByName(m_db->Connection(), u"示例学校（小）"_s));
}

QTEST_MAIN(SampleSchoolFormTest)
#include "sample_school_form_qtest.moc"
