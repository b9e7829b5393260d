/*
 * Clearing dialog built on the class-picking window. After a non-empty selection and a
 * confirmation, it clears the chosen classes' lessons in the chosen range through ClearSchedule
 * and drives the progress bar from that call's per-step callback. It then marks the project as
 * needing a save and refreshes the view.
 */
#include "forms/scheduling/del_pk_form.h"

#include <QProgressBar>
#include <QPushButton>

#include "forms/shell/main_form.h"
#include "forms/shell/messenger.h"
#include "engine/edits/clear_schedule.h"
#include "services/scheduling/schedule_request.h"

namespace kelvora::autopk {

using namespace Qt::StringLiterals;

TDelPKForm::TDelPKForm(app::TMainForm& form, QWidget* parent)
    : TClassPickForm(form, u"清除排课"_s, u"清除范围"_s, u"清除进度"_s, parent) {
    setObjectName(u"TDelPKForm"_s);
    connect(m_ok, &QPushButton::clicked, this, [this] { OKBtnClick(); });
}

void TDelPKForm::OKBtnClick() {
    app::Messenger& messenger = app::Messenger::Instance();
    const QStringList names = SelectedNames();
    if (names.isEmpty()) {
        messenger.Warning(this, u"请选择清除班级后再确定！"_s);
        return;
    }
    // The default answer is No, so pressing Enter does not clear anything by accident.
    if (messenger.Question(this, u"一定要清除排课吗？"_s, u"确认"_s, QMessageBox::Yes | QMessageBox::No,
                           QMessageBox::No) != QMessageBox::Yes)
        return;
    WorkingSet& ws = m_form.Ws();
    // When ClassRows gives no result, an empty class list is passed on instead of stopping here.
    const std::vector<int> classes = ClassRows(ws, names).value_or(std::vector<int>{});
    const ScheduleRange range = Range();
    // The bar's maximum is the step count, so the callback's counter maps straight onto it.
    m_progress->setRange(0, ClearStepCount(ws, classes, range));
    m_progress->setValue(0);
    int done = 0;
    ClearSchedule(ws, classes, range, [&] {
        // Repaint every few hundred steps only: the whole clearing takes milliseconds.
        if (++done % 256 == 0) m_progress->setValue(done);
    });
    // Fills the bar even when the count is not a multiple of 256; for example, with 1000 steps the
    // last repaint inside the loop is at 768.
    m_progress->setValue(m_progress->maximum());
    m_form.SetSaveEnabled(true);
    m_form.SetUndoEnabled(false);
    m_form.SetRedoEnabled(false);
    m_form.RefreshCurrentView();
    accept();
}

}  // namespace kelvora::autopk
