#pragma once
// TAutoPKForm "自动排课": chooses classes and a range and runs the automatic schedule.
//
// The search runs on a worker thread over a copy of the WorkingSet; the window stays responsive
// (progress: the class and segment being placed, items placed of the segment's list, search steps
// and backtracks), a second OK says "正在排课，请等待！" and "停止" ends the run, which then leaves
// the segment being searched as a failed one. When the run ends the copy replaces the main
// window's WorkingSet, the messages are shown, save is enabled, undo and restore are disabled,
// the view is redrawn and the window closes.
//
// A run that cannot complete a part of the day keeps the most complete timetable it found: the
// window then stays open and lists, in `UnplacedList`, what could not be placed and why (and
// what was found impossible before the search); `KeepBtn` applies the partial timetable,
// `RestoreBtn` (and closing the window) keeps the timetable as it was before the run. A proven
// cause ("晚自习无法排下：…") shows above the list, in `CauseLabel`.
//
// "速度优先" / "质量优先" (`SpeedRadio` / `QualityRadio`, kept as a SYSPKSet row with the other
// scheduling settings) choose whether the completed parts of the day are improved after the run
// (services/scheduling/improve_run.h); the stop button ends the improvement too, keeping what it
// reached. The quality total before and after the improvement is shown under the progress bar and
// in the closing message.

#include <QFutureWatcher>
#include <QScrollArea>
#include <QTimer>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/search/auto_schedule.h"
#include "forms/scheduling/class_pick_form.h"
#include "services/scheduling/improve_run.h"

namespace kelvora::autopk {

class TAutoPKForm : public TClassPickForm {
    Q_OBJECT

public:
    explicit TAutoPKForm(app::TMainForm& form, QWidget* parent = nullptr);
    ~TAutoPKForm() override;

    void OKBtnClick();
    // Asks a running search to stop.
    void StopBtnClick();
    // After an incomplete run: apply the partial timetable, or keep the one from before the run.
    void KeepBtnClick();
    void RestoreBtnClick();
    bool Choosing() const { return m_choosing; }
    bool Running() const { return m_running; }
    // Seed of the next run (tests); the clock when not set.
    void SetSeed(std::optional<std::uint64_t> seed) { m_seed = seed; }
    // The result of the last finished run.
    const AutoScheduleResult& LastResult() const { return m_result; }
    // What the improvement did in the last finished run (ran false when it was off or not due).
    const ImproveOutcome& LastImprovement() const { return m_improved; }
    // "质量优先": improve after the run.
    bool QualityFirst() const;
    void SetQualityFirst(bool on);

signals:
    // The worker finished and its result was applied (also after a refused start at step 4 or 8).
    void runFinished();

public slots:
    void reject() override;

private:
    void ShowProgress();
    void RunFinished();
    void ApplyResult();
    void ShowUnplaced();

    std::optional<std::uint64_t> m_seed;
    bool m_running = false;
    std::atomic<bool> m_cancel{false};
    std::unique_ptr<WorkingSet> m_work;  // the copy the worker schedules
    std::vector<QString> m_classNames;   // by class row number (index row - 1)
    struct RunOutput {
        AutoScheduleResult result;
        ImproveOutcome improved;
    };
    QFutureWatcher<RunOutput> m_watcher;
    QTimer m_poll;
    std::mutex m_mutex;
    AutoProgress m_latest;  // guarded by m_mutex
    bool m_fresh = false;   // guarded by m_mutex
    std::optional<ImproveProgress> m_improving;  // guarded by m_mutex; set while improving
    AutoScheduleResult m_result;
    ImproveOutcome m_improved;
    QWidget* m_modeBox = nullptr;  // the choice holds still while a run goes on
    QRadioButton* m_speedFirst = nullptr;
    QRadioButton* m_qualityFirst = nullptr;
    bool m_choosing = false;  // an incomplete run waits for keep or restore
    QListWidget* m_unplaced = nullptr;
    QLabel* m_cause = nullptr;  // the proven cause, above the list
    QScrollArea* m_causeArea = nullptr;
    QLabel* m_unplacedLabel = nullptr;
    QPushButton* m_keep = nullptr;
    QPushButton* m_restore = nullptr;
};

}  // namespace kelvora::autopk
