// The 选科走班 window on the 3+1+2 sample, offscreen: its pages show the grade's students and
// statistics, 分班 fills the result from the stored classes, and the window fits 1366x768.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include "forms/zouban/zouban_form.h"
#include "services/zouban/sample_zouban.h"
#include "store/database.h"
#include "store/zouban_tables.h"

using namespace Qt::StringLiterals;

namespace kelvora::testing {

// QtTest runs initTestCase once and then each slot in order, all on one database. The move made in
// formingFillsTheResultFromTheStoredClasses and the 45 stored by settingsDialogStoresTheSettings
// remain for the slots that follow.
class ZoubanFormTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    store::Database m_db;
    int m_kbid = 0;

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // Open returns an empty string on success, so any error text shows in the comparison
        // output.
        QCOMPARE(m_db.Open(m_dir.filePath(u"z.db"_s)), QString());
        QString err;
        const auto sample = zouban::CreateZoubanSample(m_db.Connection(), {}, &err);
        QVERIFY2(sample.has_value(), qPrintable(err));
        m_kbid = sample->kbid;
    }

    void pagesShowTheGrade() {
        // The third argument selects the page the window opens on.
        zoubanui::TZoubanForm form(m_db.Connection(), m_kbid, zoubanui::TZoubanForm::StudentsPage);
        QCOMPARE(form.Tabs()->count(), 3);
        QCOMPARE(form.StudentTable()->rowCount(), 600);
        // Search by 学号 or 姓名.
        form.findChild<QLineEdit*>(u"SearchEdit"_s)->setText(u"20240105"_s);
        QCOMPARE(form.StudentTable()->rowCount(), 1);
        QCOMPARE(form.StudentTable()->item(0, 3)->text(), u"高二(1)班"_s);
        // 3+1+2 gives 2 first subjects × 6 pairs of the other four = 12 combinations, and 6
        // elective courses.
        QCOMPARE(form.findChild<QTableWidget*>(u"CombinationGrid"_s)->rowCount(), 12);
        QCOMPARE(form.findChild<QTableWidget*>(u"CourseGrid"_s)->rowCount(), 6);
    }

    void formingFillsTheResultFromTheStoredClasses() {
        zoubanui::TZoubanForm form(m_db.Connection(), m_kbid, zoubanui::TZoubanForm::FormingPage);
        // The top-level items are the 3 blocks, their children are the teaching classes, and
        // column 3 holds a size. 600 students × 3 electives = 1800 seats.
        form.FormBtnClick(true);
        QTreeWidget* tree = form.ResultTree();
        QCOMPARE(tree->topLevelItemCount(), 3);
        int classes = 0, seats = 0;
        for (int b = 0; b < tree->topLevelItemCount(); ++b) {
            classes += tree->topLevelItem(b)->childCount();
            seats += tree->topLevelItem(b)->text(3).toInt();
        }
        QString err;
        // Grade id 1 is the sample's formed grade, the same id ReadWalkSettings uses below.
        const store::StoredForming stored = store::ReadForming(m_db.Connection(), m_kbid, 1, &err);
        QCOMPARE(classes, int(stored.classes.size()));
        QCOMPARE(seats, 1800);
        // Choosing a class lists its students.
        tree->setCurrentItem(tree->topLevelItem(0)->child(0));
        QCOMPARE(form.findChild<QTableWidget*>(u"MemberGrid"_s)->rowCount(),
                 tree->topLevelItem(0)->child(0)->text(3).toInt());
        // A student moved by hand to another class of the same subject and block.
        QTreeWidgetItem* first = tree->topLevelItem(0)->child(0);
        const int size = first->text(3).toInt();
        auto* moveTo = form.findChild<QComboBox*>(u"MoveToBox"_s);
        QVERIFY(moveTo->count() > 0);
        // targetSize stays -1 unless the first MoveToBox entry names a class in the same block.
        // The QVERIFY2 then requires it to be found with fewer than 50 students.
        const QString target = moveTo->itemText(0);
        int targetSize = -1;
        for (int i = 0; i < tree->topLevelItem(0)->childCount(); ++i)
            if (tree->topLevelItem(0)->child(i)->text(0) == target)
                targetSize = tree->topLevelItem(0)->child(i)->text(3).toInt();
        auto* members = form.findChild<QTableWidget*>(u"MemberGrid"_s);
        // Selects the first member, the one MoveBtn moves. The current tree item stays on the
        // source class, which must shrink by one.
        members->setCurrentCell(0, 0);
        QVERIFY2(targetSize > 0 && targetSize < 50, qPrintable(target));
        form.findChild<QPushButton*>(u"MoveBtn"_s)->click();
        QCOMPARE(tree->currentItem()->text(3).toInt(), size - 1);
        for (int i = 0; i < tree->topLevelItem(0)->childCount(); ++i)
            if (tree->topLevelItem(0)->child(i)->text(0) == target)
                QCOMPARE(tree->topLevelItem(0)->child(i)->text(3).toInt(), targetSize + 1);
        // A fresh window reads the same classes back.
        zoubanui::TZoubanForm again(m_db.Connection(), m_kbid, zoubanui::TZoubanForm::FormingPage);
        int again_classes = 0;
        for (int b = 0; b < again.ResultTree()->topLevelItemCount(); ++b)
            again_classes += again.ResultTree()->topLevelItem(b)->childCount();
        QCOMPARE(again_classes, classes);
    }

    void settingsDialogStoresTheSettings() {
        zoubanui::TZoubanForm form(m_db.Connection(), m_kbid, zoubanui::TZoubanForm::FormingPage);
        bool seen = false;
        // click() below blocks inside the modal dialog's loop, and this zero-delay timer runs
        // within that loop. A failing QVERIFY or QCOMPARE here returns only from the lambda, which
        // is why seen is checked afterwards.
        QTimer::singleShot(0, this, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog && dialog->objectName() == u"TZoubanSettingsForm"_s);
            seen = true;
            // The lists come filled with the stored settings, in the syntax they are read back in.
            QCOMPARE(dialog->findChild<QLineEdit*>(u"ZBKC"_s)->text(),
                     u"物理:5,历史:5,化学:5,生物:5,政治:5,地理:5"_s);
            QVERIFY(
                dialog->findChild<QLineEdit*>(u"ZBJS"_s)->text().startsWith(u"物理:物理老师1,物理老师2"_s));
            dialog->findChild<QSpinBox*>(u"ZDRS"_s)->setValue(45);
            dialog->findChild<QPushButton*>(u"OKBtn"_s)->click();
        });
        form.findChild<QPushButton*>(u"SettingsBtn"_s)->click();
        QVERIFY(seen);
        bool found = false;
        QString err;
        const auto settings = store::ReadWalkSettings(m_db.Connection(), m_kbid, 1, &found, &err);
        QVERIFY(found);
        QCOMPARE(settings.maxSize, 45);
        // OK stores the whole dialog: the 24 teacher rows and 16 rooms survive alongside the new
        // maximum.
        QCOMPARE(settings.teachers.size(), size_t(24));
        QCOMPARE(settings.rooms.size(), size_t(16));
        // The form's own ZDRS spin box must show the stored value once the dialog closes.
        QCOMPARE(form.findChild<QSpinBox*>(u"ZDRS"_s)->value(), 45);
    }

    void fitsALaptopScreen() {
        zoubanui::TZoubanForm form(m_db.Connection(), m_kbid, zoubanui::TZoubanForm::StatisticsPage);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The usable area is 1366 wide and 768 − 40 − 32 = 696 high. Both the shown size and the
        // minimum size hint must fit in it.
        const QSize room(1366, 768 - 40 - 32);
        QVERIFY(form.width() <= room.width() && form.height() <= room.height());
        const QSize least = form.minimumSizeHint();
        QVERIFY2(least.width() <= room.width() && least.height() <= room.height(),
                 qPrintable(u"%1x%2"_s.arg(least.width()).arg(least.height())));
        // Screenshots are taken only when KELVORA_DIALOG_SHOTS names a folder. processEvents lays
        // each page out before it is grabbed.
        if (const QString folder = qEnvironmentVariable("KELVORA_DIALOG_SHOTS"); !folder.isEmpty())
            for (int page = 0; page < 3; ++page) {
                form.Tabs()->setCurrentIndex(page);
                QApplication::processEvents();
                form.grab().save(folder + u"/zouban_%1.png"_s.arg(page));
            }
    }
};

}  // namespace kelvora::testing

// QTEST_MAIN creates the QApplication that the widgets need. The .moc include is required because
// Q_OBJECT is declared in this .cpp.
QTEST_MAIN(kelvora::testing::ZoubanFormTest)
#include "zouban_form_qtest.moc"
