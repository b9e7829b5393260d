// The project dialogs and the format dialog, driven headless through their controls.
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "forms/projects/kb_format_form.h"
#include "forms/projects/project_forms.h"
#include "forms/shell/messenger.h"
#include "services/projects/format_change.h"
#include "services/projects/project_service.h"
#include "services/projects/sample_school.h"
#include "store/database.h"
#include "store/projects_table.h"
#include "store/sql.h"
#include "store/working_set_store.h"

using namespace Qt::StringLiterals;
using namespace kelvora;
using namespace kelvora::projects;

class ProjectFormsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void newFormProposesAndGeneratesNames();
    void newFormRefusesExistingNameAndCreates_data();
    void newFormRefusesExistingNameAndCreates();
    void openFormDoesNothingWithoutSelectionAndCountsTheLoad();
    void renameAndSaveAsRefuseClashes_data();
    void renameAndSaveAsRefuseClashes();
    void saveAsCopiesAndOpensTheCopy();
    void deleteAsksWithNoAsDefault();
    void formatGridFollowsTheLists();
    void formatOkValidatesFirstThenApplies();
    void formatEnterMovesThroughTheFieldsWithoutApplying();
    void formatAltOKeepsTheTimeBeingTyped();

private:
    // A missing control stops the whole run through `qFatal`, so callers can use the returned
    // pointer without checking it.
    template <typename T>
    T* Child(QWidget* parent, const QString& name) {
        T* child = parent->findChild<T*>(name);
        if (!child) qFatal("missing control %s", qPrintable(name));
        return child;
    }
    void Shot(QWidget* w, const QString& name) {
        // Screenshots for a visual check: KELVORA_SCREENSHOT_DIR=/some/folder
        const QString dir = qEnvironmentVariable("KELVORA_SCREENSHOT_DIR");
        if (dir.isEmpty()) return;
        w->show();
        QCoreApplication::processEvents();
        w->grab().save(dir + u'/' + name + u".png"_s);
    }
    // Used in place of the program's project loader. It records each key it is asked to load, then
    // really loads that project and passes the step callback through, so the dialogs' progress
    // bars advance. It reports success only when `LoadWorkingSet` returns no error.
    ProjectLoader RecordingLoader() {
        return [this](int kbid, const std::function<void()>& step) {
            m_loaded << kbid;
            WorkingSet ws;
            return store::LoadWorkingSet(m_db.Connection(), kbid, ws, step).isEmpty();
        };
    }

    QTemporaryDir* m_dir = nullptr;
    // Held by value and reopened in every `init`. `cleanup` closes it before deleting the folder
    // that holds its file.
    store::Database m_db;
    QList<int> m_loaded;
    app::ScopedRecordingMessenger* m_messages = nullptr;
};

void ProjectFormsTest::init() {
    m_dir = new QTemporaryDir;
    QCOMPARE(m_db.Open(m_dir->filePath(u"k.db"_s)), QString());
    m_loaded.clear();
    m_messages = new app::ScopedRecordingMessenger;
}

// The messenger goes first, then the database is closed, then the temporary folder holding the
// database file is deleted.
void ProjectFormsTest::cleanup() {
    delete m_messages;
    m_db.Close();
    delete m_dir;
}

void ProjectFormsTest::newFormProposesAndGeneratesNames() {
    TNewKBForm form(m_db.Connection(), RecordingLoader());
    auto* year1 = Child<YearSpinBox>(&form, u"SpinEdit1"_s);
    auto* year2 = Child<YearSpinBox>(&form, u"SpinEdit2"_s);
    auto* name = Child<QLineEdit>(&form, u"KBMC"_s);
    // The dialog proposes the current year and the next one, with the first term, and builds the
    // name from them.
    const int year = QDate::currentDate().year();
    QCOMPARE(year1->value(), year);
    QCOMPARE(year2->value(), year + 1);
    QCOMPARE(Child<QComboBox>(&form, u"ComboBox1"_s)->currentText(), u"第一学期"_s);
    QCOMPARE(name->text(), u"%1-%2学年度第一学期课程表"_s.arg(year).arg(year + 1));
    Shot(&form, u"new_kb_form"_s);

    // The up-down of the first year moves the second along and regenerates the name.
    year1->stepBy(1);
    QCOMPARE(year2->value(), year + 2);
    QCOMPARE(name->text(), u"%1-%2学年度第一学期课程表"_s.arg(year + 1).arg(year + 2));
    // Stepping the second year down by 3 takes it from year+2 to year-1, and the first year
    // follows to year-2.
    year2->stepBy(-3);
    QCOMPARE(year1->value(), year - 2);
    // Choosing the term regenerates; typing a year does not.
    Child<QComboBox>(&form, u"ComboBox1"_s)->setCurrentIndex(1);
    const QString generated = u"%1-%2学年度第二学期课程表"_s.arg(year - 2).arg(year - 1);
    QCOMPARE(name->text(), generated);
    // Typing over the selected text sets the value without regenerating the name. Only the spin
    // buttons and the term choice rebuild it.
    year1->Edit()->selectAll();
    QTest::keyClicks(year1, u"2031"_s);
    QCOMPARE(year1->value(), 2031);
    QCOMPARE(name->text(), generated);
    // Letters are dropped.
    QTest::keyClicks(year2, u"x"_s);
    QCOMPARE(year2->Edit()->text(), QString::number(year - 1));
}

void ProjectFormsTest::newFormRefusesExistingNameAndCreates_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    // Three rows: an existing name in other letter case must be refused, a blank name must be
    // refused, and a padded fresh name must be accepted.
    QTest::newRow("existing_name_other_case") << u"demo 课表"_s << QString::fromUtf16(kNameExistsMessage);
    QTest::newRow("blank_name") << u"  "_s << QString::fromUtf16(kNameEmptyMessage);
    QTest::newRow("fresh_name") << u" 2025春 "_s << QString();
}

void ProjectFormsTest::newFormRefusesExistingNameAndCreates() {
    QFETCH(QString, typed);
    QFETCH(QString, message);
    // The existing project whose name the first data row clashes with.
    QVERIFY(CreateProject(m_db.Connection(), u"Demo 课表"_s).Ok());
    TNewKBForm form(m_db.Connection(), RecordingLoader());
    Child<QLineEdit>(&form, u"KBMC"_s)->setText(typed);
    QTest::mouseClick(Child<QPushButton>(&form, u"OKBtn"_s), Qt::LeftButton);
    // When refused, there is exactly one message and the dialog is not accepted. Nothing is
    // loaded, and only the first project exists.
    if (!message.isEmpty()) {
        QCOMPARE(m_messages->recorder.Texts(), QStringList{message});
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QVERIFY(m_loaded.isEmpty());
        QCOMPARE(store::ListProjects(m_db.Connection()).size(), 1);
        return;
    }
    QVERIFY(m_messages->recorder.records.isEmpty());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    const auto created = store::FindProjectByName(m_db.Connection(), typed);
    QVERIFY(created);
    QCOMPARE(created->name, typed.trimmed());
    // The loader is asked exactly once, for the new project's key, and that project is marked
    // open.
    QCOMPARE(m_loaded, QList<int>{created->kbid});
    QVERIFY(created->openFlag);
}

void ProjectFormsTest::openFormDoesNothingWithoutSelectionAndCountsTheLoad() {
    QString error;
    QVERIFY(CreateSampleSchool(m_db.Connection(), {SampleSize::Small, 1, u"第一"_s, false}, &error));
    const auto second =
        CreateSampleSchool(m_db.Connection(), {SampleSize::Small, 2, u"第二"_s, false}, &error);
    QVERIFY(second);
    // The list shows each project by name, in creation order.
    TOpenKBForm form(m_db.Connection(), RecordingLoader());
    auto* list = Child<QListWidget>(&form, u"ListBoxKBMC"_s);
    auto* bar = Child<QProgressBar>(&form, u"ProgressBar"_s);
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), u"第一"_s);
    QCOMPARE(bar->maximum(), 19);
    Shot(&form, u"open_kb_form"_s);

    // With no row selected, OK loads nothing and leaves the dialog unaccepted.
    form.OKBtnClick();
    QVERIFY(m_loaded.isEmpty());
    QCOMPARE(form.result(), int(QDialog::Rejected));

    list->setCurrentRow(1);
    // Once the second row is selected, only that project is loaded. The bar ends at its maximum,
    // which shows that the load's step callback advanced it all the way.
    form.OKBtnClick();
    QCOMPARE(m_loaded, QList<int>{second->kbid});
    QCOMPARE(bar->value(), 19);
    QCOMPARE(form.result(), int(QDialog::Accepted));
}

void ProjectFormsTest::renameAndSaveAsRefuseClashes_data() {
    QTest::addColumn<bool>("saveAs");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    // Renaming a project to its own name in other case is not a clash, and the name is then stored
    // exactly as typed. Save-as under the source's own name is refused with its own message, and
    // the same name in other case counts as a clash, because the source still holds it. Blank
    // names get different messages for rename and for save-as.
    QTest::newRow("rename_own_name_other_case") << false << u"ALPHA"_s << QString();
    QTest::newRow("rename_to_other") << false << u"beta"_s << QString::fromUtf16(kNameExistsMessage);
    QTest::newRow("rename_blank") << false << u" "_s << QString::fromUtf16(kNameEmptyMessage);
    QTest::newRow("saveas_same") << true << u"Alpha"_s << QString::fromUtf16(kSaveAsSameMessage);
    QTest::newRow("saveas_own_name_other_case")
        << true << u"ALPHA"_s << QString::fromUtf16(kNameExistsMessage);
    QTest::newRow("saveas_blank") << true << u""_s << QString::fromUtf16(kSaveAsEmptyMessage);
}

void ProjectFormsTest::renameAndSaveAsRefuseClashes() {
    QFETCH(bool, saveAs);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    const int alpha = CreateProject(m_db.Connection(), u"Alpha"_s).kbid;
    QVERIFY(CreateProject(m_db.Connection(), u"Beta"_s).Ok());
    // Both dialog types are held through their `QDialog` base, so one code path drives either of
    // them.
    std::unique_ptr<QDialog> form;
    if (saveAs)
        form = std::make_unique<TSaveAsKBForm>(m_db.Connection(), alpha, u"Alpha"_s, RecordingLoader());
    else
        form = std::make_unique<TReNameKBForm>(m_db.Connection(), alpha, u"Alpha"_s);
    auto* name = Child<QLineEdit>(form.get(), u"KBMC"_s);
    QCOMPARE(name->text(), u"Alpha"_s);
    // Screenshots are taken only for these two rows, before the name is changed.
    if (qstrcmp(QTest::currentDataTag(), "saveas_same") == 0) Shot(form.get(), u"save_as_kb_form"_s);
    if (qstrcmp(QTest::currentDataTag(), "rename_to_other") == 0) Shot(form.get(), u"rename_kb_form"_s);
    name->setText(typed);
    QTest::mouseClick(Child<QPushButton>(form.get(), u"OKBtn"_s), Qt::LeftButton);
    if (message.isEmpty()) {
        QCOMPARE(form->result(), int(QDialog::Accepted));
        QCOMPARE(store::FindProject(m_db.Connection(), alpha)->name, typed);
        return;
    }
    QCOMPARE(m_messages->recorder.Texts(), QStringList{message});
    QCOMPARE(form->result(), int(QDialog::Rejected));
    // After a refusal the typed text stays in place for correction. Both projects remain, and
    // Alpha keeps its name.
    QCOMPARE(name->text(), typed);
    QCOMPARE(store::ListProjects(m_db.Connection()).size(), 2);
    QCOMPARE(store::FindProject(m_db.Connection(), alpha)->name, u"Alpha"_s);
}

void ProjectFormsTest::saveAsCopiesAndOpensTheCopy() {
    QString error;
    const auto source = CreateSampleSchool(m_db.Connection(), {SampleSize::Small, 1, u"源"_s, false}, &error);
    QVERIFY(source);
    // A sample school is used so the copy has real rows to step through.
    TSaveAsKBForm form(m_db.Connection(), source->kbid, u"源"_s, RecordingLoader());
    Child<QLineEdit>(&form, u"KBMC"_s)->setText(u"源的副本"_s);
    form.OKBtnClick();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    const auto copy = store::FindProjectByName(m_db.Connection(), u"源的副本"_s);
    QVERIFY(copy);
    QCOMPARE(m_loaded, QList<int>{copy->kbid});
    auto* bar = Child<QProgressBar>(&form, u"ProgressBar"_s);
    // The bar's range is the copy's step count, and the copy runs it to the end.
    QCOMPARE(bar->maximum(), CopySteps(m_db.Connection(), source->kbid));
    QCOMPARE(bar->value(), bar->maximum());
}

void ProjectFormsTest::deleteAsksWithNoAsDefault() {
    const int a = CreateProject(m_db.Connection(), u"A"_s).kbid;
    const int b = CreateProject(m_db.Connection(), u"B"_s).kbid;
    // The recorder answers with the default button: No.
    QVERIFY(!DelKBItemClick(nullptr, m_db.Connection(), b, RecordingLoader()));
    QCOMPARE(m_messages->recorder.records.size(), 1);
    QCOMPARE(m_messages->recorder.records[0].text, QString::fromUtf16(kDeleteQuestion));
    QCOMPARE(m_messages->recorder.records[0].caption, u"确认"_s);
    QVERIFY(store::FindProject(m_db.Connection(), b));

    m_messages->recorder.answers << QMessageBox::Yes;
    QVERIFY(DelKBItemClick(nullptr, m_db.Connection(), b, RecordingLoader()));
    QVERIFY(!store::FindProject(m_db.Connection(), b));
    // B was the newest project, so after deleting it the loader is asked for A.
    QCOMPARE(m_loaded, QList<int>{a});  // the last one went: the one before opens
}

void ProjectFormsTest::formatGridFollowsTheLists() {
    const int kbid = CreateProject(m_db.Connection(), u"格式"_s).kbid;
    // One stored time, for period 2. Its cell below shows where stored times land in the grid.
    QCOMPARE(store::Exec(m_db.Connection(),
                         u"INSERT INTO SJSet (KBID, JS, SJ) VALUES (?, 2, '08:00-08:45')"_s, {kbid}),
             QString());
    ProjectFormat format;  // early 1, morning 4, afternoon 4, evening 2, no weekend
    TKBFormatForm form(m_db.Connection(), kbid, format, QString());
    auto* grid = Child<QTableWidget>(&form, u"StringGrid"_s);
    // The row count is a header row plus 1+4+4+2 period rows, which is 12. The 8 columns are the
    // section label, the period number, the time and the five weekdays.
    QCOMPARE(grid->rowCount(), 12);
    QCOMPARE(grid->columnCount(), 8);
    QCOMPARE(grid->item(0, 0)->text(), u"节次"_s);
    QCOMPARE(grid->item(0, 2)->text(), u"时间"_s);
    QCOMPARE(grid->item(0, 7)->text(), u"星期五"_s);
    QCOMPARE(grid->item(1, 0)->text(), u"早自习"_s);
    QCOMPARE(grid->item(2, 0)->text(), u"上午"_s);
    // Each section label spans as many rows as the section has periods: the morning label spans 4.
    QCOMPARE(grid->rowSpan(2, 0), 4);
    QCOMPARE(grid->item(6, 0)->text(), u"下午"_s);
    // Row 6 is the first afternoon period and is numbered 5, after morning periods 1 to 4. Row 10,
    // the first evening period, starts again at 1.
    QCOMPARE(grid->item(6, 1)->text(), u"5"_s);  // the afternoon continues the morning's numbers
    QCOMPARE(grid->item(10, 1)->text(), u"1"_s);
    QCOMPARE(grid->item(2, 2)->text(), u"08:00-08:45"_s);
    // Only the time column can be edited; day cells are read-only.
    QVERIFY(grid->item(2, 2)->flags() & Qt::ItemIsEditable);
    QVERIFY(!(grid->item(2, 3)->flags() & Qt::ItemIsEditable));
    Shot(&form, u"kb_format_form"_s);

    // A weekend box rebuilds the day columns and keeps typed times.
    grid->item(3, 2)->setText(u"typed"_s);
    Child<QCheckBox>(&form, u"XING7"_s)->setChecked(true);
    QCOMPARE(grid->columnCount(), 9);
    QCOMPARE(grid->item(0, 8)->text(), u"星期日"_s);
    QCOMPARE(grid->item(3, 2)->text(), u"typed"_s);
    // With both boxes ticked, Saturday comes before Sunday, so Sunday moves from column 8 to
    // column 9.
    Child<QCheckBox>(&form, u"XING6"_s)->setChecked(true);
    QCOMPARE(grid->item(0, 8)->text(), u"星期六"_s);
    QCOMPARE(grid->item(0, 9)->text(), u"星期日"_s);
    // A count reloads the stored times: row 2 is now the first morning period of two early ones.
    Child<QComboBox>(&form, u"ZAOSHANG"_s)->setCurrentIndex(2);
    QCOMPARE(grid->rowCount(), 13);
    QCOMPARE(grid->rowSpan(1, 0), 2);
    QCOMPARE(grid->item(3, 0)->text(), u"上午"_s);
    QCOMPARE(grid->item(2, 2)->text(), u"08:00-08:45"_s);
    QCOMPARE(grid->item(3, 2)->text(), QString());
}

void ProjectFormsTest::formatOkValidatesFirstThenApplies() {
    const int kbid = CreateProject(m_db.Connection(), u"格式"_s).kbid;
    TKBFormatForm form(m_db.Connection(), kbid, ProjectFormat{}, QString());
    // The evening count is set to 0 at the same time as an invalid width, so the test can show
    // that the rejected width blocks this change too.
    Child<QComboBox>(&form, u"WANSHANG"_s)->setCurrentIndex(0);  // no evening
    Child<QLineEdit>(&form, u"CWEdit"_s)->setText(u"宽"_s);
    form.OKBtnClick();
    QCOMPARE(m_messages->recorder.Texts(), QStringList{QString::fromUtf16(kBadColumnWidthMessage)});
    // Validation runs before anything is written: the stored evening count is still 2.
    QCOMPARE(store::FindProject(m_db.Connection(), kbid)->format.evening, 2);
    QCOMPARE(form.result(), int(QDialog::Rejected));

    Child<QLineEdit>(&form, u"CWEdit"_s)->setText(u"80"_s);
    // The padded time is stored trimmed.
    Child<QTableWidget>(&form, u"StringGrid"_s)->item(1, 2)->setText(u" 07:30 "_s);
    form.OKBtnClick();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    const auto p = store::FindProject(m_db.Connection(), kbid);
    QCOMPARE(p->format.evening, 0);
    QCOMPARE(p->format.colW, 80);
    const auto times = StoredPeriodTimes(m_db.Connection(), kbid);
    // Nine stored times match 1+4+4+0 periods now that there is no evening. The result is keyed by
    // period number.
    QCOMPARE(times.size(), 9);
    QCOMPARE(times.value(1), u"07:30"_s);
}

// Enter moves from field to field (the period times included) and applies nothing until "确定".
void ProjectFormsTest::formatEnterMovesThroughTheFieldsWithoutApplying() {
    // The form is shown and made active because key presses and focus changes only reach an active
    // window.
    const int kbid = CreateProject(m_db.Connection(), u"回车"_s).kbid;
    TKBFormatForm form(m_db.Connection(), kbid, ProjectFormat{}, QString());
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // If Enter applied the dialog early, this change would already show in the stored format. The
    // last checks rely on that.
    Child<QComboBox>(&form, u"WANSHANG"_s)->setCurrentIndex(0);  // a change that would drop lessons
    auto* grid = Child<QTableWidget>(&form, u"StringGrid"_s);
    auto focusName = [] {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    };
    const QStringList chain = {u"ZAOSHANG"_s, u"SHANGWU"_s, u"XIAWU"_s,  u"WANSHANG"_s,
                               u"XING6"_s,    u"XING7"_s,   u"CWEdit"_s, u"RHEdit"_s};
    // Each Return must move the focus to the next name in this chain, in exactly this order.
    Child<QWidget>(&form, chain.first())->setFocus();
    for (qsizetype i = 1; i < chain.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(focusName(), chain[i]);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // RHEdit -> first period time
    QVERIFY(grid->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == grid);
    // From the last field, Return enters the grid at row 1, the first period's time.
    QCOMPARE(grid->currentRow(), 1);
    // There are nine period rows because the evening is set to 0. `QTRY_COMPARE` waits for the row
    // change, since the move to the next editor may arrive through queued events.
    for (int period = 2; period <= 9; ++period) {  // from each time (being edited) to the next
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(grid->currentRow(), period);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // last time -> "确定"
    QTRY_COMPARE(focusName(), u"OKBtn"_s);
    QVERIFY(form.isVisible());
    // Reaching OK by Enter has applied nothing yet: the stored evening count is still 2.
    QCOMPARE(store::FindProject(m_db.Connection(), kbid)->format.evening, 2);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // Enter on "确定" applies
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(store::FindProject(m_db.Connection(), kbid)->format.evening, 0);
}

void ProjectFormsTest::formatAltOKeepsTheTimeBeingTyped() {
    const int kbid = CreateProject(m_db.Connection(), u"快捷键"_s).kbid;
    TKBFormatForm form(m_db.Connection(), kbid, ProjectFormat{}, QString());
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto* grid = Child<QTableWidget>(&form, u"StringGrid"_s);
    grid->setFocus();
    // Setting the current cell with focus on the grid opens that cell's editor. The check confirms
    // that the focus moved into it.
    grid->setCurrentCell(2, 2);  // opens the time's editor
    QVERIFY(grid->isAncestorOf(QApplication::focusWidget()) && QApplication::focusWidget() != grid);
    QTest::keyClicks(QApplication::focusWidget(), u"08:05-08:50"_s);
    // What Alt+O does: the button is clicked while the focus stays in the time's editor.
    Child<QPushButton>(&form, u"OKBtn"_s)->click();
    QCOMPARE(m_messages->recorder.Texts(), QStringList());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    // The typed text reaches storage although the editor was never closed, so accepting must take
    // in the time still being edited.
    QCOMPARE(StoredPeriodTimes(m_db.Connection(), kbid).value(2), u"08:05-08:50"_s);
}

QTEST_MAIN(ProjectFormsTest)
#include "project_forms_qtest.moc"
