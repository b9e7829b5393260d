/*
 * Places top-level dialogs in the middle of their screen and makes Enter in a row of line edits
 * step the focus forward instead of accepting the dialog. ChainEnterKey attaches one
 * EnterMovesFocus filter per field. Each filter is parented to its field, so it is deleted with
 * that field and needs no further calls.
 */
#include "forms/shell/dialog_util.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace kelvora::app {

void CentreOnScreen(QWidget* widget) {
    // Before the widget is shown it may have no screen yet, so the primary screen is used. With no
    // screen at all, nothing moves.
    QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QSize size = widget->frameGeometry().size();
    // Example: a 300-pixel-wide frame on an area running from x=0 to 1920 goes to
    // x=(1920-300)/2=810.
    widget->move(area.left() + (area.width() - size.width()) / 2,
                 area.top() + (area.height() - size.height()) / 2);
}

namespace {

// Moves the focus on Enter and keeps the key from the dialog, which would otherwise press its
// default button as well.
class EnterMovesFocus : public QObject {
public:
    EnterMovesFocus(QLineEdit* field, QWidget* next) : QObject(field), m_next(next) {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shift+Enter or Ctrl+Enter pass through unchanged. Only the keypad flag is ignored, so
        // the keypad's Enter counts as well.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        if (m_next) m_next->setFocus(Qt::TabFocusReason);
        return true;
    }

private:
    QPointer<QWidget> m_next;
};

}  // namespace

void ChainEnterKey(const QList<QLineEdit*>& fields, QAbstractButton* last) {
    for (qsizetype i = 0; i < fields.size(); ++i) {
        // The last field hands the focus to the button, so Enter there focuses the button rather
        // than pressing it.
        QWidget* next = i + 1 < fields.size() ? static_cast<QWidget*>(fields[i + 1]) : last;
        new EnterMovesFocus(fields[i], next);
    }
}

}  // namespace kelvora::app
