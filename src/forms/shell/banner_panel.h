#pragma once
// AllPanel: the banner shown while the tree's root is selected.

#include <QWidget>

namespace kelvora::app {

class BannerPanel : public QWidget {
public:
    explicit BannerPanel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kelvora::app
