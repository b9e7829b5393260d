#pragma once
// The user guide: a small HTML document shipped with the program (folder "guide" next to the
// executable; a copy is also built into the program) and shown in the desktop's browser.

#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

namespace kelvora::app {

// The guide's index page: <program folder>/guide/index.html when present, otherwise the built-in
// copy written out to a temporary folder. Empty when neither can be had.
QString GuidePath();

// Opens a URL on the desktop (QDesktopServices by default). Tests replace it.
using UrlOpener = std::function<bool(const QUrl&)>;
void SetUrlOpener(UrlOpener opener);  // empty = QDesktopServices::openUrl

// HelpTopicItemClick: makes `startDir` the current folder again and opens the guide. A missing
// guide or a desktop without a browser is reported through the Messenger. Returns true when opened.
bool OpenUserGuide(QWidget* parent, const QString& startDir);

}  // namespace kelvora::app
