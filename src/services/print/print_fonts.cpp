#include "services/print/print_fonts.h"

#include <QFontDatabase>

namespace kelvora::print {

using namespace Qt::StringLiterals;

QStringList FontFamilies(const QString& storedName) {
    const QString name = storedName.trimmed();
    QStringList families;
    if (!name.isEmpty()) families << name;
    // Serif (Song/Ming, Fangsong, Kai) names map to the serif family first; everything else to sans.
    const bool serif = name.contains(u"宋") || name.contains(u"仿宋") || name.contains(u"楷") ||
                       name.contains(u"Song", Qt::CaseInsensitive) || name.contains(u"Kai", Qt::CaseInsensitive) ||
                       name.contains(u"Ming", Qt::CaseInsensitive) || name.contains(u"Serif", Qt::CaseInsensitive);
    if (name == u"宋体"_s) families << u"SimSun"_s << u"NSimSun"_s;
    if (name == u"黑体"_s) families << u"SimHei"_s << u"Microsoft YaHei"_s;
    if (serif)
        families << u"Noto Serif CJK SC"_s << u"Source Han Serif SC"_s << u"AR PL UMing CN"_s;
    families << u"Noto Sans CJK SC"_s << u"Source Han Sans SC"_s << u"WenQuanYi Zen Hei"_s
             << u"WenQuanYi Micro Hei"_s << u"Droid Sans Fallback"_s;
    if (!serif) families << u"Noto Serif CJK SC"_s;
    families.removeDuplicates();
    return families;
}

QFont PrintFont(const FontSetting& setting, double pixelSize) {
    QFont font;
    font.setFamilies(FontFamilies(setting.name));
    font.setPixelSize(std::max(1, qRound(pixelSize)));
    font.setStyleHint(QFont::AnyStyle, QFont::PreferAntialias);
    return font;
}

QString InstalledFamily(const QString& storedName) {
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : FontFamilies(storedName))
        if (installed.contains(family, Qt::CaseInsensitive)) return family;
    return storedName.trimmed();
}

QFont FontDialogStart(const FontSetting& current) {
    QFont font(InstalledFamily(current.name));
    font.setPointSize(std::max(1, current.size));
    return font;
}

FontSetting TakeDialogFont(const FontSetting& current, const QFont& font) {
    FontSetting chosen = current;
    const QString family = font.family();
    const bool same = family.compare(InstalledFamily(current.name), Qt::CaseInsensitive) == 0 ||
                      FontFamilies(current.name).contains(family, Qt::CaseInsensitive);
    if (!same && !family.isEmpty()) chosen.name = family;
    if (font.pointSize() > 0) chosen.size = font.pointSize();
    return chosen;
}

}  // namespace kelvora::print
