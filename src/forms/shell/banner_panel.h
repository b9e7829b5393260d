#pragma once
// AllPanel: the banner shown while the tree's root is selected.

#include <QWidget>

class QPushButton;

namespace kelvora::app {

class BannerPanel : public QWidget {
public:
    explicit BannerPanel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int BannerHeight() const;
    int Margin() const;
    // Paints the steps (when `p` is given) and returns the y below the last one.
    int Steps(QPainter* p) const;

    QWidget* m_start = nullptr;  // StartButtons: 新建示例学校, 新建课表
};

}  // namespace kelvora::app
