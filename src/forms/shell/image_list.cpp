#include "forms/shell/image_list.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <array>

namespace kelvora::app {
namespace {

struct Badge {
    const char16_t* glyph;
    QRgb colour;
};

// One badge per index: a rounded square in the colour of its group with a character on it.
// Indexes 16 and 18 are not used by the workspace and stay empty.
constexpr std::array<Badge, kImageCount> kBadges = {{
    {u"排", 0xff1f5fa8},  // 0 root
    {u"新", 0xff2e7d32},  // 1 new timetable
    {u"开", 0xff2e7d32},  // 2 open timetable
    {u"存", 0xff2e7d32},  // 3 save
    {u"师", 0xff8e5a12},  // 4 teacher branch
    {u"师", 0xffc77c1b},  // 5 teacher
    {u"班", 0xff1f5fa8},  // 6 class branch
    {u"年", 0xff3d7fc9},  // 7 grade
    {u"班", 0xff5c9be0},  // 8 class
    {u"课", 0xff7b3fa0},  // 9 subject
    {u"场", 0xff00695c},  // 10 venue branch
    {u"场", 0xff26a69a},  // 11 venue
    {u"计", 0xff7b3fa0},  // 12 teaching plan
    {u"撤", 0xffb23c3c},  // 13 undo
    {u"恢", 0xffb23c3c},  // 14 restore
    {u"自", 0xffb23c3c},  // 15 automatic scheduling
    {nullptr, 0},         // 16
    {u"印", 0xff455a64},  // 17 print
    {nullptr, 0},         // 18
    {u"助", 0xff455a64},  // 19 help
}};

QPixmap Paint(const Badge& badge, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(1, 1, size - 2, size - 2);
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    const QColor base = QColor::fromRgba(badge.colour);
    fill.setColorAt(0, base.lighter(135));
    fill.setColorAt(1, base);
    QPainterPath path;
    path.addRoundedRect(box, size * 0.22, size * 0.22);
    p.fillPath(path, fill);
    p.setPen(QPen(base.darker(130), 1));
    p.drawPath(path);
    p.setPen(Qt::white);
    QFont font = CjkFont(HeiFamilies(), static_cast<int>(size * 0.62));
    font.setBold(true);
    p.setFont(font);
    p.drawText(box, Qt::AlignCenter, QString::fromUtf16(badge.glyph));
    return pixmap;
}

}  // namespace

QIcon KbIcon(int index) {
    if (index < 0 || index >= kImageCount || !kBadges[static_cast<size_t>(index)].glyph) return {};
    static std::array<QIcon, kImageCount> cache;
    QIcon& icon = cache[static_cast<size_t>(index)];
    if (icon.isNull()) {
        for (int size : {16, 24, 32, 48}) icon.addPixmap(Paint(kBadges[static_cast<size_t>(index)], size));
    }
    return icon;
}

QStringList SongFamilies() {
    using namespace Qt::StringLiterals;
    return {u"宋体"_s, u"SimSun"_s, u"Noto Serif CJK SC"_s, u"Noto Sans CJK SC"_s, u"WenQuanYi Zen Hei"_s};
}

QStringList HeiFamilies() {
    using namespace Qt::StringLiterals;
    return {u"黑体"_s, u"SimHei"_s, u"Microsoft YaHei"_s, u"Noto Sans CJK SC"_s, u"WenQuanYi Zen Hei"_s};
}

QFont CjkFont(const QStringList& families, int pixelSize, int pointSize) {
    QFont font;
    font.setFamilies(families);
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    else
        font.setPointSize(pointSize);
    return font;
}

}  // namespace kelvora::app
