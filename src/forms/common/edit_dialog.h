#pragma once
// The shape of an edit dialog that serves adding and editing and tells its mode by its caption.
//
//     class TEditThingForm : public forms::TEditDialog {
//         TEditThingForm(QWidget* parent)
//             : TEditDialog(u"增加物品"_s, u"编辑物品"_s, parent) {
//             Build(u"物品"_s, {{u"名称："_s, m_name}, {u"数量："_s, m_count}});   // Enter order
//         }
//         void ClearForNext() override { m_name->clear(); }
//     };
//     form.SetAdding(true);                       // caption "增加物品"
//     form.SetSubmit([&] { return service.Add(form.Values()); });   // false: refused, stays open
//     form.exec();
//
// "确定(&O)" (`OKBtn`) calls the submit function. When it accepts, an adding dialog runs
// ClearForNext, puts the focus on the first field and stays open for the next row; an editing
// dialog closes. "取消(&C)" (`CloseBtn`) closes. Enter in a field moves the focus to the next
// field, and from the last one to "确定(&O)"; it never presses a button by itself. The dialog is
// centred and its first field focused when shown.

#include <QDialog>
#include <QList>
#include <QPair>
#include <functional>

class QPushButton;

namespace kelvora::forms {

class TEditDialog : public QDialog {
    Q_OBJECT

public:
    // The caption tells the mode.
    void SetAdding(bool adding) { setWindowTitle(adding ? m_addCaption : m_editCaption); }
    bool IsAdding() const { return windowTitle() == m_addCaption; }

    using Submit = std::function<bool()>;
    void SetSubmit(Submit submit) { m_submit = std::move(submit); }
    void OKBtnClick();

    QPushButton* OKBtn() const { return m_ok; }
    QPushButton* CloseBtn() const { return m_close; }

protected:
    // Opens in editing mode.
    TEditDialog(QString addCaption, QString editCaption, QWidget* parent);
    // Lays out the labelled fields in a frame titled `boxTitle`, in Enter order, and the two buttons.
    void Build(const QString& boxTitle, const QList<QPair<QString, QWidget*>>& fields);
    // After an accepted insert: empties what the next row needs empty.
    virtual void ClearForNext() = 0;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QString m_addCaption, m_editCaption;
    Submit m_submit;
    QList<QWidget*> m_fields;
    QPushButton* m_ok = nullptr;
    QPushButton* m_close = nullptr;
};

}  // namespace kelvora::forms
