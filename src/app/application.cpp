#include "app/application.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTextStream>
#include <QTranslator>
#include <cstdlib>

#include "app/command_wiring.h"
#include "app/image_list.h"
#include "app/login_form.h"
#include "app/main_form.h"
#include "app/messenger.h"
#include "store/database.h"
#include "store/sql.h"

namespace kelvora::app {
namespace {

// The database file: "--db PATH" (or "--db=PATH"), else KELVORA_DB, else CourseTable.db here.
// Sets `error` for a "--db" without a path or an unknown option.
QString DatabasePathFrom(const QStringList& args, QString* error) {
    QString path;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--db"_s) {
            if (i + 1 >= args.size() || args[i + 1].isEmpty()) {
                *error = u"--db 需要数据库文件路径 (--db PATH)"_s;
                return {};
            }
            path = args[++i];
        } else if (a.startsWith(u"--db="_s)) {
            path = a.mid(5);
        } else if (a.startsWith(u"-"_s) && a != u"-platform"_s) {
            *error = u"未知选项：%1\n用法：kelvora [--db PATH]"_s.arg(a);
            return {};
        }
    }
    return path.isEmpty() ? store::Database::DefaultPath() : path;
}

void InstallChineseTexts(QApplication& app) {
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    auto* translator = new QTranslator(&app);
    if (translator->load(u"qtbase_zh_CN"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    QFont font = CjkFont(
        {u"宋体"_s, u"SimSun"_s, u"Noto Sans CJK SC"_s, u"Noto Serif CJK SC"_s, u"WenQuanYi Zen Hei"_s}, 0,
        10);
    QApplication::setFont(font);
}

}  // namespace

int RunApplication(int argc, char* argv[]) {
    // Chinese glyph shapes from fonts that cover several CJK languages.
    if (!qEnvironmentVariableIsSet("FC_LANG")) qputenv("FC_LANG", "zh-cn");
    QApplication app(argc, argv);
    // The title is the application name (message box captions); no display name, so that window
    // captions are not suffixed with it.
    QApplication::setApplicationName(QString::fromUtf16(kAppTitle));
    QApplication::setApplicationVersion(u"5.6"_s);
    QApplication::setWindowIcon(KbIcon(0));
    InstallChineseTexts(app);

    QString error;
    const QString dbPath = DatabasePathFrom(QApplication::arguments(), &error);
    if (!error.isEmpty()) {
        QTextStream(stderr) << error << Qt::endl;
        return 2;
    }

    store::Database db;
    TMainForm mainForm(db);
    InstallFeatureCommands(mainForm);

    TLoginForm login(mainForm, dbPath);
    if (login.exec() != QDialog::Accepted) return 0;
    return QApplication::exec();
}

}  // namespace kelvora::app
