// Qt's own texts in Chinese in an English (C.UTF-8) session: the system locale that Qt's dialogs
// format dates and sizes with, the standard buttons, and file dialogs whose columns fit their texts;
// the session's environment and the C library's locale come back unchanged.
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>
#include <clocale>

#include "app/chinese_texts.h"

using namespace Qt::StringLiterals;

class ChineseTextsTest : public QObject {
    Q_OBJECT

private slots:
    // After main has run, the locale Qt fixed at startup must be Chinese, even though LANG says
    // C.UTF-8.
    void systemLocaleIsChinese() {
        const QLocale system = QLocale::system();
        QCOMPARE(system.language(), QLocale::Chinese);
        const QDateTime when(QDate(2026, 12, 13), QTime(9, 5));
        // What a file dialog's date column shows: no English month name.
        QCOMPARE(system.toString(when, QLocale::ShortFormat),
                 QLocale(QLocale::Chinese, QLocale::China).toString(when, QLocale::ShortFormat));
        QVERIFY(!system.toString(when, QLocale::ShortFormat).contains(u"Dec"_s));
        // The default QLocale, used by widgets without a locale of their own, must follow the
        // system locale.
        QCOMPARE(QLocale().language(), QLocale::Chinese);
    }

    // The environment and the C library's locale must be the English session main set up, so child
    // processes and C formatting see nothing changed.
    void sessionEnvironmentIsBack() {
        QCOMPARE(qgetenv("LANG"), QByteArray("C.UTF-8"));
        QVERIFY(!qEnvironmentVariableIsSet("LC_TIME"));
        QVERIFY(!qEnvironmentVariableIsSet("LC_MESSAGES"));
        // Passing nullptr only queries the LC_CTYPE locale and does not set it.
        QCOMPARE(QByteArray(std::setlocale(LC_CTYPE, nullptr)), QByteArray("C.UTF-8"));
    }

    void standardButtonsSpeakChinese() {
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
        QCOMPARE(box.button(QDialogButtonBox::Ok)->text(), u"确定"_s);
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), u"取消"_s);
        // Only the start of the Yes text is checked.
        QVERIFY(box.button(QDialogButtonBox::Yes)->text().startsWith(u"是"_s));
    }

    void fileDialogColumnsFitTheirTexts() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A Chinese file name with a real suffix gives the size, type and date columns something
        // to show.
        QFile file(dir.filePath(u"导出教学计划.xlsx"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not really a workbook");
        file.close();
        QFileDialog dialog(nullptr, u"导入"_s, dir.path());
        // Qt's own dialog is required here, because findChild only finds its tree view and model
        // in that dialog.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setViewMode(QFileDialog::Detail);
        dialog.show();
        auto* tree = dialog.findChild<QTreeView*>(u"treeView"_s);
        QVERIFY(tree);
        QVERIFY(dialog.width() >= 860);
        auto* model = qobject_cast<QFileSystemModel*>(tree->model());
        QVERIFY(model);
        const QModelIndex entry = model->index(file.fileName());
        // QFileSystemModel fills columns in the background. The test waits until the type column
        // (2) has text before measuring.
        QTRY_VERIFY(!model->data(entry.siblingAtColumn(2)).toString().isEmpty());
        QHeaderView* header = tree->header();
        // Columns 1 to 3 are size, type and date modified. Each header section must be at least as
        // wide as its text in the tree's font.
        for (int column = 1; column <= 3; ++column) {
            const QString text = model->data(entry.siblingAtColumn(column)).toString();
            QTRY_VERIFY2(header->sectionSize(column) >= tree->fontMetrics().horizontalAdvance(text),
                         qPrintable(u"column %1 cuts \"%2\""_s.arg(column).arg(text)));
        }
        // Setting KELVORA_DIALOG_SHOTS to a folder also saves a picture of the dialog there.
        if (const QString folder = qEnvironmentVariable("KELVORA_DIALOG_SHOTS"); !folder.isEmpty())
            dialog.grab().save(folder + u"/file_dialog.png"_s);
        dialog.hide();
    }
};

int main(int argc, char* argv[]) {
    // An English session, as on a fresh machine.
    qputenv("LANG", "C.UTF-8");
    qunsetenv("LC_ALL");
    qunsetenv("LC_TIME");
    qunsetenv("LC_MESSAGES");
    qunsetenv("LC_NUMERIC");
    // The locale object is made before QApplication and restored right after it. Qt picks up a
    // Chinese system locale at startup, while the environment and C locale go back to what was set
    // above.
    kelvora::app::ChineseSystemLocale locale;
    QApplication app(argc, argv);
    locale.Restore();
    // The Chinese texts are installed once the application exists; the button test depends on
    // them.
    kelvora::app::InstallChineseTexts(app);
    ChineseTextsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "chinese_texts_test.moc"
