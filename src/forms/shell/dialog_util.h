#pragma once
// Small helpers every dialog of the program uses.

#include <QList>

class QAbstractButton;
class QLineEdit;
class QWidget;

namespace kelvora::app {

// Centres a top-level widget on the screen it is on (the primary screen before it is shown).
void CentreOnScreen(QWidget* widget);

// Enter in each field moves the focus to the next field, and from the last field to `last`.
void ChainEnterKey(const QList<QLineEdit*>& fields, QAbstractButton* last);

}  // namespace kelvora::app
