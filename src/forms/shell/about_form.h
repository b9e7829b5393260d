#pragma once
// TAboutForm: "关于系统".

#include <QDialog>

class QLabel;

namespace kelvora::app {

class TAboutForm : public QDialog {
    Q_OBJECT

public:
    explicit TAboutForm(QWidget* parent = nullptr);

    // "Linux  的可用物理内存：" (the system's name, then the fixed words).
    static QString MemoryCaption();
    QLabel* PhysMem() const { return m_physMem; }
    QLabel* MemLoad() const { return m_memLoad; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_physMem;
    QLabel* m_memLoad;
};

}  // namespace kelvora::app
