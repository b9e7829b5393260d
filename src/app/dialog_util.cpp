/*
 * Helpers for dialogs: one centres a widget on its screen's free area, the other chains Enter so
 * each line edit passes focus to the next field and the last one passes it to a button.
 */
#include "app/dialog_util.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QWidget>

namespace kelvora::app {

void CentreOnScreen(QWidget* widget) {
    // With no screen of its own, the primary screen is used; if there is none either, the widget
    // is left where it is.
    QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QSize size = widget->frameGeometry().size();
    widget->move(area.left() + (area.width() - size.width()) / 2,
                 area.top() + (area.height() - size.height()) / 2);
}

void ChainEnterKey(const QList<QLineEdit*>& fields, QAbstractButton* last) {
    for (qsizetype i = 0; i < fields.size(); ++i) {
        // The final field hands focus to `last` instead of another field.
        QWidget* next = i + 1 < fields.size() ? static_cast<QWidget*>(fields[i + 1]) : last;
        QObject::connect(fields[i], &QLineEdit::returnPressed, next,
                         [next] { next->setFocus(Qt::OtherFocusReason); });
    }
}

}  // namespace kelvora::app
