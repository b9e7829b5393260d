#pragma once
// Chinese texts for Qt's own parts of the windows: the standard buttons and dialogs (qtbase's
// zh_CN translation), dates, times and sizes in Qt's dialogs (the system locale), file dialogs
// whose columns are wide enough for their Chinese texts, and the CJK font.
//
//     ChineseSystemLocale locale;      // before the QApplication is made
//     QApplication app(argc, argv);
//     locale.Restore();
//     InstallChineseTexts(app);

#include <QByteArray>
#include <optional>
#include <utility>
#include <vector>

class QApplication;

namespace kelvora::app {

// Qt's own dialogs show dates, times and sizes in the system locale (QLocale::system()), which Qt
// reads from LC_ALL / LC_TIME / LC_NUMERIC / LC_MESSAGES / LANG while the application object is
// made. A Chinese program shows them the Chinese way whatever the session's language, so from the
// constructor to Restore() those variables say zh_CN.UTF-8 (nothing changes when the session is
// Chinese already). The C library cannot load a locale that is not installed (Debian installs only
// C.UTF-8 by default), so Restore() puts the variables back and sets the C library's locale from
// them again: only Qt's view of the system locale changes.
class ChineseSystemLocale {
public:
    ChineseSystemLocale();
    ~ChineseSystemLocale() { Restore(); }
    ChineseSystemLocale(const ChineseSystemLocale&) = delete;
    ChineseSystemLocale& operator=(const ChineseSystemLocale&) = delete;
    // Call once the application object exists.
    void Restore();

private:
    bool m_active = false;
    std::vector<std::pair<const char*, std::optional<QByteArray>>> m_saved;
};

// Loads qtbase_zh_CN.qm, makes zh_CN the default locale, widens the columns of every file dialog
// as it shows and sets the CJK font.
void InstallChineseTexts(QApplication& app);

}  // namespace kelvora::app
