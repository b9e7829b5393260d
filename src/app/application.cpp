#include "app/application.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>
#include <cstdlib>

#include "app/chinese_texts.h"
#include "app/composition_root.h"
#include "forms/shell/image_list.h"
#include "forms/shell/login_form.h"
#include "forms/shell/main_form.h"
#include "forms/shell/messenger.h"
#include "services/platform/runtime_folder.h"
#include "store/database.h"
#include "store/sql.h"

namespace kelvora::app {

QString StartUsage() {
    return u"用法：kelvora [--db PATH] [--from-menu]\n"
           "  --db PATH     数据库文件（默认：环境变量 KELVORA_DB 或当前目录下的 CourseTable.db）\n"
           "  --from-menu   从桌面菜单启动：默认数据库改为“文档/Kelvora/CourseTable.db”"_s;
}

StartOptions ParseStartOptions(const QStringList& args) {
    StartOptions options;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--db"_s) {
            if (i + 1 >= args.size() || args[i + 1].isEmpty() || args[i + 1].startsWith(u"--"_s)) {
                options.error = u"--db 需要数据库文件路径\n"_s + StartUsage();
                return options;
            }
            options.dbPath = args[++i];
        } else if (a.startsWith(u"--db="_s)) {
            options.dbPath = a.mid(5);
            if (options.dbPath.isEmpty()) {
                options.error = u"--db 需要数据库文件路径\n"_s + StartUsage();
                return options;
            }
        } else if (a == u"--from-menu"_s) {
            options.fromMenu = true;
        } else if (a == u"--help"_s || a == u"-h"_s) {
            options.help = true;
        } else if (a.startsWith(u"--"_s)) {
            options.error = u"未知选项：%1\n"_s.arg(a) + StartUsage();
            return options;
        }
    }
    if (options.dbPath.isEmpty())
        options.dbPath = options.fromMenu && qEnvironmentVariable("KELVORA_DB").isEmpty()
                             ? MenuDatabasePath()
                             : store::Database::DefaultPath();
    return options;
}

QString MenuDatabasePath() {
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty()) docs = QDir::homePath();
    return QDir(docs).filePath(u"Kelvora/CourseTable.db"_s);
}

int RunApplication(int argc, char* argv[]) {
    // The command line is read before the GUI starts, so that usage errors and --help work
    // without a display.
    QStringList args;
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    const StartOptions options = ParseStartOptions(args);
    if (!options.error.isEmpty()) {
        QTextStream(stderr) << options.error << Qt::endl;
        return 2;
    }
    if (options.help) {
        QTextStream(stdout) << StartUsage() << Qt::endl;
        return 0;
    }

    // A menu start keeps its database in a folder of its own under the documents folder.
    if (options.fromMenu) QDir().mkpath(QFileInfo(options.dbPath).absolutePath());

    // Chinese glyph shapes from fonts that cover several CJK languages.
    if (!qEnvironmentVariableIsSet("FC_LANG")) qputenv("FC_LANG", "zh-cn");
    platform::EnsureRuntimeFolder();
    ChineseSystemLocale chineseLocale;
    QApplication app(argc, argv);
    chineseLocale.Restore();
    // The title is the application name (message box captions); no display name, so that window
    // captions are not suffixed with it.
    QApplication::setApplicationName(QString::fromUtf16(kAppTitle));
    QApplication::setApplicationVersion(u"5.6"_s);
    QApplication::setWindowIcon(KbIcon(0));
    InstallChineseTexts(app);

    store::Database db;
    TMainForm mainForm(db);
    InstallFeatureCommands(mainForm);

    TLoginForm login(mainForm, options.dbPath);
    if (login.exec() != QDialog::Accepted) return 0;
    return QApplication::exec();
}

}  // namespace kelvora::app
