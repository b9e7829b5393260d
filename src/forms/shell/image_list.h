#pragma once
// The shared image list of the program. Only the indexes are fixed; the pictures are drawn here.
//   0 root, 1 new timetable, 2 open timetable, 3 save, 4 teacher branch, 5 teacher, 6 class branch,
//   7 grade, 8 class, 9 subject, 10 venue branch, 11 venue, 12 teaching plan, 13 undo, 14 restore,
//   15 automatic scheduling, 17 print, 19 help.

#include <QFont>
#include <QIcon>
#include <QStringList>

namespace kelvora::app {

inline constexpr int kImageCount = 20;

// The picture at `index` (a null icon outside 0..19).
QIcon KbIcon(int index);

// Font families for Chinese text, serif (宋体-like) and sans (黑体-like), most wanted first.
QStringList SongFamilies();
QStringList HeiFamilies();
// A font with the given families and pixel size (> 0) or point size (pixelSize <= 0).
QFont CjkFont(const QStringList& families, int pixelSize, int pointSize = 10);

}  // namespace kelvora::app
