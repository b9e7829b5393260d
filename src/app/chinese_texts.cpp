#include "app/chinese_texts.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QTreeView>
#include <clocale>

#include "forms/shell/image_list.h"

namespace kelvora::app {
using namespace Qt::StringLiterals;

ChineseSystemLocale::ChineseSystemLocale() {
    const QByteArray effective = !qgetenv("LC_ALL").isEmpty()    ? qgetenv("LC_ALL")
                                 : !qgetenv("LC_TIME").isEmpty() ? qgetenv("LC_TIME")
                                                                 : qgetenv("LANG");
    if (effective.startsWith("zh")) return;
    m_active = true;
    for (const char* name : {"LC_ALL", "LC_TIME", "LC_NUMERIC", "LC_MESSAGES", "LANG"})
        m_saved.emplace_back(name,
                             qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    // LC_ALL would outrank the categories: it stands in for LANG meanwhile.
    if (!qgetenv("LC_ALL").isEmpty()) qputenv("LANG", qgetenv("LC_ALL"));
    qunsetenv("LC_ALL");
    for (const char* name : {"LC_TIME", "LC_NUMERIC", "LC_MESSAGES"}) qputenv(name, "zh_CN.UTF-8");
}

void ChineseSystemLocale::Restore() {
    if (!m_active) return;
    m_active = false;
    (void)QLocale::system();  // read now, while the variables say zh_CN
    for (const auto& [name, value] : m_saved) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    std::setlocale(LC_ALL, "");
}

namespace {

// Qt's file dialogs keep column widths made for English texts: the type column cut "Microsoft
// Excel 工作表" to "Ex…表格". Each file dialog, when it shows, sizes its detail columns to their
// contents (also as the folder's entries arrive) and opens wide enough for them.
class FileDialogColumns : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QFileDialog*>(watched)) Widen(dialog);
        return QObject::eventFilter(watched, event);
    }

private:
    static void Widen(QFileDialog* dialog) {
        auto* tree = dialog->findChild<QTreeView*>(u"treeView"_s);
        if (!tree) return;
        QHeaderView* header = tree->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int c = 1; c < header->count(); ++c)
            header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
        dialog->resize(dialog->size().expandedTo(QSize(860, 500)));
    }
};

}  // namespace

void InstallChineseTexts(QApplication& app) {
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    auto* translator = new QTranslator(&app);
    if (translator->load(u"qtbase_zh_CN"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    app.installEventFilter(new FileDialogColumns(&app));
    QFont font = CjkFont(
        {u"宋体"_s, u"SimSun"_s, u"Noto Sans CJK SC"_s, u"Noto Serif CJK SC"_s, u"WenQuanYi Zen Hei"_s}, 0,
        10);
    QApplication::setFont(font);
}

}  // namespace kelvora::app
