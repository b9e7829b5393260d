#pragma once
// Change slips (代课单 for a teacher, 调课通知 for a class) as printed pages: a title, the project
// and the dates the slip covers, a table with one row per dated change and a line to sign. A
// slip longer than a page goes on over further pages under a repeated header row.
//
// The pages are laid out from plain rows (SlipTable) and painted on any paged device (printer,
// preview, PDF writer). Needs a QGuiApplication (fonts); no widgets.

#include <QString>
#include <QStringList>
#include <vector>

#include "engine/model/working_set.h"
#include "services/absence/absence_types.h"
#include "services/print/print_settings.h"

class QPagedPaintDevice;
class QPainter;

namespace kelvora::absence {
class AbsenceService;
}

namespace kelvora::print {

struct SlipTable {
    QString title;     // "代课单 张三" / "调课通知 初一(1)班"
    QString subtitle;  // project and dates
    QStringList heads;
    std::vector<QStringList> rows;  // one per change, as many fields as heads
    QString empty;                  // shown instead of rows when there are none
};

// The columns of a slip: 日期, 星期, 节次, 班级, 课程, 原任课教师, 安排, 代课/看班教师, 调换到.
SlipTable SlipTableOf(const absence::AbsenceService& service, const absence::ChangeSlip& slip,
                      const QString& projectName);

// "早自习1", "第3节" (morning and afternoon numbered on, as the views number them), "晚自习2".
QString PeriodLabel(const ProjectFormat& format, int period);

// Paints the slips, each starting on a new sheet. Returns the error text, empty on success;
// `pageCount` receives the number of sheets painted.
QString PaintSlips(QPagedPaintDevice& device, const std::vector<SlipTable>& slips,
                   const PrintSettings& settings, int* pageCount = nullptr);

// Writes the slips to a PDF file (A4 portrait), replacing `path` only when the whole file was
// written. Returns the error text, empty on success.
QString WriteSlipsPdf(const QString& path, const std::vector<SlipTable>& slips,
                      const PrintSettings& settings);

}  // namespace kelvora::print
