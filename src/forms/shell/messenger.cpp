/*
 * Provides the real message-box messenger and the switch that lets another Messenger replace it.
 * Instance returns whatever Install last registered, or otherwise a function-local BoxMessenger.
 * Every BoxMessenger method goes through Show, which runs a modal QMessageBox, uses the
 * application display name when the caption is empty, and returns the clicked button.
 */
#include "forms/shell/messenger.h"

#include <QApplication>

namespace kelvora::app {
namespace {

// This pointer is not owned. It must be reset with Install(nullptr) before the installed object is
// destroyed, as ScopedRecordingMessenger's destructor does.
Messenger* g_installed = nullptr;

QString CaptionOr(const QString& caption) {
    return caption.isEmpty() ? QApplication::applicationDisplayName() : caption;
}

QMessageBox::StandardButton Show(QWidget* parent, QMessageBox::Icon icon, const QString& text, const QString& caption,
                                 QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, CaptionOr(caption), text, buttons, parent);
    box.setDefaultButton(defaultButton);
    // exec() blocks until the box closes. Its int result is the value of the standard button that
    // was clicked.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

Messenger& Messenger::Instance() {
    // Constructed on the first call and kept for the rest of the program.
    static BoxMessenger boxes;
    return g_installed ? *g_installed : boxes;
}

void Messenger::Install(Messenger* m) { g_installed = m; }

void BoxMessenger::Information(QWidget* parent, const QString& text, const QString& caption) {
    Show(parent, QMessageBox::Information, text, caption, QMessageBox::Ok, QMessageBox::Ok);
}
void BoxMessenger::Warning(QWidget* parent, const QString& text, const QString& caption) {
    Show(parent, QMessageBox::Warning, text, caption, QMessageBox::Ok, QMessageBox::Ok);
}
void BoxMessenger::Error(QWidget* parent, const QString& text, const QString& caption) {
    Show(parent, QMessageBox::Critical, text, caption, QMessageBox::Ok, QMessageBox::Ok);
}
QMessageBox::StandardButton BoxMessenger::Question(QWidget* parent, const QString& text, const QString& caption,
                                                   QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton defaultButton, QMessageBox::Icon icon) {
    return Show(parent, icon, text, caption, buttons, defaultButton);
}

}  // namespace kelvora::app
