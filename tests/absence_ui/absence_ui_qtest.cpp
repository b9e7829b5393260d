// The dated week in the main window (what the views show, print and export) and the absence
// windows over a scheduled sample school with a term: the week shown and the week printed and
// exported agree cell by cell, and a choice made stale by a later change is refused unstored.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>
#include <cmath>
#include <map>
#include <memory>

#include "forms/absence/absence_commands.h"
#include "forms/absence/absence_edit_form.h"
#include "forms/absence/absence_form.h"
#include "forms/absence/cover_count_form.h"
#include "forms/absence/slip_form.h"
#include "forms/basedata/base_data_host.h"
#include "forms/print/kb_print_form.h"
#include "forms/print/print_commands.h"
#include "forms/shell/main_form.h"
#include "forms/shell/messenger.h"
#include "forms/workspace/week_choice.h"
#include "forms/workspace/workspace.h"
#include "services/absence/absence_service.h"
#include "services/print/page_painter.h"
#include "services/print/print_cells.h"
#include "services/print/timetable_pages.h"
#include "services/projects/sample_school.h"
#include "services/spreadsheet/spreadsheet.h"
#include "services/term/term.h"
#include "services/views/cell_text.h"
#include "services/views/view_layout.h"
#include "store/absence_table.h"
#include "store/database.h"

using namespace kelvora;
using namespace Qt::StringLiterals;

namespace {

// The term starts on Monday 31 August 2026: week 2 (a 双周 week) runs 7 to 13 September.
const QDate kTermStart(2026, 8, 31);
// Seven days after the term start, so the absences arranged below and ShowWeekOf fall in the
// term's second week; the tests expect that week's label in the shown project name and in the
// export title.
const QDate kWeek2Monday(2026, 9, 7);

// Saves a picture of the widget when KELVORA_SHOT_DIR names a folder (to look at the windows).
void Shot(QWidget& w, const QString& name) {
    // Read on every call, so the folder can be set when the tests run; unset or empty means no
    // picture is taken.
    const QString dir = qEnvironmentVariable("KELVORA_SHOT_DIR");
    // The picture is saved as name plus .png in that folder; the result of save is not checked, so
    // a folder that cannot be written only loses the picture.
    if (!dir.isEmpty()) w.grab().save(QDir(dir).filePath(name + u".png"_s));
}
// Keeps a copy of a written file there too (to look at the printouts).
void KeepFile(const QString& path) {
    const QString dir = qEnvironmentVariable("KELVORA_SHOT_DIR");
    if (!dir.isEmpty()) {
        const QString copy = QDir(dir).filePath(QFileInfo(path).fileName());
        // QFile::copy does not overwrite an existing file, so an earlier copy of the same name is
        // removed first; without this a later run would keep the old printout.
        QFile::remove(copy);
        QFile::copy(path, copy);
    }
}

// Each test builds its own window over a fresh database in a temporary folder, so no stored
// absence or change passes from one test to the next. Members are built in declaration order
// (folder, database, main form) and destroyed in reverse, so the main form goes before the
// database it uses, and the database before its folder.
struct Window {
    QTemporaryDir dir;
    store::Database db;
    std::unique_ptr<app::TMainForm> main;
    // Id of the sample school's project, set in the constructor; used to read stored absences and
    // changes back and to save a term later.
    int kbid = 0;

    // withTerm false leaves the project without a term, for the test of the week choice before a
    // term exists. Any failure here ends the whole run with qFatal rather than failing a single
    // test.
    explicit Window(bool withTerm = true) {
        // Open returns an error text, empty on success; the database file lives in the temporary
        // folder.
        if (!dir.isValid() || !db.Open(dir.filePath(u"k.db"_s)).isEmpty()) qFatal("no database");
        projects::SampleOptions options;
        options.scheduled = true;
        const auto school = projects::CreateSampleSchool(db.Connection(), options);
        if (!school) qFatal("no sample school");
        kbid = school->kbid;
        // SaveTerm reports success with an empty string, like Open.
        if (withTerm && !term::SaveTerm(db.Connection(), kbid, {kTermStart, 20}).isEmpty()) qFatal("no term");
        // The workspace, print and absence commands are installed on the main form before the
        // project is loaded; the tests find them later by object name.
        main = std::make_unique<app::TMainForm>(db);
        workspace::InstallWorkspace(*main);
        print::InstallPrintCommands(*main);
        absenceui::InstallAbsenceCommands(*main);
        if (!main->LoadProject(kbid)) qFatal("cannot load");
    }
    // Dereferences without a check, so it relies on InstallWorkspace having attached a WeekChoice
    // to this main form.
    workspace::WeekChoice& Week() const { return *workspace::WeekChoice::Of(*main); }
    // Reads the dated changes straight from the database, so it also counts changes stored by
    // another service over the same connection.
    int StoredChanges() const { return static_cast<int>(store::ReadChanges(db.Connection(), kbid).size()); }
};

// The teacher with the most lessons in the week: enough lessons to cover with every kind of choice.
int BusiestTeacher(const WorkingSet& ws) {
    // Counts every entry in every class, day and period; a lesson shared by several classes counts
    // once for each class, and entries without a teacher (0) are skipped.
    std::map<int, int> count;
    for (int c = 1; c <= ws.grid.Classes(); ++c)
        for (int d = 2; d <= ws.format.LastDay(); ++d)
            for (int p = 1; p <= ws.format.PeriodCount(); ++p)
                for (const LessonEntry& e : ws.grid.Cell(d, p, c))
                    if (e.teacher > 0) ++count[e.teacher];
    // Starts at 0, which the loop treats as "none yet"; with no lessons at all the function
    // returns 0.
    int best = 0;
    // Map iteration is in ascending teacher id and only a strictly larger count replaces best, so
    // ties keep the lowest id. Example: counts {3: 5, 7: 5, 9: 6} give 3, then stay 3, then 9.
    for (const auto& [t, n] : count)
        if (best == 0 || n > count[best]) best = t;
    return best;
}

// What the week of the busiest teacher's absence made: a lesson of each kind where the school
// allows it (a cover always; a swap when one is proposed; a cancelled and a self-study lesson).
struct Arranged {
    // Row of the busiest teacher, away from Monday to Friday of week 2.
    int absent = 0;
    int substitute = 0;  // of the first lesson covered
    // The first lesson to cover; its date picks the week to show and its first class picks the
    // class view.
    absence::DatedLesson covered;
    // True only when the second lesson got a swap instead of a cover.
    bool swapped = false;
};

// Writes through its own AbsenceService over the window's database and working set, not through
// the window's dialogs.
Arranged ArrangeWeek2(Window& w) {
    Arranged out;
    absence::AbsenceService service(w.db.Connection(), w.main->Ws());
    out.absent = BusiestTeacher(w.main->Ws());
    absence::Absence a;
    a.teacher = out.absent;
    a.from = kWeek2Monday;
    // addDays(4) gives Monday to Friday inclusive.
    a.to = kWeek2Monday.addDays(4);
    a.reason = u"病假"_s;
    const absence::WriteResult added = service.AddAbsence(a);
    if (!added.Ok()) qFatal("absence refused: %s", qPrintable(added.error));
    // Only the absent teacher's lessons between from and to, in the order the service returns
    // them.
    const auto lessons = service.LessonsToCover(a.from, a.to, a.teacher);
    // Four lessons are needed, one for each branch of the choice below.
    if (lessons.size() < 4) qFatal("too few lessons to cover");
    // Each choice is applied before the next lesson is proposed, so a later proposal sees the
    // choices already stored.
    for (std::size_t i = 0; i < lessons.size() && i < 4; ++i) {
        const absence::Proposal p = service.Propose(lessons[i]);
        absence::Choice choice;
        // Lesson 0 is always covered; lesson 1 is covered when no swap is proposed, otherwise
        // swapped; lesson 2 is cancelled and lesson 3 made self-study. Example: p.swaps empty for
        // i == 1 gives a second cover.
        if (i == 0 || (i == 1 && p.swaps.empty())) {
            if (p.substitutes.empty()) qFatal("no substitute proposed");
            // Choice fields are the kind, the substitute teacher, a swap's date and period, and a
            // last field left empty.
            choice = {absence::ChangeKind::Cover, p.substitutes.front().teacher, {}, 0, {}};
        } else if (i == 1) {
            // A swap names no teacher; it takes the date and period of the first proposed swap
            // option.
            choice = {absence::ChangeKind::Swap, 0, p.swaps.front().date, p.swaps.front().period, {}};
            out.swapped = true;
        } else {
            // Cancel and self-study need no teacher, date or period, so only the kind is set on
            // the default Choice.
            choice.kind = i == 2 ? absence::ChangeKind::Cancel : absence::ChangeKind::SelfStudy;
        }
        // Apply returns a WriteResult; a refused choice ends the run with its error text.
        const absence::WriteResult r = service.Apply(lessons[i], choice);
        if (!r.Ok()) qFatal("choice refused: %s", qPrintable(r.error));
        // Only the first lesson's substitute and lesson are kept; the slip and count tests look
        // for that substitute.
        if (i == 0) {
            out.substitute = choice.teacher;
            out.covered = lessons[i];
        }
    }
    return out;
}

using CellTexts = std::map<std::pair<int, int>, QString>;  // (day, period) -> text

// The body texts of the main grid's week view.
CellTexts ScreenWeek(const app::TMainForm& main) {
    // Grid rows are periods and columns are day numbers, so day 2 is read from column 2. Empty and
    // missing items are left out, so two maps are equal when their filled cells match.
    CellTexts out;
    const WorkingSet& ws = main.Ws();
    for (int d = 2; d <= ws.format.LastDay(); ++d)
        for (int p = 1; p <= ws.format.PeriodCount(); ++p) {
            const QTableWidgetItem* item = main.Grid()->item(p, d);
            if (item && !item->text().isEmpty()) out[{d, p}] = item->text();
        }
    return out;
}

// The body texts of a printed week grid, placed by the day headings above them and the period
// numbers beside them (the numbers come in period order).
CellTexts PrintedWeek(const print::TimetablePage& page, const ProjectFormat& format) {
    // The day headings as the workspace writes them; a heading's index plus 2 gives its day
    // number, so index 0 is day 2.
    const QStringList days = workspace::DayHeaders(format);
    std::vector<std::pair<double, int>> dayLeft, periodTop;
    for (const print::TableText& t : page.table.texts) {
        if (!t.header) continue;
        // Positions are taken from the rectangles' left edges for days and top edges for periods.
        if (const qsizetype i = days.indexOf(t.text); i >= 0) dayLeft.push_back({t.rect.left(), int(i) + 2});
        // Any header text that parses as an integer is taken as a period number, counted by order
        // of appearance rather than by its value: the third number found becomes period 3.
        bool number = false;
        t.text.toInt(&number);
        if (number) periodTop.push_back({t.rect.top(), int(periodTop.size()) + 1});
    }
    // Returns the value of the mark nearest to at, or 0 when there are no marks. Example: days at
    // left 100 and 200, a text at 180 gets the day at 200.
    auto nearest = [](const std::vector<std::pair<double, int>>& marks, double at) {
        int best = 0;
        double distance = 1e9;
        for (const auto& [pos, value] : marks)
            if (std::abs(pos - at) < distance) distance = std::abs(pos - at), best = value;
        return best;
    };
    CellTexts out;
    // Each body text lands in the column of the nearest day heading and the row of the nearest
    // period number; a later text in the same place replaces an earlier one.
    for (const print::TableText& t : page.table.texts)
        if (!t.header && !t.text.isEmpty())
            out[{nearest(dayLeft, t.rect.left()), nearest(periodTop, t.rect.top())}] = t.text;
    return out;
}

}  // namespace

// Each slot builds its own Window; a slot ending in _data supplies the rows for the slot of the
// same name without that suffix.
class AbsenceUiTest : public QObject {
    Q_OBJECT

private slots:
    // Sets the default locale once for all slots; the texts the tests expect are Chinese.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }

    void markIsSpentOnTheFirstLineOfALesson_data() {
        QTest::addColumn<int>("validity");
        QTest::addColumn<QString>("expected");
        // Each row pairs a week validity with the two-line cell text expected: subject line, then
        // teacher line.
        QTest::newRow("covered") << workspace::kCoveredLesson << u"语文[代]\n张伟"_s;
        QTest::newRow("swapped") << workspace::kSwappedLesson << u"语文[调]\n张伟"_s;
        QTest::newRow("odd weeks keep the marker on every line")
            << int(kOddWeeks) << u"语文[单周]\n张伟[单周]"_s;
        QTest::newRow("every week") << int(kEveryWeek) << u"语文\n张伟"_s;
    }
    // A cover or swap mark shows on the subject line only, while the odd-week marker repeats on
    // each line, as the rows above expect.
    void markIsSpentOnTheFirstLineOfALesson() {
        QFETCH(int, validity);
        QFETCH(QString, expected);
        WorkingSet ws;
        // Subject 1 and the single teacher, numbered 1 by position, match the entry built below.
        ws.subjects.push_back({1, "语文", kLevelOrdinary, {}});
        TeacherRow t;
        t.name = "张伟";
        ws.teachers.push_back(t);
        const workspace::NameTable names(ws);
        LessonEntry e;
        e.subject = 1;
        e.teacher = 1;
        e.weekValidity = validity;
        workspace::CellTextOptions options;
        // Only teacher names are switched on, which gives the subject line followed by the teacher
        // line.
        options.teacherName = true;
        QCOMPARE(workspace::CellText(names, 1, {e}, options), expected);
    }

    // The main window shows the chosen week; the print pages and the exported workbook of that
    // week hold the same text in every cell, marks included.
    void weekViewAgreesWithPrintedAndExportedWeek_data() {
        // false shows the timetable of the covered lesson's class, true the substitute teacher's
        // timetable.
        QTest::addColumn<bool>("teacherView");
        QTest::newRow("class of the covered lesson") << false;
        QTest::newRow("substitute teacher") << true;
    }
    void weekViewAgreesWithPrintedAndExportedWeek() {
        QFETCH(bool, teacherView);
        Window w;
        // Collects the window's messages so the tests can count and read them.
        app::ScopedRecordingMessenger messages;
        // The changes are stored before a view is chosen, so the week shown later already holds
        // them.
        const Arranged arranged = ArrangeWeek2(w);
        const WorkingSet& ws = w.main->Ws();
        const workspace::ViewKind kind =
            teacherView ? workspace::ViewKind::TeacherWeek : workspace::ViewKind::ClassWeek;
        // The view's row is the substitute's teacher row or the covered lesson's first class.
        const int row = teacherView ? arranged.substitute : arranged.covered.classes.front();
        // The screen shows what a printout of the kind shows by default, so the export dialog's
        // own choice of names agrees with it.
        const workspace::CellTextOptions cells = print::PrintCellDefaults(kind);
        app::DisplayOptions display = w.main->Display();
        display.showClassName = cells.className;
        display.showSubjectName = cells.subjectName;
        display.showTeacherName = cells.teacherName;
        display.showVenueName = cells.venueName;
        w.main->SetDisplay(display);

        const QString name = QString::fromStdString(teacherView ? ws.Teacher(row).name : ws.Class(row).name);
        // Teachers are found by name alone; classes by name under their grade's name.
        const bool selected =
            teacherView
                ? w.main->SelectTreeNode(2, name, u"教师课表"_s)
                : w.main->SelectTreeNode(3, name, QString::fromStdString(ws.Grade(ws.Class(row).grade).name),
                                         u"班级课表"_s);
        QVERIFY(selected);
        // Taken before a week is shown, to compare against the dated week and to check the return
        // to the permanent timetable.
        const CellTexts permanent = ScreenWeek(*w.main);
        w.Week().ShowWeekOf(arranged.covered.date);
        QVERIFY(w.Week().WeekShown());
        const CellTexts screen = ScreenWeek(*w.main);
        Shot(*w.main, teacherView ? u"week_teacher"_s : u"week_class"_s);
        // The stored choices must show: the dated week has to differ from the permanent one.
        QVERIFY(screen != permanent);
        bool coveredShown = false;
        for (const auto& [where, text] : screen) coveredShown |= text.contains(u"[代]"_s);
        // On failure every shown cell is written to the log before the check below fails.
        if (!coveredShown)
            for (const auto& [where, text] : screen) qDebug() << where.first << where.second << text;
        QVERIFY(coveredShown);

        // The printed pages of the view, as the print dialog lays them out.
        const WorkingSet& shown = workspace::ShownWorkingSet(*w.main);
        QVERIFY(shown.kbmc.find("第2周") != std::string::npos);
        print::PageOptions options;
        options.cells = cells;
        // One timetable of this kind and row on pages 1000 by 1400 units; the whole week has to
        // fit on a single page.
        const auto pages =
            print::BuildPages(shown, {{kind, row}}, print::PrintSettings{}, options, {1000, 1400});
        QCOMPARE(pages.size(), std::size_t(1));
        const CellTexts printed = PrintedWeek(pages.front(), ws.format);
        // The PDF is written only when pictures are kept; the comparison uses the built pages, not
        // the file.
        if (!qEnvironmentVariable("KELVORA_SHOT_DIR").isEmpty()) {
            const QString pdf = w.dir.filePath(teacherView ? u"week_teacher.pdf"_s : u"week_class.pdf"_s);
            QCOMPARE(print::WritePdf(pdf, shown, {{kind, row}}, print::PrintSettings{}, options), QString());
            KeepFile(pdf);
        }
        // Cell by cell, marks included, the printed week equals the screen.
        QCOMPARE(printed, screen);

        // The workbook the export dialog writes for the current view.
        print::TKBExportForm dialog(*w.main);
        dialog.show();
        QVERIFY(dialog.windowTitle().contains(u"第2周"_s));
        const QString chosen = w.dir.filePath(u"week.xlsx"_s);
        // The save dialog is replaced by a chooser that returns a fixed path, and reset after the
        // click so later tests get the normal chooser.
        basedata::SetSaveFileChooser([&](QWidget*, const QString&, const QString&) { return chosen; });
        dialog.OkBtnClick();
        basedata::SetSaveFileChooser({});
        KeepFile(chosen);
        basedata::SpreadsheetReader reader;
        QCOMPARE(reader.Open(chosen), QString());
        QVERIFY(reader.Cell(1, 1).contains(u"第2周"_s));
        CellTexts exported;
        // Worksheet layout: period p is row 3 + p and day d is column 4 + (d - 2). Example: day 2,
        // period 1 is row 4, column 4.
        for (int d = 2; d <= ws.format.LastDay(); ++d)
            for (int p = 1; p <= ws.format.PeriodCount(); ++p)
                if (const QString text = reader.Cell(3 + p, 4 + (d - 2)); !text.isEmpty())
                    exported[{d, p}] = text;
        QCOMPARE(exported, screen);

        // Back to the permanent timetable: the default view again.
        w.Week().ShowPermanent();
        QCOMPARE(ScreenWeek(*w.main), permanent);
    }

    // Hand edits change every week of the permanent timetable: refused while one week is shown.
    void handEditsAreRefusedWhileAWeekIsShown() {
        Window w;
        app::ScopedRecordingMessenger messages;
        const WorkingSet& ws = w.main->Ws();
        QVERIFY(w.main->SelectTreeNode(3, QString::fromStdString(ws.Class(1).name),
                                       QString::fromStdString(ws.Grade(ws.Class(1).grade).name),
                                       u"班级课表"_s));
        w.Week().ShowWeekOf(kWeek2Monday);
        auto* workspace = workspace::Workspace::Of(*w.main);
        int row = 0, col = 0;
        // Finds the first period with a lesson on day 2 for class 1; the loop stops as soon as row
        // is set.
        for (int p = 1; p <= ws.format.PeriodCount() && row == 0; ++p)
            if (!ws.grid.Cell(2, p, 1).empty()) row = p, col = 2;
        QVERIFY(row > 0);
        // A copy of the permanent cell, taken before the delete is tried.
        const KBCell before = ws.grid.Cell(col, row, 1);
        workspace->ClickCell(row, col);
        workspace->DeletePKItemClick();
        // ws is the permanent working set, so an unchanged cell means the delete was refused.
        QCOMPARE(ws.grid.Cell(col, row, 1), before);
        // Exactly one message, the refusal, which names the permanent timetable.
        QCOMPARE(messages.recorder.records.size(), 1);
        QVERIFY(messages.recorder.records.first().text.contains(u"固定课表"_s));
        // The save action must be off while the week is shown.
        QVERIFY(!w.main->Action(u"SaveKBItem"_s)->isEnabled());
    }

    void commandSitsInTheMenusAndOnTheToolBar() {
        Window w;
        // The absence command is looked up by object name; it must be on, carry a shortcut, and
        // sit in both menus and on the tool bar.
        auto* action = w.main->findChild<QAction*>(u"KBAbsenceItem"_s);
        QVERIFY(action);
        QVERIFY(action->isEnabled());
        QVERIFY(!action->shortcut().isEmpty());
        for (const QString& menu : {u"KBMenu"_s, u"PopupMenuR"_s})
            QVERIFY(w.main->findChild<QMenu*>(menu)->actions().contains(action));
        QVERIFY(w.main->findChild<QToolBar*>(u"ToolBar"_s)->actions().contains(action));
        QVERIFY(w.main->findChild<QDateEdit*>(u"WeekDateEdit"_s)->isEnabled());
        // Loading project 0 leaves the window without a project, which switches off the absence
        // command and the week date edit.
        QVERIFY(w.main->LoadProject(0));
        QVERIFY(!action->isEnabled());
        QVERIFY(!w.main->findChild<QDateEdit*>(u"WeekDateEdit"_s)->isEnabled());
    }

    // Without a term there is no week to choose; a term stored meanwhile (by another dialog) is
    // taken up when the next view is shown.
    void weekChoiceWaitsForATerm() {
        Window w(false);
        auto* edit = w.main->findChild<QDateEdit*>(u"WeekDateEdit"_s);
        QVERIFY(!edit->isEnabled());
        QVERIFY(!edit->toolTip().isEmpty());
        // Without a term the shown working set is the permanent one itself, the same object.
        QCOMPARE(&workspace::ShownWorkingSet(*w.main), &w.main->Ws());
        // The term is saved straight to the database, as another dialog would, without telling the
        // window.
        QCOMPARE(term::SaveTerm(w.db.Connection(), w.kbid, {kTermStart, 20}), QString());
        const WorkingSet& ws = w.main->Ws();
        // Showing a view is what makes the week choice take the stored term up.
        QVERIFY(w.main->SelectTreeNode(3, QString::fromStdString(ws.Class(1).name),
                                       QString::fromStdString(ws.Grade(ws.Class(1).grade).name),
                                       u"班级课表"_s));
        QVERIFY(edit->isEnabled());
        // Until a week is chosen the edit shows the permanent timetable's label.
        QCOMPARE(edit->text(), u"固定课表"_s);
        w.Week().ShowWeekOf(kWeek2Monday);
        QVERIFY(w.Week().WeekShown());
        // A week shown is a separate working set, so the permanent one stays as loaded.
        QVERIFY(&workspace::ShownWorkingSet(*w.main) != &w.main->Ws());
    }

    // A choice proposed, then made stale by a change stored elsewhere, is refused with the reason
    // when applied, and nothing is stored.
    void dialogRefusesAStaleChoiceAndStoresNothing_data() {
        QTest::addColumn<bool>("substituteAway");
        QTest::newRow("the substitute was sent away meanwhile") << true;
        QTest::newRow("the lesson was arranged meanwhile") << false;
    }
    void dialogRefusesAStaleChoiceAndStoresNothing() {
        QFETCH(bool, substituteAway);
        Window w;
        app::ScopedRecordingMessenger messages;
        const WorkingSet& ws = w.main->Ws();
        // The form runs over the window's database and permanent working set, with the project
        // name.
        absenceui::TAbsenceForm form(w.db.Connection(), ws, QString::fromStdString(ws.kbmc), {});
        form.show();
        absence::Absence a;
        a.teacher = BusiestTeacher(ws);
        // A one-day absence on the Monday of week 2.
        a.from = a.to = kWeek2Monday;
        QVERIFY(form.StoreAbsence(a));
        QCOMPARE(form.AbsenceGrid()->rowCount(), 1);
        // Choosing the absence fills the lesson grid; column 5 of the first lesson shows it still
        // unarranged.
        form.ChooseAbsence(0);
        QVERIFY(form.LessonGrid()->rowCount() > 0);
        form.ChooseLesson(0);
        QCOMPARE(form.LessonGrid()->item(0, 5)->text(), u"未安排"_s);
        QTreeWidget* options = form.OptionList();
        QVERIFY(options->topLevelItemCount() > 0);
        // The first option is preselected as a cover; its second column holds the substitute's
        // name, mapped back to a teacher row.
        QCOMPARE(options->currentItem()->text(0), u"代课"_s);
        const QString substituteName = options->currentItem()->text(1);
        const int substitute = ws.TeacherRowOfName(substituteName.toStdString());
        QVERIFY(substitute > 0);
        Shot(form, u"absence_form"_s);

        // Another window stores its change first.
        {
            // A second service over the same database stores its change after the form proposed
            // its options; the form is not told.
            absence::AbsenceService other(w.db.Connection(), ws);
            if (substituteAway) {
                absence::Absence away;
                away.teacher = substitute;
                away.from = away.to = kWeek2Monday;
                QVERIFY(other.AddAbsence(away).Ok());
            } else {
                // Cancels the first of the absent teacher's lessons that day.
                const auto lessons = other.LessonsToCover(kWeek2Monday, kWeek2Monday, a.teacher);
                QVERIFY(!lessons.empty());
                QVERIFY(other.Apply(lessons.front(), {absence::ChangeKind::Cancel, 0, {}, 0, {}}).Ok());
            }
        }
        // Counted after the other change is stored, so any further row would come from the form.
        const int before = w.StoredChanges();
        messages.recorder.records.clear();
        // UseBtnClick returns false when the stored state no longer allows the choice.
        QVERIFY(!form.UseBtnClick());
        QCOMPARE(w.StoredChanges(), before);
        QCOMPARE(messages.recorder.records.size(), 1);
        QCOMPARE(messages.recorder.records.first().kind, app::Messenger::Kind::Warning);
        // The warning starts with the fixed prefix and carries a reason after it.
        QVERIFY(messages.recorder.records.first().text.startsWith(u"不能这样安排："_s));
        QVERIFY(messages.recorder.records.first().text.size() > u"不能这样安排："_s.size());
    }

    // The add dialog stays open with the reason when the absence cannot be stored; nothing is stored.
    void addDialogRefusesBadAbsences_data() {
        QTest::addColumn<QString>("teacher");
        QTest::addColumn<bool>("choosePeriods");
        QTest::addColumn<QString>("message");
        QTest::newRow("no teacher") << QString() << false << u"请输入或选择缺勤的教师！"_s;
        QTest::newRow("unknown teacher") << u"不在册"_s << false << u"没有名为“不在册”的教师！"_s;
        QTest::newRow("periods chosen but none ticked") << QString() << true << u"请选择缺勤的节次"_s;
        // An empty message means the expected text is whatever CheckAbsence returns for the values
        // typed.
        QTest::newRow("overlaps a stored absence") << QString() << false << QString();
    }
    void addDialogRefusesBadAbsences() {
        QFETCH(QString, teacher);
        QFETCH(bool, choosePeriods);
        QFETCH(QString, message);
        Window w;
        app::ScopedRecordingMessenger messages;
        const WorkingSet& ws = w.main->Ws();
        absence::AbsenceService service(w.db.Connection(), ws);
        const QString busiest = QString::fromStdString(ws.Teacher(BusiestTeacher(ws)).name);
        // The overlap row is recognised by its data tag; it stores a one-day absence of the
        // busiest teacher first.
        const bool overlap = QByteArray(QTest::currentDataTag()).startsWith("overlaps");
        if (overlap) {
            absence::Absence stored;
            stored.teacher = BusiestTeacher(ws);
            stored.from = stored.to = kWeek2Monday;
            QVERIFY(service.AddAbsence(stored).Ok());
        }
        const int before = static_cast<int>(store::ReadAbsences(w.db.Connection(), w.kbid).size());
        absenceui::TAbsenceEditForm dialog(service, kWeek2Monday);
        dialog.show();
        // Every row but the no-teacher one types the busiest teacher when no name is given, so
        // each row fails for its own reason only.
        const bool named = !teacher.isEmpty() || overlap || choosePeriods;
        dialog.TeacherXM()->setCurrentText(teacher.isEmpty() && named ? busiest : teacher);
        // With periods chosen and none ticked, the period check refuses the absence.
        dialog.PeriodsRadio()->setChecked(choosePeriods);
        // A refused OK leaves the dialog open with a single warning.
        QVERIFY(!dialog.OKBtnClick());
        QVERIFY(dialog.isVisible());
        Shot(dialog, u"absence_edit"_s);
        QCOMPARE(messages.recorder.records.size(), 1);
        QCOMPARE(messages.recorder.records.first().kind, app::Messenger::Kind::Warning);
        if (message.isEmpty())
            QCOMPARE(messages.recorder.records.first().text, service.CheckAbsence(dialog.Values()));
        else
            QVERIFY2(messages.recorder.records.first().text.startsWith(message),
                     qPrintable(messages.recorder.records.first().text));
        // The number of stored absences must not change.
        QCOMPARE(static_cast<int>(store::ReadAbsences(w.db.Connection(), w.kbid).size()), before);

        // Corrected, it is accepted with the values typed.
        if (!overlap) {
            dialog.TeacherXM()->setCurrentText(busiest);
            // Ticks period 2, so the result holds exactly {2}; without periods it holds none.
            if (choosePeriods) dialog.PeriodCheck(2)->setChecked(true);
            QVERIFY(dialog.OKBtnClick());
            QCOMPARE(dialog.Result().teacher, BusiestTeacher(ws));
            QCOMPARE(dialog.Result().periods, choosePeriods ? QList<int>{2} : QList<int>{});
        }
    }

    // The slip of the substitute lists the lesson he covers and writes a PDF; the month's count
    // names him with one lesson and exports it.
    void slipAndMonthlyCountOfACover() {
        Window w;
        app::ScopedRecordingMessenger messages;
        const Arranged arranged = ArrangeWeek2(w);
        const WorkingSet& ws = w.main->Ws();
        absence::AbsenceService service(w.db.Connection(), ws);

        absenceui::TChangeSlipForm slip(service, QString::fromStdString(ws.kbmc));
        // Lists the substitute's slips over the seven days from the Monday of week 2.
        slip.Choose(arranged.substitute, 0, kWeek2Monday, kWeek2Monday.addDays(6));
        QVERIFY(slip.SlipGrid()->rowCount() >= 1);
        const QString className = QString::fromStdString(ws.Class(arranged.covered.classes.front()).name);
        bool listed = false;
        // Columns read: 0 the date as yyyy-MM-dd, 3 the class name, 6 the kind of change; one row
        // must match the covered lesson.
        for (int r = 0; r < slip.SlipGrid()->rowCount(); ++r)
            listed |=
                slip.SlipGrid()->item(r, 0)->text() == arranged.covered.date.toString(u"yyyy-MM-dd"_s) &&
                slip.SlipGrid()->item(r, 3)->text() == className &&
                slip.SlipGrid()->item(r, 6)->text() == u"代课"_s;
        QVERIFY(listed);
        Shot(slip, u"slip_form"_s);
        const QString pdf = w.dir.filePath(u"slip.pdf"_s);
        // The PDF chooser returns a known path so the file can be opened below.
        slip.SetPdfPathChooser([&](QWidget*, const QString&) { return pdf; });
        slip.PdfBtnClick();
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The written file must begin with the PDF signature.
        QVERIFY(file.read(5) == "%PDF-");
        KeepFile(pdf);

        // The count covers the month of the date given.
        absenceui::TCoverCountForm count(service, QString::fromStdString(ws.kbmc), kWeek2Monday);
        const auto& rows = count.Table().rows;
        const QString substitute = QString::fromStdString(ws.Teacher(arranged.substitute).name);
        const auto it =
            std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.teacher == substitute; });
        QVERIFY(it != rows.end());
        // At least one, since the second lesson may also have gone to the same substitute.
        QVERIFY(it->lessons >= 1);
        Shot(count, u"count_form"_s);
        const QString xlsx = w.dir.filePath(u"count.xlsx"_s);
        basedata::SetSaveFileChooser([&](QWidget*, const QString&, const QString&) { return xlsx; });
        count.ExportBtnClick();
        basedata::SetSaveFileChooser({});
        basedata::SpreadsheetReader reader;
        QCOMPARE(reader.Open(xlsx), QString());
        // Row 2 holds the headings; data rows start at row 3 with the name in column 2 and the
        // lesson count in column 3.
        QCOMPARE(reader.Cell(2, 2), u"教师"_s);
        bool found = false;
        for (int r = 3; r <= reader.LastRow(); ++r)
            found |= reader.Cell(r, 2) == substitute && reader.Cell(r, 3) == QString::number(it->lessons);
        QVERIFY(found);
        // The month before has no cover.
        count.SetMonth(2026, 8);
        QVERIFY(count.Table().rows.empty());
    }
};

// QTEST_MAIN creates the application and runs every private slot; the moc include supplies the
// Q_OBJECT code for a class declared in this .cpp file.
QTEST_MAIN(AbsenceUiTest)
#include "absence_ui_qtest.moc"
