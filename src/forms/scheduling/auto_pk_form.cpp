/*
 * Runs the automatic schedule for the chosen classes on a worker thread over a copy of the main
 * window's WorkingSet, then applies or drops that copy. OKBtnClick builds the search options and
 * the improvement request, copies the WorkingSet into m_work and starts the worker. The worker's
 * callbacks store progress in m_latest or m_improving under m_mutex and set m_fresh, and a 100 ms
 * timer shows only fresh progress on the GUI thread. m_cancel, which the worker reads through
 * options.cancel, is how Stop, reject and the destructor ask it to end. RunFinished either applies
 * the copy and closes, or after an incomplete run sets m_choosing and waits for KeepBtnClick or
 * RestoreBtnClick.
 */
#include "forms/scheduling/auto_pk_form.h"

#include <QButtonGroup>
#include <QDebug>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "forms/shell/main_form.h"
#include "forms/shell/messenger.h"
#include "services/scheduling/schedule_request.h"
#include "store/database.h"

namespace kelvora::autopk {

using namespace Qt::StringLiterals;

// Stop is shown from the start but stays disabled until a run starts. The watcher's finished
// signal arrives on the GUI thread, so RunFinished may touch widgets.
TAutoPKForm::TAutoPKForm(app::TMainForm& form, QWidget* parent)
    : TClassPickForm(form, u"自动排课"_s, u"排课范围"_s, u"排课进度"_s, parent) {
    setObjectName(u"TAutoPKForm"_s);
    m_stop->setVisible(true);
    m_stop->setEnabled(false);
    connect(m_ok, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(m_stop, &QPushButton::clicked, this, [this] { StopBtnClick(); });
    connect(&m_watcher, &QFutureWatcher<RunOutput>::finished, this, [this] { RunFinished(); });
    // Progress is polled rather than pushed, so the worker never touches a widget; several
    // callbacks between two polls show only the last one.
    m_poll.setInterval(100);
    connect(&m_poll, &QTimer::timeout, this, [this] { ShowProgress(); });

    // What an incomplete run could not place, shown only then, above the buttons.
    m_unplacedLabel = new QLabel(u"以下课程未能排入课表（及原因）："_s, this);
    m_unplacedLabel->setObjectName(u"LabelUnplaced"_s);
    m_unplaced = new QListWidget(this);
    m_unplaced->setObjectName(u"UnplacedList"_s);
    m_unplaced->setWordWrap(true);
    m_unplaced->setMinimumHeight(100);
    // Why the run could not finish, when that is known (a proof): above the per-lesson list, in a
    // strip that scrolls when the words run long.
    m_cause = new QLabel(this);
    m_cause->setObjectName(u"CauseLabel"_s);
    m_cause->setWordWrap(true);
    m_cause->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_cause->setStyleSheet(u"color: #a00000;"_s);
    m_causeArea = new QScrollArea(this);
    m_causeArea->setObjectName(u"CauseArea"_s);
    m_causeArea->setWidget(m_cause);
    m_causeArea->setWidgetResizable(true);
    m_causeArea->setFrameShape(QFrame::NoFrame);
    m_causeArea->setMaximumHeight(96);
    m_unplaced->setTextElideMode(Qt::ElideNone);
    m_keep = new QPushButton(u"保留部分课表(&K)"_s, this);
    m_keep->setObjectName(u"KeepBtn"_s);
    m_keep->setToolTip(u"保留已排出的课程，未排的课程可以稍后手动安排"_s);
    m_restore = new QPushButton(u"恢复原课表(&R)"_s, this);
    m_restore->setObjectName(u"RestoreBtn"_s);
    m_restore->setToolTip(u"放弃本次自动排课的结果，课表恢复为排课前的样子"_s);
    connect(m_keep, &QPushButton::clicked, this, [this] { KeepBtnClick(); });
    connect(m_restore, &QPushButton::clicked, this, [this] { RestoreBtnClick(); });
    auto* choice = new QHBoxLayout;
    choice->addStretch();
    choice->addWidget(m_keep);
    choice->addWidget(m_restore);
    // Speed or quality first: whether the run improves a completed timetable afterwards.
    auto* modeBox = new QGroupBox(u"排课方式"_s, this);
    modeBox->setObjectName(u"ModeBox"_s);
    m_modeBox = modeBox;
    m_speedFirst = new QRadioButton(u"速度优先(&S)"_s, modeBox);
    m_speedFirst->setObjectName(u"SpeedRadio"_s);
    m_speedFirst->setToolTip(u"排出课表即结束"_s);
    m_qualityFirst = new QRadioButton(u"质量优先(&Q)"_s, modeBox);
    m_qualityFirst->setObjectName(u"QualityRadio"_s);
    m_qualityFirst->setToolTip(
        u"排出课表后再用几秒钟调整课程位置，减少教师空堂、课程堆积和主课排在下午，不违反任何排课规则"_s);
    auto* modes = new QButtonGroup(modeBox);
    modes->addButton(m_speedFirst);
    modes->addButton(m_qualityFirst);
    auto* modeLayout = new QHBoxLayout(modeBox);
    modeLayout->addWidget(m_speedFirst);
    modeLayout->addWidget(m_qualityFirst);
    modeLayout->addStretch();
    // The stored speed/quality choice is read here, so the window opens on the mode of the last
    // run. SetQualityFirst checks one button, and the QButtonGroup unchecks the other.
    SetQualityFirst(ReadImproveChoice(m_form.Db().Connection()));
    // Extra widgets are placed only when the base layout is a QVBoxLayout. Index 2 puts the mode
    // box under the range. `at` is taken after that insert, so the cause strip, the label, the
    // list (stretch 1) and the keep/restore row all land just before the last item.
    if (auto* box = qobject_cast<QVBoxLayout*>(layout())) {
        box->insertWidget(2, modeBox);    // under the range
        const int at = box->count() - 1;  // before the row of buttons
        box->insertWidget(at, m_causeArea);
        box->insertWidget(at + 1, m_unplacedLabel);
        box->insertWidget(at + 2, m_unplaced, 1);
        box->insertLayout(at + 3, choice);
    }
    // All result widgets start hidden. ShowUnplaced reveals them only after an incomplete run, and
    // the cause strip only when there is a cause to show.
    for (QWidget* w :
         {static_cast<QWidget*>(m_causeArea), static_cast<QWidget*>(m_unplacedLabel),
          static_cast<QWidget*>(m_unplaced), static_cast<QWidget*>(m_keep), static_cast<QWidget*>(m_restore)})
        w->setVisible(false);
}

TAutoPKForm::~TAutoPKForm() {
    // The window is never closed while a run goes on (reject refuses); this is the last guard.
    if (m_running) {
        m_cancel = true;
        m_watcher.waitForFinished();
    }
}

bool TAutoPKForm::QualityFirst() const { return m_qualityFirst->isChecked(); }

void TAutoPKForm::SetQualityFirst(bool on) { (on ? m_qualityFirst : m_speedFirst)->setChecked(true); }

// Refusals are checked in order: a run already going, then no class chosen, then the confirmation.
// Each one returns before any state changes.
void TAutoPKForm::OKBtnClick() {
    app::Messenger& messenger = app::Messenger::Instance();
    if (m_running) {
        messenger.Warning(this, u"正在排课，请等待！"_s);
        return;
    }
    const QStringList names = SelectedNames();
    if (names.isEmpty()) {
        messenger.Warning(this, u"请选择排课班级后再进行此操作！"_s);
        return;
    }
    if (messenger.Question(this, u"自动排课不会改变手动排课的位置，确定自动排课吗？"_s, u"确认"_s,
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;

    const WorkingSet& ws = m_form.Ws();
    AutoScheduleOptions options;
    // If ClassRows cannot resolve the names, the class list is empty rather than the start being
    // refused here.
    options.classes = ClassRows(ws, names).value_or(std::vector<int>{});
    options.range = Range();
    options.settings = m_form.Settings();
    options.seed = m_seed;
    options.cancel = &m_cancel;
    options.keepPartial = true;  // the user chooses afterwards whether to keep it
    // This runs on the worker thread. It only stores the latest report and flags it for the next
    // poll.
    options.progress = [this](const AutoProgress& p) {
        const std::lock_guard lock(m_mutex);
        m_latest = p;
        m_fresh = true;
    };
    m_classNames.clear();
    // Class names are copied on the GUI thread, so ShowProgress can map p.klass (a 1-based row) to
    // a name without reading a WorkingSet.
    for (const ClassRow& c : ws.classes) m_classNames.push_back(QString::fromStdString(c.name));

    ImproveRequest improve;
    improve.enabled = QualityFirst();
    improve.progress = [this](const ImproveProgress& p) {
        const std::lock_guard lock(m_mutex);
        m_improving = p;
        m_fresh = true;
    };
    // Kept with the scheduling settings; a failed write only loses the choice for next time.
    if (const QString error = WriteImproveChoice(m_form.Db().Connection(), improve.enabled); !error.isEmpty())
        qWarning().noquote() << "auto schedule: cannot store the speed/quality choice:" << error;
    {
        // Clears improvement progress left from the previous run. ShowProgress checks m_improving
        // first, so a stale value would show this run's search as improving.
        const std::lock_guard lock(m_mutex);
        m_improving.reset();
        m_fresh = false;
    }

    // The worker schedules a full copy, and the main WorkingSet is written only when a branch of
    // RunFinished moves the copy in. That is why dropping m_work is enough to restore.
    m_work = std::make_unique<WorkingSet>(ws);
    m_cancel = false;
    m_running = true;
    m_modeBox->setEnabled(false);
    m_ok->setProperty("tag", 1);
    m_stop->setEnabled(true);
    m_progress->setValue(0);
    m_poll.start();
    WorkingSet* work = m_work.get();
    // options and improve are captured by value, so the worker owns its callbacks and the cancel
    // pointer. The improvement runs right after the search, on the same copy, and is given the
    // search result.
    m_watcher.setFuture(QtConcurrent::run([work, options, improve] {
        RunOutput out;
        out.result = autopk::RunAuditedSchedule(*work, options);
        out.improved = autopk::ImproveAfterRun(*work, options, out.result, improve);
        return out;
    }));
}

// Only raises the flag. The worker decides when to stop, and the widgets change only in
// RunFinished.
void TAutoPKForm::StopBtnClick() {
    if (m_running) m_cancel = true;
}

// Escape and the close box end up here. A running search refuses to close, a pending choice is
// treated as restore, and otherwise the base class closes the window.
void TAutoPKForm::reject() {
    if (m_running) {
        app::Messenger::Instance().Warning(this, u"正在排课，请等待！"_s);
        return;
    }
    if (m_choosing) {
        RestoreBtnClick();  // closing keeps the timetable from before the run
        return;
    }
    TClassPickForm::reject();
}

void TAutoPKForm::KeepBtnClick() {
    // The m_choosing guard makes keep and restore one-shot: after the choice, a second click does
    // nothing.
    if (!m_choosing) return;
    m_choosing = false;
    ApplyResult();
    accept();
}

void TAutoPKForm::RestoreBtnClick() {
    if (!m_choosing) return;
    m_choosing = false;
    // Nothing is moved back, because the main WorkingSet was never written during the run.
    m_work.reset();
    m_form.RefreshCurrentView();
    accept();
}

// Precondition: m_work holds the worker's copy. It is moved into the main window and then reset.
// Save is enabled, and undo and redo are disabled for the replaced WorkingSet.
void TAutoPKForm::ApplyResult() {
    m_form.Ws() = std::move(*m_work);
    m_work.reset();
    m_form.SetSaveEnabled(true);
    m_form.SetUndoEnabled(false);
    m_form.SetRedoEnabled(false);
    m_form.RefreshCurrentView();
}

void TAutoPKForm::ShowUnplaced() {
    m_unplaced->clear();
    QStringList causes;
    // Causes come first, then obstacles with their prefix, one per line. The strip stays hidden
    // when both are empty.
    for (const std::string& c : m_result.causes) causes << QString::fromStdString(c);
    for (const std::string& o : m_result.obstacles) causes << u"无法排下："_s + QString::fromStdString(o);
    m_cause->setText(causes.join(u'\n'));
    m_causeArea->setVisible(!causes.isEmpty());
    for (const UnplacedLesson& u : m_result.unplaced)
        m_unplaced->addItem(QString::fromStdString(DescribeUnplaced(*m_work, u)));
    // Sums every segment from kSegEarly to kSegEvening. For example, 40 of 42 items plus 5 of 6
    // items gives "已排出 45/48 项".
    int placed = 0, items = 0;
    for (int seg = kSegEarly; seg <= kSegEvening; ++seg) {
        placed += m_result.placedItems[static_cast<std::size_t>(seg)];
        items += m_result.listSizes[static_cast<std::size_t>(seg)];
    }
    m_unplacedLabel->setText(u"已排出 %1/%2 项；以下课程未能排入课表（及原因）。保留部分课表，还是恢复排课前的课表？"_s
                                 .arg(placed)
                                 .arg(items));
    m_unplacedLabel->setWordWrap(true);
    for (QWidget* w : {static_cast<QWidget*>(m_unplacedLabel), static_cast<QWidget*>(m_unplaced),
                       static_cast<QWidget*>(m_keep), static_cast<QWidget*>(m_restore)})
        w->setVisible(true);
    m_ok->setEnabled(false);
    m_keep->setDefault(true);
    m_keep->setFocus();
    // The class lists are done with: they give up height to the list of what was not placed.
    for (QListWidget* classes : {m_bx, m_yx}) classes->setMinimumHeight(90);
    // Room for the list, but never taller than the screen: the list scrolls inside and the keep /
    // restore buttons stay in view (a 1366x768 screen included).
    const QRect room = screen() ? screen()->availableGeometry() : QRect(0, 0, 1366, 728);
    // Width is at least 820 but at most the screen width minus 40. Height grows by 180 but is
    // capped at the screen height minus 60, unless the minimum size hint is taller. For example, a
    // 600x500 window on a 1366x728 work area becomes 820x668.
    resize(std::min(std::max(width(), 820), room.width() - 40),
           std::min(height() + 180, std::max(room.height() - 60, minimumSizeHint().height())));
}

// Returns at once when nothing arrived since the last poll. The values are copied under the lock
// and drawn after it is released, so widget work never holds up the worker.
void TAutoPKForm::ShowProgress() {
    AutoProgress p;
    std::optional<ImproveProgress> improving;
    {
        const std::lock_guard lock(m_mutex);
        if (!m_fresh) return;
        p = m_latest;
        improving = m_improving;
        m_fresh = false;
    }
    // Once the improvement phase has reported, its progress is shown instead of search progress
    // for the rest of the run.
    if (improving) {
        m_state->setText(u"正在优化课表"_s);
        m_progress->setRange(0, 0);  // no end known: the phase stops at a local optimum or its budget
        m_detail->setText(u"课表质量总分（越低越好）：%1 → %2，第 %3 轮，已调整 %4 次"_s.arg(improving->start)
                              .arg(improving->total)
                              .arg(improving->pass)
                              .arg(improving->kept));
        return;
    }
    // p.klass is a 1-based class row. A value of 0 or one past the list gives an empty name.
    const QString name = p.klass >= 1 && p.klass <= static_cast<int>(m_classNames.size())
                             ? m_classNames[static_cast<std::size_t>(p.klass - 1)]
                             : QString();
    m_state->setText(SearchStateText(name, p.segment));
    // max(1, …) avoids a 0..0 range, which QProgressBar shows as busy, when a segment's list is
    // empty.
    m_progress->setRange(0, std::max(1, p.items));
    m_progress->setValue(p.depth);
    m_detail->setText(u"已排 %1/%2 项（最深 %3），搜索 %4 步，回溯 %5 次"_s.arg(p.depth)
                          .arg(p.items)
                          .arg(p.deepest)
                          .arg(p.steps)
                          .arg(p.backtracks));
}

void TAutoPKForm::RunFinished() {
    m_poll.stop();
    {
        // The result is moved out of a copy taken from the watcher, and the copy ends with the
        // block.
        RunOutput out = m_watcher.result();
        m_result = std::move(out.result);
        m_improved = std::move(out.improved);
    }
    // The summary is appended to the last non-warning message, searched from the end. If every
    // message is a warning, the summary appears only in the detail line.
    if (m_improved.ran) {
        // The closing message carries the totals: the window itself closes after a complete run.
        QString line = ImproveSummaryText(m_improved);
        if (m_improved.reverted) line += u"（优化结果未通过规则审核，已保留优化前的课表）"_s;
        for (auto it = m_result.messages.rbegin(); it != m_result.messages.rend(); ++it)
            if (!it->warning) {
                it->text += "\n" + line.toStdString();
                break;
            }
    }
    m_stop->setEnabled(false);
    m_modeBox->setEnabled(true);
    app::Messenger& messenger = app::Messenger::Instance();
    auto show = [&] {
        for (const AutoMessage& m : m_result.messages) {
            if (m.warning)
                messenger.Warning(this, QString::fromStdString(m.text));
            else
                messenger.Information(this, QString::fromStdString(m.text));
        }
    };
    // Cleared before any branch, so from here OK and closing are allowed again.
    m_running = false;
    if (m_result.stop == AutoStop::EmptyTable) {
        // Nothing was changed; the window stays open.
        m_work.reset();
        m_ok->setProperty("tag", 0);
        show();
        emit runFinished();
        return;
    }
    // The copy is applied even though nothing was scheduled, because it already holds the cleared
    // lessons. Unlike ApplyResult, undo and redo are left as they were and the window stays open.
    if (m_result.stop == AutoStop::EmptyPlan) {
        m_form.Ws() = std::move(*m_work);
        m_work.reset();
        m_form.SetSaveEnabled(true);
        // The automatic lessons of the chosen classes were cleared before the empty plan was seen.
        m_ok->setProperty("tag", 0);
        m_form.RefreshCurrentView();
        show();
        emit runFinished();
        return;
    }
    m_progress->setRange(0, 100);
    m_progress->setValue(100);
    m_state->setText(QString::fromStdString(m_result.finalState));
    m_detail->setText(m_improved.ran
                          ? ImproveSummaryText(m_improved)
                          : u"搜索 %1 步，回溯 %2 次"_s.arg(m_result.steps).arg(m_result.backtracks));
    bool kept = false;  // an incomplete part of the day holds lessons of this run
    // kept becomes true when any segment ended Partial or Stopped and still placed at least one
    // item.
    for (int seg = kSegEarly; seg <= kSegEvening; ++seg) {
        const auto i = static_cast<std::size_t>(seg);
        kept = kept || ((m_result.segments[i] == SegmentOutcome::Partial ||
                         m_result.segments[i] == SegmentOutcome::Stopped) &&
                        m_result.placedItems[i] > 0);
    }
    // An unsuccessful run waits for a choice if it kept items in an unfinished segment, left
    // lessons unplaced, or found obstacles. An unsuccessful run with none of these falls through
    // and is applied like a successful one.
    if (!m_result.success && (kept || !m_result.unplaced.empty() || !m_result.obstacles.empty())) {
        show();
        ShowUnplaced();
        m_choosing = true;
        emit runFinished();
        return;
    }
    // A complete run is applied first and its messages shown second, so they appear over the
    // redrawn view before the window closes.
    ApplyResult();
    show();
    emit runFinished();
    accept();
}

}  // namespace kelvora::autopk
