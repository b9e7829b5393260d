#pragma once
// Fonts of the printed pages. The stored font names are the ones a Chinese school knows ("宋体",
// "黑体", ...); few machines outside Windows have fonts of those names. Each stored name is kept and
// given a list of families that stand in for it, ending in fonts with simplified-Chinese glyph
// forms, so that no character falls back to boxes or to another language's glyph shapes.

#include <QFont>
#include <QStringList>

#include "services/print/print_settings.h"

namespace kelvora::print {

// The family list for a stored font name: the name itself, its usual stand-ins, then the
// simplified-Chinese families.
QStringList FontFamilies(const QString& storedName);

// A font of the settings at `pixelSize` pixels (of the page's own coordinate system).
QFont PrintFont(const FontSetting& setting, double pixelSize);

// The first family of FontFamilies(storedName) that is installed; the stored name when none is.
// A font dialog opens on this family (a name it does not list would make it select its first).
QString InstalledFamily(const QString& storedName);

// The font a font dialog starts from for a stored font: its installed family and its size.
QFont FontDialogStart(const FontSetting& current);

// The stored font after a font dialog returned `font`: the stored name stays when the family is
// the one it opened on or another stand-in of it, so that only what the user changed changes.
FontSetting TakeDialogFont(const FontSetting& current, const QFont& font);

// The unified ideograph that a CJK radical (Kangxi Radicals U+2F00..U+2FDF, CJK Radicals
// Supplement U+2E80..U+2EFF) stands for, 0 when there is none. Taken from the character's
// decomposition (the Kangxi block) and, for the radicals without one, from the fonts of the
// printouts: a font that draws a radical with the glyph of an ideograph makes them one character
// in its text (⻩ and 黄, ⻢ and 马).
char16_t UnifiedIdeograph(char16_t radical);

// A PDF written by Qt names each embedded glyph by the lowest code point that maps to it, so CJK
// fonts that give the radicals the glyphs of the common ideographs make "一" copy and search as
// the radical "⼀" and "黄" as "⻩". Rewrites the text maps (ToUnicode) of `pdf` in place so that
// each such radical reads as its ideograph (the same number of hex digits: no offset changes).
void UnifyRadicals(QByteArray& pdf);

// Points to pixels of 1/96 inch.
inline double PointsToPixels(double points) { return points * 96.0 / 72.0; }

}  // namespace kelvora::print
