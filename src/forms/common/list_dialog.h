#pragma once
// The shape of a list dialog: a framed report list with a progress bar under it, a column of
// buttons at the right and "关闭(&C)" (`CloseBtn`) at its foot. The dialog is centred when shown.
//
//     class TThingSetForm : public forms::TListDialog {
//         TThingSetForm(...) : TListDialog(u"物品设置"_s, u"TThingSetForm"_s, u"物品"_s,
//                                          {u"序号"_s, u"名称"_s}, {600, 420}, parent) {
//             AddButton(u"增加(&A)"_s, u"AppendBtn"_s, [this] { AppendBtnClick(); });
//             ...
//         }
//     };
//
// A double click on an item runs the handler set with OnDoubleClick (usually the edit handler).
// The list's objectName is "ListView", the progress bar's "ProgressBar1".

#include <QDialog>
#include <functional>

class QProgressBar;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace kelvora::forms {

class TListDialog : public QDialog {
    Q_OBJECT

public:
    QTableWidget* ListView() const { return m_list; }
    QProgressBar* ProgressBar1() const { return m_progress; }

protected:
    TListDialog(const QString& caption, const QString& objectName, const QString& boxTitle,
                const QStringList& columns, QSize size, QWidget* parent);

    // Adds a button below the ones added before.
    QPushButton* AddButton(const QString& text, const QString& objectName, std::function<void()> handler);
    void OnDoubleClick(std::function<void()> handler);
    // The selected item's index (0-based), -1 when none.
    int SelectedIndex() const;
    // Progress over `count` steps, starting at 0; Step() advances it by one and lets the window repaint.
    void StartProgress(int count);
    void StepProgress();

    void showEvent(QShowEvent* event) override;

private:
    QTableWidget* m_list;
    QProgressBar* m_progress;
    QVBoxLayout* m_buttons;
    int m_buttonCount = 0;
};

}  // namespace kelvora::forms
