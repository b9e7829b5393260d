/*
 * Builds per-day lesson-load charts for teachers and classes, and shows or prints them.
 * TeacherLines and ClassLines turn DayLoad records into LoadLine values that carry bar lengths,
 * over-limit flags and a tooltip. TLoadForm feeds these into two LoadChart widgets on each Refresh
 * and whenever a limit spin box changes. LoadChart::Draw paints from the painter's current origin,
 * so paintEvent and PaintLoadPages share it; PaintLoadPages hands it one page-sized slice of lines
 * at a time. Day numbers start at 2, so index i of perDay is day i + 2 throughout.
 */
#include "forms/workspace/load_form.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include "engine/analysis/lesson_map.h"
#include "forms/common/file_chooser.h"

using namespace Qt::StringLiterals;

namespace kelvora::workspace {

namespace {

// These are chart geometry in unscaled pixels: the name column, each day column, and the line and
// header heights. Drawing, hit testing and paging all share them.
constexpr int kNameWidth = 120;
constexpr int kDayWidth = 56;
constexpr int kLineHeight = 22;
constexpr int kHeader = 20;

QStringList DayNames(const WorkingSet& ws) {
    QStringList names;
    // Days run from 2 to the format's last day, which matches the index offset of perDay.
    for (int d = 2; d <= ws.format.LastDay(); ++d) names << QString::fromStdString(MapDayName(d));
    return names;
}

QString Name(const std::string& name) { return QString::fromStdString(name); }

}  // namespace

std::vector<LoadLine> TeacherLines(const WorkingSet& ws, const std::vector<DayLoad>& loads, int maxPerDay) {
    std::vector<LoadLine> lines;
    for (const DayLoad& load : loads) {
        // Teachers with no lessons at all are left out; ClassLines keeps every class.
        if (load.Total() == 0) continue;
        LoadLine line;
        line.name = Name(ws.Teacher(load.row).name);
        line.perDay = load.perDay;
        line.over.assign(load.perDay.size(), false);
        // DaysOver gives day numbers, so d - 2 turns day 2 into index 0.
        for (int d : DaysOver(load, maxPerDay)) line.over[static_cast<std::size_t>(d - 2)] = true;
        QStringList parts;
        // The tip has one line per day with its count. Only over days get the limit note; for
        // example, 5 lessons on a day with a limit of 4 adds the note to that line.
        for (std::size_t i = 0; i < load.perDay.size(); ++i)
            parts << u"%1 %2节%3"_s.arg(Name(MapDayName(static_cast<int>(i) + 2)))
                         .arg(load.perDay[i])
                         .arg(line.over[i] ? u"（超过%1节）"_s.arg(maxPerDay) : QString());
        line.tip = line.name + u"：共%1节\n"_s.arg(load.Total()) + parts.join(u'\n');
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<LoadLine> ClassLines(const WorkingSet& ws, const std::vector<DayLoad>& loads, int maxPerSubject) {
    std::vector<LoadLine> lines;
    for (const DayLoad& load : loads) {
        LoadLine line;
        line.name = Name(ws.Class(load.row).name);
        line.perDay = load.perDay;
        line.over.assign(load.perDay.size(), false);
        // A class day is flagged when a single subject takes more than maxPerSubject periods on
        // it, not when the day's total is high.
        for (int d : DaysWithSubjectOver(load, maxPerSubject))
            line.over[static_cast<std::size_t>(d - 2)] = true;
        QStringList parts;
        for (std::size_t i = 0; i < load.subjects.size(); ++i) {
            QStringList subjects;
            // Each subject appears once per day, and ×count is added only when it takes more than
            // one period that day.
            for (const auto& [subject, count] : load.subjects[i])
                subjects << Name(ws.Subject(subject).name) + (count > 1 ? u"×%1"_s.arg(count) : QString());
            parts << u"%1 %2节：%3%4"_s.arg(Name(MapDayName(static_cast<int>(i) + 2)))
                         .arg(load.perDay[i])
                         .arg(subjects.join(u'、'))
                         .arg(line.over[i] ? u"（有课程一天超过%1节）"_s.arg(maxPerSubject) : QString());
        }
        line.tip = line.name + u"：共%1节\n"_s.arg(load.Total()) + parts.join(u'\n');
        lines.push_back(std::move(line));
    }
    return lines;
}

// ---- The chart ----------------------------------------------------------------------------------

LoadChart::LoadChart(QWidget* parent) : QWidget(parent) {
    setObjectName(u"LoadChart"_s);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

void LoadChart::SetLines(std::vector<LoadLine> lines, QStringList dayNames, int scale) {
    m_lines = std::move(lines);
    m_days = std::move(dayNames);
    // The scale is kept at 1 or more because Draw divides by it.
    m_scale = std::max(1, scale);
    // Setting the minimum size to the hint makes the enclosing scroll area show scroll bars
    // instead of squeezing the chart.
    setMinimumSize(sizeHint());
    updateGeometry();
    update();
}

QSize LoadChart::sizeHint() const {
    // The width counts at least five day columns, e.g. 120 + 56 × 5 + 8 = 408. The height is the
    // header plus one line per entry, e.g. 20 + 22 × 10 + 4 = 244 for ten lines.
    return {kNameWidth + kDayWidth * static_cast<int>(std::max<qsizetype>(m_days.size(), 5)) + 8,
            kHeader + kLineHeight * static_cast<int>(m_lines.size()) + 4};
}

int LoadChart::LineAt(int y) const {
    // Maps y to a line index: y = 50 gives (50 − 20) / 22 = 1. Points in the header or below the
    // last line give −1.
    if (y < kHeader) return -1;
    const int i = (y - kHeader) / kLineHeight;
    return i < static_cast<int>(m_lines.size()) ? i : -1;
}

int LoadChart::HeaderHeight() { return kHeader; }
int LoadChart::LineHeight() { return kLineHeight; }

void LoadChart::Draw(QPainter& painter, int first, int count) const {
    const int total = static_cast<int>(m_lines.size());
    // first is clamped into range and a negative count means up to the end, so an empty slice
    // draws only the day header.
    first = std::clamp(first, 0, total);
    const int last = count < 0 ? total : std::min(total, first + count);
    painter.save();
    const QColor text(0x20, 0x20, 0x20), bar(0x4A, 0x78, 0xB0), overFill(0xB0, 0x30, 0x30),
        rule(0xD8, 0xD8, 0xD8);
    painter.setPen(text);
    for (int d = 0; d < m_days.size(); ++d)
        painter.drawText(QRect(kNameWidth + d * kDayWidth, 0, kDayWidth, kHeader), Qt::AlignCenter,
                         m_days[d]);
    for (int i = first; i < last; ++i) {
        const LoadLine& line = m_lines[static_cast<std::size_t>(i)];
        // Rows are placed relative to first, so each printed slice starts right under the header.
        const int top = kHeader + (i - first) * kLineHeight;
        painter.setPen(rule);
        painter.drawLine(0, top + kLineHeight - 1, kNameWidth + kDayWidth * static_cast<int>(m_days.size()),
                         top + kLineHeight - 1);
        painter.setPen(text);
        painter.drawText(QRect(4, top, kNameWidth - 8, kLineHeight), Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(line.name, Qt::ElideRight, kNameWidth - 8));
        for (std::size_t d = 0; d < line.perDay.size(); ++d) {
            const int left = kNameWidth + static_cast<int>(d) * kDayWidth;
            const int full = kDayWidth - 22;
            // Bar length is proportional to the lessons over m_scale and capped at the full 34
            // pixels; with a scale of 8, three lessons give 34 × 3 / 8 = 12 pixels.
            const int w = std::min(full, full * line.perDay[d] / m_scale);
            // Any non-zero count gets at least 2 pixels, so one lesson on a long scale still
            // shows; zero draws no bar.
            const QRect r(left + 2, top + 5, std::max(w, line.perDay[d] > 0 ? 2 : 0), kLineHeight - 10);
            // The size check means a shorter over vector leaves the remaining days drawn as
            // normal.
            const bool over = d < line.over.size() && line.over[d];
            if (over) {
                // Hatched and marked, not only another colour.
                painter.fillRect(r, overFill);
                painter.fillRect(r, QBrush(Qt::white, Qt::BDiagPattern));
            } else {
                painter.fillRect(r, bar);
            }
            painter.setPen(over ? overFill : text);
            QFont f = painter.font();
            f.setBold(over);
            painter.setFont(f);
            // The count goes in the 20-pixel gap to the right of the full bar width, followed by
            // an exclamation mark on over days.
            painter.drawText(QRect(left + full + 3, top, 20, kLineHeight), Qt::AlignVCenter | Qt::AlignLeft,
                             QString::number(line.perDay[d]) + (over ? u"!"_s : QString()));
            // Bold is reset so the next count starts from normal weight.
            f.setBold(false);
            painter.setFont(f);
        }
    }
    painter.restore();
}

void LoadChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Draw(painter);
}

bool LoadChart::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        // Tooltip events are always consumed: over a line its tip is shown, and anywhere else an
        // open tip is hidden.
        const int i = LineAt(help->pos().y());
        if (i >= 0)
            QToolTip::showText(help->globalPos(), m_lines[static_cast<std::size_t>(i)].tip, this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

int PaintLoadPages(QPagedPaintDevice& device, const QString& title, const LoadChart& chart) {
    QPainter painter(&device);
    // If the painter cannot start on the device, nothing is printed and 0 pages are reported.
    if (!painter.isActive()) return 0;
    const QSize natural = chart.sizeHint();
    const QRect page = painter.viewport();
    // Scaled to the page width (never enlarged beyond twice the screen size).
    const double scale = std::min(2.0, static_cast<double>(page.width()) / std::max(1, natural.width()));
    // The title band scales with the chart; at the 2.0 cap it is 60 device pixels high.
    const int titleHeight = static_cast<int>(30 * scale);
    // Lines per page come from the height left under the title, converted back to chart units,
    // minus the header. For example, a 6800-pixel page at scale 2 gives (6740 / 2 − 20) / 22 =
    // 152. The floor of one line per page keeps the loop advancing.
    const int perPage =
        std::max(1, static_cast<int>((page.height() - titleHeight) / scale - LoadChart::HeaderHeight()) /
                        LoadChart::LineHeight());
    const int lines = static_cast<int>(chart.Lines().size());
    int pages = 0;
    // The loop runs at least once, so an empty chart still prints one page with its title and day
    // header.
    for (int first = 0; first < std::max(lines, 1); first += perPage) {
        // A new page is started before every page but the first, since the painter already begins
        // on page one.
        if (pages > 0) device.newPage();
        ++pages;
        painter.save();
        QFont f = painter.font();
        f.setPixelSize(std::max(10, titleHeight / 2));
        painter.setFont(f);
        painter.drawText(QRect(0, 0, page.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         u"%1（第%2页）"_s.arg(title).arg(pages));
        painter.restore();
        painter.save();
        // The chart is shifted below the title and then scaled, so Draw's origin lands at the top
        // of the chart area on each page.
        painter.translate(0, titleHeight);
        painter.scale(scale, scale);
        chart.Draw(painter, first, perPage);
        painter.restore();
    }
    return pages;
}

// ---- The form -----------------------------------------------------------------------------------

TLoadForm::TLoadForm(QWidget* parent) : QWidget(parent) {
    setObjectName(u"TLoadForm"_s);
    setWindowTitle(u"课时负荷"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    m_tabs = new QTabWidget(this);
    // Builds one tab, a labelled limit spin box above a scrolling chart, and stores the new spin
    // box and chart into the members passed by reference.
    auto page = [&](const QString& title, const QString& limitText, QSpinBox*& spin, LoadChart*& chart,
                    int value) {
        auto* w = new QWidget;
        auto* v = new QVBoxLayout(w);
        v->setContentsMargins(2, 2, 2, 2);
        auto* h = new QHBoxLayout;
        auto* label = new QLabel(limitText, w);
        spin = new QSpinBox(w);
        // Limits range from 1 to 20; a change rebuilds both charts.
        spin->setRange(1, 20);
        spin->setValue(value);
        label->setBuddy(spin);
        h->addWidget(label);
        h->addWidget(spin);
        h->addStretch(1);
        v->addLayout(h);
        auto* scroll = new QScrollArea(w);
        chart = new LoadChart;
        scroll->setWidget(chart);
        scroll->setWidgetResizable(true);
        v->addWidget(scroll, 1);
        m_tabs->addTab(w, title);
    };
    // The order of these calls fixes the tab indexes PrintClick relies on: teachers are index 0.
    page(u"教师"_s, u"每天最多课时(&M)："_s, m_teacherMax, m_teacherChart, 4);
    page(u"班级"_s, u"同一课程每天最多(&S)："_s, m_subjectMax, m_classChart, 2);
    m_teacherMax->setObjectName(u"TeacherMaxPerDay"_s);
    m_subjectMax->setObjectName(u"SubjectMaxPerDay"_s);
    layout->addWidget(m_tabs);
    auto* print = new QPushButton(u"打印(&P)..."_s, this);
    print->setObjectName(u"LoadPrintBtn"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(print);
    layout->addLayout(buttons);
    connect(print, &QPushButton::clicked, this, [this] { PrintClick(); });
    connect(m_teacherMax, &QSpinBox::valueChanged, this, [this] { Rebuild(); });
    connect(m_subjectMax, &QSpinBox::valueChanged, this, [this] { Rebuild(); });
}

void TLoadForm::PrintClick() {
    // Any tab other than the first prints the class chart.
    const bool teachers = m_tabs->currentIndex() == 0;
    const LoadChart& chart = teachers ? *m_teacherChart : *m_classChart;
    const QString title = teachers ? u"教师每天课时（每天最多%1节）"_s.arg(m_teacherMax->value())
                                   : u"班级每天课时（同一课程每天最多%1节）"_s.arg(m_subjectMax->value());
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Portrait);
    forms::ExecPrintPreview(this, printer, u"打印预览"_s, QSize(900, 700),
                            [&](QPrinter* p) { PaintLoadPages(*p, title, chart); });
}

void TLoadForm::Refresh(const WorkingSet& ws) {
    // Only a pointer is kept, so the working set must outlive the form until Clear or the next
    // Refresh, because limit changes rebuild from it.
    m_ws = &ws;
    Rebuild();
}

void TLoadForm::Clear() {
    // Dropping the pointer means later limit changes only clear again, until the next Refresh.
    m_ws = nullptr;
    m_teacherChart->SetLines({}, {}, 1);
    m_classChart->SetLines({}, {}, 1);
}

void TLoadForm::Rebuild() {
    // A missing or closed working set empties both charts instead of being read.
    if (!m_ws || !m_ws->IsOpen()) return Clear();
    const WorkingSet& ws = *m_ws;
    // A full bar stands for one day's period count, so teaching every period of a day fills the
    // bar.
    const int perDay = std::max(1, ws.format.PeriodCount());
    m_teacherChart->SetLines(TeacherLines(ws, TeacherLoads(ws), m_teacherMax->value()), DayNames(ws), perDay);
    m_classChart->SetLines(ClassLines(ws, ClassLoads(ws), m_subjectMax->value()), DayNames(ws), perDay);
}

}  // namespace kelvora::workspace
