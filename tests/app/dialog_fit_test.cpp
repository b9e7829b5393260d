// Every dialog of the program fits a 1366x768 laptop screen: each command's dialog is opened from the
// real main window on a large, scheduled sample school (the fullest lists the program shows), and
// the edit and import dialogs opened from them too. A dialog fits when the size it opens with and
// the least size its layout allows both fit the screen less a task bar and a title bar, and every
// button lies inside it: long content scrolls inside the dialog instead of pushing buttons off the
// screen.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <functional>

#include "app/composition_root.h"
#include "forms/common/dialog_host.h"
#include "forms/plan/class_plan_form.h"
#include "forms/plan/import_class_plan_form.h"
#include "forms/plan/plan_edit_forms.h"
#include "forms/rules/rule_edit_forms.h"
#include "forms/shell/main_form.h"
#include "forms/shell/messenger.h"
#include "services/plan/plan_service.h"
#include "services/projects/sample_school.h"
#include "services/rules/rule_service.h"
#include "store/database.h"

using namespace Qt::StringLiterals;

namespace kelvora::testing {
namespace {

// 1366x768 less a 40 px task bar and a 32 px title bar.
constexpr QSize kScreenRoom(1366, 768 - 40 - 32);

class NullHost : public forms::DialogHost {
public:
    void AddTreeNode(int, const QString&, const QString&, const QString&) override {}
    void DeleteTreeNode(int, const QString&, const QString&, const QString&) override {}
    void RenameTreeNode(int, const QString&, const QString&, const QString&, const QString&) override {}
    void RefreshView() override {}
    void ForgetUndoHistory() override {}
    void ShowHelp(QWidget*) override {}
};

// With KELVORA_DIALOG_SHOTS naming a folder, each dialog is saved there as a picture to look at.
void SaveShot(QWidget* dialog, const QString& name) {
    const QString folder = qEnvironmentVariable("KELVORA_DIALOG_SHOTS");
    if (!folder.isEmpty()) dialog->grab().save(folder + u'/' + name + u".png"_s);
}

// Why the dialog does not fit; empty when it does.
QString Misfit(QDialog* dialog) {
    QStringList problems;
    const QSize opened = dialog->size();
    const QSize least = dialog->minimumSizeHint().expandedTo(dialog->minimumSize());
    auto tooBig = [](QSize s) {
        return s.width() > kScreenRoom.width() || s.height() > kScreenRoom.height();
    };
    if (tooBig(opened)) problems << u"opens at %1x%2"_s.arg(opened.width()).arg(opened.height());
    if (tooBig(least)) problems << u"needs at least %1x%2"_s.arg(least.width()).arg(least.height());
    // Shrunk to the screen, every button must still lie inside the dialog.
    dialog->resize(opened.boundedTo(kScreenRoom));
    QApplication::processEvents();
    const QRect inside = dialog->rect();
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(dialog) || button->objectName().isEmpty()) continue;
        const QRect r(button->mapTo(dialog, QPoint(0, 0)), button->size());
        if (!inside.contains(r)) problems << u"button %1 outside"_s.arg(button->objectName());
    }
    return problems.join(u"; "_s);
}

class DialogFitTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    store::Database m_db;
    std::unique_ptr<app::TMainForm> m_form;
    std::unique_ptr<app::ScopedRecordingMessenger> m_messages;

    // Runs `open`, which shows a modal dialog, and checks that dialog.
    void CheckModal(const QString& name, const std::function<void()>& open) {
        QString misfit;
        QString seen;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            seen = dialog->windowTitle();
            SaveShot(dialog, name);
            misfit = Misfit(dialog);
            dialog->reject();
        });
        open();
        QVERIFY2(!seen.isEmpty(), qPrintable(name + u": no dialog opened"_s));
        QVERIFY2(misfit.isEmpty(), qPrintable(u"%1 (%2): %3"_s.arg(name, seen, misfit)));
    }

    void CheckShown(const QString& name, QDialog& dialog) {
        dialog.show();
        QApplication::processEvents();
        SaveShot(&dialog, name);
        const QString misfit = Misfit(&dialog);
        dialog.hide();
        QVERIFY2(misfit.isEmpty(), qPrintable(u"%1 (%2): %3"_s.arg(name, dialog.windowTitle(), misfit)));
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QCOMPARE(m_db.Open(m_dir.filePath(u"CourseTable.db"_s)), QString());
        projects::SampleOptions options;
        options.size = projects::SampleSize::Large;
        options.scheduled = true;
        QString error;
        const auto school = projects::CreateSampleSchool(m_db.Connection(), options, &error);
        QVERIFY2(school.has_value(), qPrintable(error));
        m_messages = std::make_unique<app::ScopedRecordingMessenger>();
        m_form = std::make_unique<app::TMainForm>(m_db);
        app::InstallFeatureCommands(*m_form);
        m_form->resize(1366, 700);
        QVERIFY(m_form->LoadProject(school->kbid));
        m_form->show();
        QVERIFY(!m_form->Ws().classes.empty());
        const ClassRow& first = m_form->Ws().classes.front();
        QVERIFY(m_form->SelectTreeNode(3, QString::fromStdString(first.name),
                                       QString::fromStdString(m_form->Ws().Grade(first.grade).name),
                                       u"班级课表"_s));
    }

    void cleanupTestCase() { m_form.reset(); }

    void commandDialogFits_data() {
        QTest::addColumn<QString>("command");
        // Every command that opens a dialog, but the automatic run's (its own window test).
        for (const char* name :
             {"NewKBItem",     "NewSampleItem", "OpenKBItem",   "ReNameKBItem",   "SaveAsItem",
              "PrintSetItem",  "PasswordItem",  "KBFormatItem", "TeacherSetItem", "SubjectSetItem",
              "CDSetItem",     "GradeSetItem",  "ClassSetItem", "ClassPlanItem",  "SubjectSXItem",
              "TeacherSXItem", "ClassSXItem",   "CDSXItem",     "LTKeSetItem",    "CDKeSetItem",
              "HBKeSetItem",   "PKSetItem",     "ClearPKItem",  "BatchPKItem",    "KBAttrItem",
              "KSCountItem",   "KBExportItem",  "KBPrintItem",  "AbortItem"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void commandDialogFits() {
        QFETCH(QString, command);
        QVERIFY2(m_form->HasCommandHandler(command), qPrintable(command));
        CheckModal(command, [&] { QVERIFY(m_form->RunCommand(command)); });
    }

    // The window side of the combined lessons: the teacher view's cell shows the lesson once and
    // its tip names every class of the group.
    void combinedLessonShowsOnceInTheTeacherView() {
        const WorkingSet& ws = m_form->Ws();
        QVERIFY(!ws.combined.empty());
        const CombinedRow& first = ws.combined.front();
        QStringList classes;
        for (const CombinedRow& c : ws.combined)
            if (c.group == first.group) classes << QString::fromStdString(ws.Class(c.klass).name);
        QVERIFY(classes.size() >= 2);
        int day = 0, period = 0;
        for (int d = 2; d <= ws.grid.Days() + 1 && !day; ++d)
            for (int p = 1; p <= ws.grid.Periods() && !day; ++p)
                for (const LessonEntry& e : ws.grid.Cell(d, p, first.klass))
                    if (e.subject == first.subject && e.teacher == first.teacher) {
                        day = d;
                        period = p;
                    }
        QVERIFY(day != 0);
        QVERIFY(
            m_form->SelectTreeNode(2, QString::fromStdString(ws.Teacher(first.teacher).name), u"教师课表"_s));
        auto* grid = m_form->findChild<QTableWidget*>(u"AdvStringGrid"_s);
        QVERIFY(grid);
        const QTableWidgetItem* item = grid->item(period, day);
        QVERIFY(item);
        const QString subject = QString::fromStdString(ws.Subject(first.subject).name);
        // The subject once: on its own line or after the classes ("1班+2班 体育").
        const QStringList lines = item->text().split(u'\n');
        const auto subjectLines = std::count_if(lines.begin(), lines.end(), [&](const QString& line) {
            return line == subject || line.endsWith(u' ' + subject);
        });
        QVERIFY2(subjectLines == 1, qPrintable(item->text()));
        for (const QString& c : classes) QVERIFY2(item->toolTip().contains(c), qPrintable(item->toolTip()));
        SaveShot(m_form.get(), u"teacher_view"_s);
    }

    // The dialogs opened from other dialogs, filled from the largest rows of the school.
    void editDialogsFit() {
        WorkingSet& ws = m_form->Ws();
        NullHost host;
        plan::PlanService service(m_db.Connection(), ws);
        plan::TEditClassPlanForm classSide(ws, 1);
        classSide.SetAdding(false);
        classSide.SetInput(service.InputOf(service.RowsOfClass(1).front()));
        CheckShown(u"TEditClassPlanForm"_s, classSide);
        plan::TEditTeacherPlanForm teacherSide(ws, ws.plan.front().teacher);
        teacherSide.SetAdding(false);
        CheckShown(u"TEditTeacherPlanForm"_s, teacherSide);
        plan::TImportClassPlanForm import(service, host);
        CheckShown(u"TImportClassPlanForm"_s, import);

        std::vector<int> subjects;
        for (int s = 1; s <= static_cast<int>(ws.subjects.size()); ++s) subjects.push_back(s);
        rules::TEditLTSubjectForm consecutive(ws, subjects);
        CheckShown(u"TEditLTSubjectForm"_s, consecutive);
        rules::TEditCDSubjectForm venue(ws, subjects);
        CheckShown(u"TEditCDSubjectForm"_s, venue);
    }
};

}  // namespace
}  // namespace kelvora::testing

QTEST_MAIN(kelvora::testing::DialogFitTest)
#include "dialog_fit_test.moc"
