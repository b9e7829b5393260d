/*
 * Implements the shared add/edit dialog. The constructor opens it in editing mode, Build lays out
 * the labelled fields and the two buttons and registers each field for Enter handling, and
 * eventFilter walks the stored field list to move the focus. OKBtnClick asks the caller's submit
 * function and acts only when it returns true. The mode lives only in the window title, so the two
 * captions must differ for IsAdding to tell the modes apart.
 */
#include "forms/common/edit_dialog.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "forms/shell/dialog_util.h"

namespace kelvora::forms {
using namespace Qt::StringLiterals;

TEditDialog::TEditDialog(QString addCaption, QString editCaption, QWidget* parent)
    : QDialog(parent), m_addCaption(std::move(addCaption)), m_editCaption(std::move(editCaption)) {
    // The title starts as the edit caption, so IsAdding stays false until SetAdding(true).
    setWindowTitle(m_editCaption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

void TEditDialog::Build(const QString& boxTitle, const QList<QPair<QString, QWidget*>>& fields) {
    auto* box = new QGroupBox(boxTitle);
    auto* form = new QFormLayout(box);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The order of `fields` is kept in m_fields and becomes the Enter order.
    for (const auto& [label, field] : fields) {
        form->addRow(label, field);
        field->setMinimumWidth(180);
        m_fields << field;
        // Key presses on the field itself reach this filter; inner line edits get the filter too
        // because they receive the key first.
        field->installEventFilter(this);
        // Editable combo and spin boxes take the key in their inner line edit.
        for (QLineEdit* inner : field->findChildren<QLineEdit*>()) inner->installEventFilter(this);
    }
    m_ok = new QPushButton(u"确定(&O)"_s);
    m_ok->setObjectName(u"OKBtn"_s);
    m_close = new QPushButton(u"取消(&C)"_s);
    m_close->setObjectName(u"CloseBtn"_s);
    connect(m_ok, &QPushButton::clicked, this, &TEditDialog::OKBtnClick);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addLayout(buttons);
}

bool TEditDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            for (qsizetype i = 0; i < m_fields.size(); ++i) {
                QWidget* field = m_fields[i];
                // The watched object may be an inner line edit, so a match is either the field
                // itself or any widget inside it.
                if (watched == field || field->isAncestorOf(qobject_cast<QWidget*>(watched))) {
                    // With three fields, Enter in field 0 focuses field 1, and Enter in field 2
                    // focuses the OK button.
                    QWidget* next = i + 1 < m_fields.size() ? m_fields[i + 1] : static_cast<QWidget*>(m_ok);
                    next->setFocus(Qt::TabFocusReason);
                    // Swallowing the key keeps Enter from reaching the dialog's default-button
                    // handling.
                    return true;
                }
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TEditDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    app::CentreOnScreen(this);
    // Runs on every show, so a reopened dialog again starts at its first field.
    if (!m_fields.isEmpty()) m_fields.first()->setFocus(Qt::OtherFocusReason);
}

void TEditDialog::OKBtnClick() {
    // With no submit function set, OK counts as refused and does nothing.
    if (!m_submit || !m_submit()) return;  // refused: stay open with the input
    if (IsAdding()) {
        // The title still holds the add caption, so the dialog stays in adding mode for the next
        // row.
        ClearForNext();
        if (!m_fields.isEmpty()) m_fields.first()->setFocus(Qt::OtherFocusReason);
    } else {
        accept();
    }
}

}  // namespace kelvora::forms
