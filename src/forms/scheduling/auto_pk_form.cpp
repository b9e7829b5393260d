#include "forms/scheduling/auto_pk_form.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtConcurrent/QtConcurrentRun>

#include "forms/shell/main_form.h"
#include "forms/shell/messenger.h"
#include "services/scheduling/schedule_request.h"

namespace kelvora::autopk {

using namespace Qt::StringLiterals;

TAutoPKForm::TAutoPKForm(app::TMainForm& form, QWidget* parent)
    : TClassPickForm(form, u"自动排课"_s, u"排课范围"_s, u"排课进度"_s, parent) {
    setObjectName(u"TAutoPKForm"_s);
    m_stop->setVisible(true);
    m_stop->setEnabled(false);
    connect(m_ok, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(m_stop, &QPushButton::clicked, this, [this] { StopBtnClick(); });
    connect(&m_watcher, &QFutureWatcher<AutoScheduleResult>::finished, this, [this] { RunFinished(); });
    m_poll.setInterval(100);
    connect(&m_poll, &QTimer::timeout, this, [this] { ShowProgress(); });
}

TAutoPKForm::~TAutoPKForm() {
    // The window is never closed while a run goes on (reject refuses); this is the last guard.
    if (m_running) {
        m_cancel = true;
        m_watcher.waitForFinished();
    }
}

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
    options.classes = ClassRows(ws, names).value_or(std::vector<int>{});
    options.range = Range();
    options.settings = m_form.Settings();
    options.seed = m_seed;
    options.cancel = &m_cancel;
    options.progress = [this](const AutoProgress& p) {
        const std::lock_guard lock(m_mutex);
        m_latest = p;
        m_fresh = true;
    };
    m_classNames.clear();
    for (const ClassRow& c : ws.classes) m_classNames.push_back(QString::fromStdString(c.name));

    m_work = std::make_unique<WorkingSet>(ws);
    m_cancel = false;
    m_running = true;
    m_ok->setProperty("tag", 1);
    m_stop->setEnabled(true);
    m_progress->setValue(0);
    m_poll.start();
    WorkingSet* work = m_work.get();
    m_watcher.setFuture(QtConcurrent::run([work, options] { return RunAutoSchedule(*work, options); }));
}

void TAutoPKForm::StopBtnClick() {
    if (m_running) m_cancel = true;
}

void TAutoPKForm::reject() {
    if (m_running) {
        app::Messenger::Instance().Warning(this, u"正在排课，请等待！"_s);
        return;
    }
    TClassPickForm::reject();
}

void TAutoPKForm::ShowProgress() {
    AutoProgress p;
    {
        const std::lock_guard lock(m_mutex);
        if (!m_fresh) return;
        p = m_latest;
        m_fresh = false;
    }
    const QString name = p.klass >= 1 && p.klass <= static_cast<int>(m_classNames.size())
                             ? m_classNames[static_cast<std::size_t>(p.klass - 1)]
                             : QString();
    m_state->setText(SearchStateText(name, p.segment));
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
    m_result = m_watcher.result();
    m_stop->setEnabled(false);
    app::Messenger& messenger = app::Messenger::Instance();
    auto show = [&] {
        for (const AutoMessage& m : m_result.messages) {
            if (m.warning)
                messenger.Warning(this, QString::fromStdString(m.text));
            else
                messenger.Information(this, QString::fromStdString(m.text));
        }
    };
    m_running = false;
    if (m_result.stop == AutoStop::EmptyTable) {
        // Nothing was changed; the window stays open.
        m_work.reset();
        m_ok->setProperty("tag", 0);
        show();
        emit runFinished();
        return;
    }
    m_form.Ws() = std::move(*m_work);
    m_work.reset();
    m_form.SetSaveEnabled(true);
    if (m_result.stop == AutoStop::EmptyPlan) {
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
    m_detail->setText(u"搜索 %1 步，回溯 %2 次"_s.arg(m_result.steps).arg(m_result.backtracks));
    m_form.SetUndoEnabled(false);
    m_form.SetRedoEnabled(false);
    m_form.RefreshCurrentView();
    show();
    emit runFinished();
    accept();
}

}  // namespace kelvora::autopk
