/*
 * Builds the term box: a start-date editor, a week-count spin box bounded by the term service's
 * limits, and a multi-line editor for holidays and make-up days, all filled from the stored term
 * when one loads and from a proposal otherwise. Changing the date or the weeks rewrites the
 * summary at once. The save button parses the day lines first and only then writes the term and
 * its days, stopping at the first error. `AttachTermBox` puts a new box into an existing dialog's
 * layout.
 */
#include "forms/export/term_box.h"

#include <QDateEdit>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include "forms/shell/messenger.h"
#include "services/term/term.h"

namespace kelvora::exports {
using namespace Qt::StringLiterals;

TTermBox::TTermBox(QSqlDatabase db, int kbid, QWidget* parent)
    : QGroupBox(u"学期"_s, parent), m_db(std::move(db)), m_kbid(kbid) {
    setObjectName(u"TermBox"_s);
    m_start = new QDateEdit;
    m_start->setObjectName(u"XQKSRQ"_s);
    m_start->setDisplayFormat(u"yyyy-MM-dd"_s);
    m_start->setCalendarPopup(true);
    m_start->setMinimumDate(QDate(1970, 1, 1));
    m_weeks = new QSpinBox;
    m_weeks->setObjectName(u"XQZS"_s);
    m_weeks->setRange(term::kMinWeeks, term::kMaxWeeks);
    m_weeks->setSuffix(u" 周"_s);
    m_days = new QPlainTextEdit;
    m_days->setObjectName(u"TermDays"_s);
    m_days->setPlaceholderText(u"节假日：2025-10-01..2025-10-07\n调休：2025-09-28=1（上星期一的课）"_s);
    m_days->setToolTip(u"每行一项：节假日写日期或“开始..结束”，调休写“日期=星期”（1为星期一，7为星期日）"_s);
    m_days->setMaximumHeight(m_days->fontMetrics().lineSpacing() * 5);
    m_summary = new QLabel;
    m_summary->setObjectName(u"TermSummary"_s);
    m_summary->setWordWrap(true);
    m_save = new QPushButton(u"保存学期(&S)"_s);
    m_save->setObjectName(u"SaveTermBtn"_s);
    m_save->setAutoDefault(false);

    QString error;
    const auto stored = term::LoadTerm(m_db, m_kbid, &error);
    // Only a loaded term counts as stored; a failed load also leaves this false, so the summary
    // keeps its "not yet saved" prefix.
    m_stored = stored.has_value();
    if (stored) {
        m_start->setDate(stored->start);
        m_weeks->setValue(stored->weeks);
        m_days->setPlainText(term::TermDayLines(stored->days).join(u'\n'));
    } else {
        // A proposal: the coming Monday and a usual term of twenty weeks.
        const QDate today = QDate::currentDate();
        // `dayOfWeek` runs 1 (Monday) to 7 (Sunday), so (8 − d) % 7 is the number of days to the
        // next Monday: Wednesday gives 5, Sunday gives 1, and Monday gives 0, which keeps today.
        m_start->setDate(today.addDays((8 - today.dayOfWeek()) % 7));
        m_weeks->setValue(20);
    }

    auto* fields = new QFormLayout;
    fields->addRow(u"学期开始日期："_s, m_start);
    fields->addRow(u"周数："_s, m_weeks);
    fields->addRow(u"节假日与调休："_s, m_days);
    auto* row = new QHBoxLayout(this);
    row->addLayout(fields);
    row->addWidget(m_summary, 1);
    row->addWidget(m_save, 0, Qt::AlignBottom);

    // Only the date and the weeks feed the summary, so editing the day lines does not refresh it.
    connect(m_start, &QDateEdit::dateChanged, this, [this] { UpdateSummary(); });
    connect(m_weeks, &QSpinBox::valueChanged, this, [this] { UpdateSummary(); });
    connect(m_save, &QPushButton::clicked, this, [this] { SaveTermBtnClick(); });
    // The summary is written first so that a load error replaces it rather than being overwritten
    // by it.
    UpdateSummary();
    if (!error.isEmpty()) m_summary->setText(error);
}

void TTermBox::UpdateSummary() {
    const term::Term t{m_start->date(), m_weeks->value()};
    QString text = u"第1周（单周）从 %1 开始，学期最后一天为 %2。"_s.arg(term::DateText(t.FirstMonday()),
                                                                         term::DateText(t.LastDay()));
    if (!m_stored) text = u"尚未保存学期设置。"_s + text;
    m_summary->setText(text);
}

bool TTermBox::SaveTermBtnClick() {
    term::TermDays days;
    // The day lines are parsed before anything is written, so a bad line stores nothing; a
    // `SaveTermDays` error comes after `SaveTerm` has already run.
    QString error = term::ParseTermDayLines(m_days->toPlainText(), days);
    if (error.isEmpty()) error = term::SaveTerm(m_db, m_kbid, {m_start->date(), m_weeks->value()});
    if (error.isEmpty()) error = term::SaveTermDays(m_db, m_kbid, days);
    if (!error.isEmpty()) {
        app::Messenger::Instance().Warning(this, error);
        return false;
    }
    // Set only on success; this drops the "not yet saved" prefix from the summary.
    m_stored = true;
    UpdateSummary();
    app::Messenger::Instance().Information(this, u"学期设置已保存！"_s);
    return true;
}

TTermBox* AttachTermBox(QDialog& dialog, QSqlDatabase db, int kbid) {
    auto* box = new TTermBox(std::move(db), kbid, &dialog);
    // For a box layout the box goes in front of the last item: with two items it lands at index 1,
    // above the final button row; an empty layout gives index 0. A dialog with no layout only
    // becomes the box's parent.
    if (auto* layout = qobject_cast<QBoxLayout*>(dialog.layout()))
        layout->insertWidget(std::max(0, layout->count() - 1), box);
    else if (dialog.layout())
        dialog.layout()->addWidget(box);
    return box;
}

}  // namespace kelvora::exports
