/*
 * Start page shown while the tree's root is selected. paintEvent draws a gradient banner with a
 * faint week grid, the icon, the title and the version, then a few lines of getting-started text.
 * A row of two buttons sits below that text. All positions scale with the widget's height, and
 * resizeEvent reuses the text-measuring pass to move the buttons under the last line. The buttons
 * open nothing themselves; they trigger the main window's actions of the same name.
 */
#include "forms/shell/banner_panel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "forms/shell/image_list.h"
#include "forms/shell/main_form.h"
#include "store/sql.h"

namespace kelvora::app {

namespace {

// The list is built on each call, and the order here is the order in which the lines are painted.
QStringList StepTexts() {
    return {
        u"请在左侧树中选择班级、教师或场地，查看相应的课表。"_s,
        u"没有课表时，请用“文件 → 新建课表”建立一个课表；想先看看本程序能做什么，"
        u"可用“文件 → 新建示例学校”建立一所填好数据、排好课表的学校。"_s,
        u"基本设置 → 教师、课程、场地、年级、班级与教学计划；排课规则 → 受限时间与特殊课程。"_s,
        u"课表命令 → 自动排课；双击课表查看可调课位置，拖动鼠标可快速调课。"_s,
    };
}

}  // namespace

BannerPanel::BannerPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(u"AllPanel"_s);
    setAutoFillBackground(true);
    // The start: the two ways to a first timetable, as buttons running the 文件 menu's commands.
    m_start = new QWidget(this);
    m_start->setObjectName(u"StartButtons"_s);
    auto* row = new QHBoxLayout(m_start);
    row->setContentsMargins(0, 0, 0, 0);
    const struct {
        const char16_t* command;
        const char16_t* caption;
    } starts[] = {{u"NewSampleItem", u"新建示例学校..."}, {u"NewKBItem", u"新建课表..."}};
    for (const auto& s : starts) {
        auto* button = new QPushButton(QString::fromUtf16(s.caption), m_start);
        const QString command = QString::fromUtf16(s.command);
        // The object names become NewSampleItemStart and NewKBItemStart.
        button->setObjectName(command + u"Start"_s);
        button->setMinimumHeight(30);
        // The action is looked up by name at click time, so a click works only once the panel sits
        // inside a TMainForm window. Elsewhere, or when no action has that name, the click does
        // nothing.
        connect(button, &QPushButton::clicked, this, [this, command] {
            if (auto* form = qobject_cast<TMainForm*>(window()))
                if (QAction* action = form->Action(command)) action->trigger();
        });
        row->addWidget(button);
    }
    row->addStretch(1);
}

// The banner is a quarter of the panel's height, clamped to 120..200. A 600-pixel panel gives 150,
// and a 1000-pixel panel is capped at 200.
int BannerPanel::BannerHeight() const { return qBound(120, height() / 4, 200); }
// The margin is a fifth of the banner height, but at least 24. A banner of 150 gives 30, and a
// banner of 120 gives 24.
int BannerPanel::Margin() const { return qMax(24, BannerHeight() / 5); }

// Measures the texts and, when a painter is given, draws them in the same loop, so painting and
// layout agree on line breaks. Each box is as tall as the panel so wrapping is never clipped, and
// 12 pixels separate the texts. Example: with a 150-pixel banner the first text starts at y 186.
int BannerPanel::Steps(QPainter* p) const {
    const QFont font = CjkFont(SongFamilies(), 15);
    const QFontMetrics metrics(font);
    if (p) {
        p->setPen(QColor(0x33, 0x44, 0x55));
        p->setFont(font);
    }
    const int margin = Margin();
    int y = BannerHeight() + 36;
    for (const QString& s : StepTexts()) {
        const QRect box(margin, y, width() - 2 * margin, height());
        const QRect used = metrics.boundingRect(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, s);
        if (p) p->drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, s);
        y += used.height() + 12;
    }
    return y;
}

void BannerPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Uses the same measurement as painting to place the buttons 8 pixels below the text. This has
    // to run on every resize because the wrapping changes with the width.
    const QSize size = m_start->sizeHint();
    m_start->setGeometry(Margin(), Steps(nullptr) + 8, size.width(), size.height());
}

void BannerPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0xf4, 0xf7, 0xfb));

    // The banner picture: stretched over the full width at the top.
    const int bannerH = BannerHeight();
    const QRect banner(0, 0, width(), bannerH);
    QLinearGradient sky(banner.topLeft(), banner.topRight());
    sky.setColorAt(0, QColor(0x17, 0x4a, 0x8c));
    sky.setColorAt(0.6, QColor(0x2f, 0x76, 0xc4));
    sky.setColorAt(1, QColor(0x6f, 0xa8, 0xe0));
    p.fillRect(banner, sky);

    // A faint week grid drawn into the banner's right half.
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    // A grid cell is a sixth of the banner height, but at least 18 pixels; a 150-pixel banner
    // gives 25.
    const int cell = qMax(18, bannerH / 6);
    for (int x = width() / 2; x < width(); x += cell) p.drawLine(x, 0, x, bannerH);
    for (int y = 0; y < bannerH; y += cell) p.drawLine(width() / 2, y, width(), y);
    // Cell coordinates (column, row) of the lighter squares. On a narrow panel, a square whose
    // right edge would pass the panel's edge is skipped.
    const QList<QPoint> lessons = {{1, 1}, {3, 2}, {2, 4}, {5, 1}, {6, 3}, {4, 4}, {8, 2}, {9, 4}};
    for (const QPoint& l : lessons) {
        const QRect r(width() / 2 + l.x() * cell + 2, l.y() * cell + 2, cell - 3, cell - 3);
        if (r.right() < width()) p.fillRect(r, QColor(255, 255, 255, 70));
    }

    const int margin = Margin();
    // The 64-pixel icon is centred vertically in the banner, and the title starts 80 pixels to its
    // right.
    KbIcon(0).paint(&p, QRect(margin, (bannerH - 64) / 2, 64, 64));
    QFont title = CjkFont(HeiFamilies(), qBound(24, bannerH / 4, 40));
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    const QString text = QString::fromUtf16(kAppTitle);
    // The title is bottom-aligned in the upper two thirds and the version sits in the lower third,
    // so the two meet at the two-thirds line at any banner height.
    const QRect titleRect(margin + 80, 0, width() - margin - 80, bannerH * 2 / 3);
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignBottom, text);
    p.setFont(CjkFont(HeiFamilies(), qBound(13, bannerH / 9, 18)));
    p.drawText(QRect(margin + 82, bannerH * 2 / 3 + 4, width(), bannerH / 3), Qt::AlignLeft | Qt::AlignTop,
               u"版本 "_s + QString::fromUtf16(kVersionText));

    // Under the banner: how to get going.
    Steps(&p);
}

}  // namespace kelvora::app
