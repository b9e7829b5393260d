/*
 * The main absence dialog. A left grid lists the stored absences, a right grid lists the lessons
 * the chosen absence falls on, and a tree offers ways to arrange the chosen lesson. Selection
 * drives the chain FillAbsences → FillLessons → FillOptions, and each step rebuilds its view from
 * the AbsenceService the dialog owns. Every write goes through that service and is followed by a
 * rebuild and the main window's refresh callback. m_rows and m_optionChoices hold the data behind
 * each lesson row and option item by position, so each must be rebuilt together with its view.
 */
#include "forms/absence/absence_form.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "forms/absence/absence_edit_form.h"
#include "forms/absence/cover_count_form.h"
#include "forms/absence/slip_form.h"
#include "forms/export/term_box.h"
#include "forms/shell/main_form.h"
#include "forms/shell/messenger.h"
#include "forms/workspace/week_choice.h"
#include "services/absence/absence_service.h"
#include "services/print/change_slip_pages.h"
#include "services/views/name_order.h"

using namespace Qt::StringLiterals;

namespace kelvora::absenceui {

namespace {

using absence::ChangeKind;

// Date without weekday, used in the grids, the term label and the delete question.
QString DateText(const QDate& d) { return d.toString(u"yyyy-MM-dd"_s); }

// The grid is read-only with single whole-row selection. The Fill methods rebuild its rows instead
// of editing them in place.
QTableWidget* MakeGrid(QWidget* parent, const QString& name, const QStringList& heads) {
    auto* grid = new QTableWidget(0, static_cast<int>(heads.size()), parent);
    grid->setObjectName(name);
    grid->setHorizontalHeaderLabels(heads);
    grid->verticalHeader()->hide();
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setWordWrap(false);
    return grid;
}

QTableWidgetItem* Item(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    // Leaving out ItemIsEditable lets the cell be selected but never edited.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

QPushButton* Button(QWidget* parent, const QString& name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // With autoDefault off, focusing a button does not make it the dialog's default, so Enter does
    // not press whichever button last had focus.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

TAbsenceForm::TAbsenceForm(QSqlDatabase db, const WorkingSet& ws, const QString& projectName,
                           std::function<void()> refresh, QWidget* parent)
    : QDialog(parent),
      m_db(db),
      m_ws(ws),
      m_project(projectName),
      m_refresh(std::move(refresh)),
      m_service(std::make_unique<absence::AbsenceService>(db, ws)) {
    setObjectName(u"TAbsenceForm"_s);
    setWindowTitle(u"缺勤代课"_s);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(1180, 700);

    auto* layout = new QVBoxLayout(this);
    auto* termRow = new QHBoxLayout;
    m_term = new QLabel(this);
    m_term->setObjectName(u"TermLabel"_s);
    termRow->addWidget(m_term, 1);
    auto* termBtn = Button(this, u"TermBtn"_s, u"设置学期(&E)..."_s);
    termRow->addWidget(termBtn);
    layout->addLayout(termRow);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    // Absences.
    auto* absBox = new QGroupBox(u"缺勤记录"_s, splitter);
    auto* absLayout = new QVBoxLayout(absBox);
    m_absences = MakeGrid(absBox, u"AbsenceGrid"_s, {u"教师"_s, u"日期"_s, u"节次"_s, u"事由"_s});
    absLayout->addWidget(m_absences, 1);
    auto* absButtons = new QHBoxLayout;
    auto* add = Button(absBox, u"AddBtn"_s, u"添加(&A)..."_s);
    m_delete = Button(absBox, u"DeleteBtn"_s, u"删除(&D)"_s);
    absButtons->addWidget(add);
    absButtons->addWidget(m_delete);
    absButtons->addStretch(1);
    absLayout->addLayout(absButtons);

    // Lessons and options.
    auto* right = new QWidget(splitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* lessonBox = new QGroupBox(u"需要安排的课"_s, right);
    auto* lessonLayout = new QVBoxLayout(lessonBox);
    m_lessons = MakeGrid(lessonBox, u"LessonGrid"_s,
                         {u"日期"_s, u"星期"_s, u"节次"_s, u"班级"_s, u"课程"_s, u"安排"_s});
    lessonLayout->addWidget(m_lessons);
    rightLayout->addWidget(lessonBox, 3);

    auto* optionBox = new QGroupBox(u"可选安排（代课教师按同学科、同年级、本周课少排序）"_s, right);
    auto* optionLayout = new QVBoxLayout(optionBox);
    m_options = new QTreeWidget(optionBox);
    m_options->setObjectName(u"OptionList"_s);
    m_options->setColumnCount(3);
    m_options->setHeaderLabels({u"方式"_s, u"安排"_s, u"说明"_s});
    m_options->setRootIsDecorated(false);
    m_options->setAllColumnsShowFocus(true);
    m_options->header()->setStretchLastSection(true);
    m_options->setColumnWidth(0, 70);
    m_options->setColumnWidth(1, 220);
    optionLayout->addWidget(m_options, 1);
    auto* optionButtons = new QHBoxLayout;
    m_use = Button(optionBox, u"UseBtn"_s, u"采用(&U)"_s);
    optionButtons->addWidget(m_use);
    optionButtons->addSpacing(16);
    auto* otherLabel = new QLabel(u"其他教师代课(&O)："_s, optionBox);
    optionButtons->addWidget(otherLabel);
    m_other = new QComboBox(optionBox);
    otherLabel->setBuddy(m_other);
    m_other->setObjectName(u"OtherTeacher"_s);
    m_other->setMinimumWidth(140);
    for (int t : app::TeacherRowsByName(ws)) m_other->addItem(QString::fromStdString(ws.Teacher(t).name), t);
    optionButtons->addWidget(m_other);
    m_assign = Button(optionBox, u"AssignBtn"_s, u"指定(&T)"_s);
    optionButtons->addWidget(m_assign);
    optionButtons->addStretch(1);
    m_undo = Button(optionBox, u"UndoBtn"_s, u"撤销安排(&R)"_s);
    optionButtons->addWidget(m_undo);
    optionLayout->addLayout(optionButtons);
    rightLayout->addWidget(optionBox, 2);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    splitter->setSizes({440, 720});
    layout->addWidget(splitter, 1);

    auto* buttons = new QHBoxLayout;
    auto* slip = Button(this, u"SlipBtn"_s, u"代课单/调课通知(&S)..."_s);
    auto* count = Button(this, u"CountBtn"_s, u"代课统计(&M)..."_s);
    m_week = Button(this, u"WeekBtn"_s, u"查看该周课表(&W)"_s);
    // Stays hidden until SetMainForm provides a window to show the week in.
    m_week->hide();
    auto* close = Button(this, u"CloseBtn"_s, u"关闭(&C)"_s);
    buttons->addWidget(slip);
    buttons->addWidget(count);
    buttons->addWidget(m_week);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(add, &QPushButton::clicked, this, &TAbsenceForm::AddBtnClick);
    connect(m_delete, &QPushButton::clicked, this, &TAbsenceForm::DeleteBtnClick);
    connect(m_use, &QPushButton::clicked, this, &TAbsenceForm::UseBtnClick);
    connect(m_assign, &QPushButton::clicked, this, &TAbsenceForm::AssignBtnClick);
    connect(m_undo, &QPushButton::clicked, this, &TAbsenceForm::UndoBtnClick);
    connect(slip, &QPushButton::clicked, this, &TAbsenceForm::SlipBtnClick);
    connect(count, &QPushButton::clicked, this, &TAbsenceForm::CountBtnClick);
    connect(m_week, &QPushButton::clicked, this, &TAbsenceForm::WeekBtnClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Selecting an absence rebuilds the lessons, and selecting a lesson rebuilds the options. The
    // Fill methods block these signals while they refill the grids.
    connect(m_absences, &QTableWidget::itemSelectionChanged, this, [this] { FillLessons(); });
    connect(m_lessons, &QTableWidget::itemSelectionChanged, this, [this] { FillOptions(); });
    // A double-click takes the same path as "采用", including its refusal of the placeholder item.
    connect(m_options, &QTreeWidget::itemDoubleClicked, this, [this] { UseBtnClick(); });
    // FillOptions disables "采用". Its selection of the first option then re-enables the button
    // through this signal.
    connect(m_options, &QTreeWidget::itemSelectionChanged, this,
            [this] { m_use->setEnabled(!m_options->selectedItems().isEmpty()); });
    connect(termBtn, &QPushButton::clicked, this, [this] {
        QDialog dialog(this);
        dialog.setWindowTitle(u"设置学期"_s);
        auto* l = new QVBoxLayout(&dialog);
        auto* box = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
        box->button(QDialogButtonBox::Close)->setText(u"关闭(&C)"_s);
        l->addWidget(box);
        connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        // After the term dialog closes, the service reloads so a changed term takes effect. The
        // main window's week choice reloads its term, and the absence list is rebuilt with its
        // first row chosen.
        exports::AttachTermBox(dialog, m_db, m_ws.kbid);
        dialog.exec();
        m_service->Reload();
        if (m_main)
            if (auto* week = workspace::WeekChoice::Of(*m_main)) week->ReloadTerm();
        FillAbsences(0);
    });

    // The first fill also sets the term label and cascades into the lessons and the options.
    FillAbsences(0);
}

TAbsenceForm::~TAbsenceForm() = default;

void TAbsenceForm::SetMainForm(app::TMainForm* form) {
    m_main = form;
    // The week button is useful only with a main window, so its visibility follows whether one was
    // given.
    m_week->setVisible(form != nullptr);
}

// keepId names the absence to select again after the rebuild. If it is 0 or no longer listed, the
// first row is chosen, and with an empty list nothing is chosen.
void TAbsenceForm::FillAbsences(int keepId) {
    const auto& term = m_service->Term();
    if (term)
        m_term->setText(
            u"学期：%1 起，共 %2 周（至 %3）。选择一条缺勤记录，再为每节课选择代课、调课、停课或自习。"_s
                .arg(DateText(term->start))
                .arg(term->weeks)
                .arg(DateText(term->LastDay())));
    else
        m_term->setText(u"<b>本课表还没有设置学期。</b>请先点“设置学期”，填写学期开始日期和周数。"_s);
    // Rich text is used only for the no-term message, which has bold markup. The term label with
    // dates stays plain text.
    m_term->setTextFormat(term ? Qt::PlainText : Qt::RichText);
    // The warning appears on every rebuild while the service reports a load error, including the
    // rebuilds after writes.
    if (!m_service->LoadError().isEmpty()) app::Messenger::Instance().Warning(this, m_service->LoadError());

    // The blocker keeps the row changes below from firing FillLessons repeatedly. FillLessons is
    // called once at the end instead.
    const QSignalBlocker block(m_absences);
    m_absences->setRowCount(0);
    int keepRow = -1;
    const auto& list = m_service->Absences();
    m_absences->setRowCount(static_cast<int>(list.size()));
    for (int r = 0; r < static_cast<int>(list.size()); ++r) {
        const absence::Absence& a = list[static_cast<std::size_t>(r)];
        QStringList periods;
        for (int p : a.periods) periods << print::PeriodLabel(m_ws.format, p);
        // A one-day absence shows one date; a longer one shows "from 至 to".
        const QString dates =
            a.from == a.to ? DateText(a.from) : DateText(a.from) + u" 至 "_s + DateText(a.to);
        m_absences->setItem(r, 0, Item(m_service->TeacherName(a.teacher)));
        m_absences->setItem(r, 1, Item(dates));
        // An absence without periods is a whole-day absence.
        m_absences->setItem(r, 2, Item(periods.isEmpty() ? u"全天"_s : periods.join(u"、"_s)));
        m_absences->setItem(r, 3, Item(a.reason));
        // The absence id is kept on the first cell, because ChosenAbsence finds the record by id
        // rather than by row.
        m_absences->item(r, 0)->setData(Qt::UserRole, a.id);
        if (a.id == keepId) keepRow = r;
    }
    m_absences->resizeColumnsToContents();
    // When no absence matched keepId, the first row is chosen, so the lesson grid is not left
    // empty while absences exist.
    if (keepRow < 0 && !list.empty()) keepRow = 0;
    if (keepRow >= 0) m_absences->selectRow(keepRow);
    m_delete->setEnabled(keepRow >= 0);
    FillLessons();
}

// Returns null when no row is selected or its id is no longer in the service's list. Otherwise it
// returns a pointer into the service's own list.
const absence::Absence* TAbsenceForm::ChosenAbsence() const {
    const int row = m_absences->currentRow();
    if (row < 0 || m_absences->selectedItems().isEmpty()) return nullptr;
    const int id = m_absences->item(row, 0)->data(Qt::UserRole).toInt();
    for (const absence::Absence& a : m_service->Absences())
        if (a.id == id) return &a;
    return nullptr;
}

// The grid rows and m_rows are filled in the same order in FillLessons, so the row number indexes
// m_rows directly.
const TAbsenceForm::LessonRow* TAbsenceForm::ChosenLesson() const {
    const int row = m_lessons->currentRow();
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || m_lessons->selectedItems().isEmpty())
        return nullptr;
    return &m_rows[static_cast<std::size_t>(row)];
}

// Builds the text for the "安排" column and the arranged-option item. ChangeKind::None yields an
// empty string.
QString TAbsenceForm::ChangeText(const absence::DatedChange& c) const {
    switch (c.kind) {
        case ChangeKind::Cover:
            return u"代课：%1"_s.arg(m_service->TeacherName(c.substitute));
        case ChangeKind::Swap:
            return u"调课：与 %1 %2 %3（%4）对调"_s.arg(absence::AbsenceService::WeekdayName(c.otherDate),
                                                        print::PeriodLabel(m_ws.format, c.otherPeriod),
                                                        m_service->SubjectName(c.otherSubject),
                                                        m_service->TeacherName(c.otherTeacher));
        case ChangeKind::Cancel:
            return u"停课"_s;
        case ChangeKind::SelfStudy:
            // A positive substitute means a teacher supervises the self-study.
            return c.substitute > 0 ? u"自习（%1看班）"_s.arg(m_service->TeacherName(c.substitute))
                                    : u"自习"_s;
        case ChangeKind::None:
            break;
    }
    return {};
}

void TAbsenceForm::FillLessons() {
    // The selected row is kept by position, not by identity. For example, with row 4 chosen and
    // only 3 rows after the rebuild, row 2 is chosen.
    const int keep = m_lessons->currentRow();
    const QSignalBlocker block(m_lessons);
    m_lessons->setRowCount(0);
    m_rows.clear();
    const absence::Absence* a = ChosenAbsence();
    m_delete->setEnabled(a != nullptr);
    if (a && m_service->Term()) {
        // Lessons the service lists for the absent teacher in the date range are kept only where
        // the absence covers that date and period. They start with no changes.
        for (const absence::DatedLesson& l : m_service->LessonsToCover(a->from, a->to, a->teacher))
            if (a->Covers(l.date, l.period)) m_rows.push_back({l, {}});
        // Arranged lessons: the changes of a combined-class lesson (one per class) make one row.
        std::map<std::tuple<QDate, int, int>, std::size_t> rowOf;
        for (const absence::DatedChange& c : m_service->ChangesIn(a->from, a->to)) {
            // Only the absent teacher's changes inside the absence's days and periods are shown.
            if (c.teacher != a->teacher || !a->Covers(c.date, c.period)) continue;
            const auto key = std::make_tuple(c.date, c.period, c.subject);
            if (const auto it = rowOf.find(key); it != rowOf.end()) {
                LessonRow& row = m_rows[it->second];
                row.lesson.classes.push_back(c.klass);
                row.changes.push_back(c);
                continue;
            }
            absence::DatedLesson l;
            l.date = c.date;
            l.day = m_service->DayOfDate(c.date);
            l.period = c.period;
            l.classes = {c.klass};
            l.subject = c.subject;
            l.teacher = c.teacher;
            rowOf[key] = m_rows.size();
            m_rows.push_back({l, {c}});
        }
        // Sorting by date, then period. Stability keeps rows with equal keys in the order they
        // were added, so listed lessons come before arranged ones at the same time.
        std::stable_sort(m_rows.begin(), m_rows.end(), [](const LessonRow& x, const LessonRow& y) {
            return std::tie(x.lesson.date, x.lesson.period) < std::tie(y.lesson.date, y.lesson.period);
        });
    }
    m_lessons->setRowCount(static_cast<int>(m_rows.size()));
    for (int r = 0; r < static_cast<int>(m_rows.size()); ++r) {
        const LessonRow& row = m_rows[static_cast<std::size_t>(r)];
        QStringList classes;
        for (int c : row.lesson.classes) classes << m_service->ClassName(c);
        m_lessons->setItem(r, 0, Item(DateText(row.lesson.date)));
        m_lessons->setItem(r, 1, Item(absence::AbsenceService::WeekdayName(row.lesson.date)));
        m_lessons->setItem(r, 2, Item(print::PeriodLabel(m_ws.format, row.lesson.period)));
        m_lessons->setItem(r, 3, Item(classes.join(u"、"_s)));
        m_lessons->setItem(r, 4, Item(m_service->SubjectName(row.lesson.subject)));
        // The first change stands for the whole row. Red marks an unarranged lesson and green an
        // arranged one.
        auto* state = Item(row.changes.empty() ? u"未安排"_s : ChangeText(row.changes.front()));
        state->setForeground(row.changes.empty() ? QColor(180, 0, 0) : QColor(0, 110, 0));
        m_lessons->setItem(r, 5, state);
    }
    m_lessons->resizeColumnsToContents();
    // std::clamp keeps the old position inside the new row count. It only runs when rows exist,
    // because clamp needs a high bound of 0 or more.
    if (!m_rows.empty()) m_lessons->selectRow(std::clamp(keep, 0, static_cast<int>(m_rows.size()) - 1));
    FillOptions();
}

void TAbsenceForm::FillOptions() {
    // The proposal and choices are reset before anything else, so an early return leaves no stale
    // choice behind "采用".
    m_options->clear();
    m_optionChoices.clear();
    m_proposal = {};
    const LessonRow* row = ChosenLesson();
    // "open" means a lesson is chosen and not yet arranged. Only then can a teacher be assigned or
    // an option used.
    const bool open = row && row->changes.empty();
    m_undo->setEnabled(row && !row->changes.empty());
    m_assign->setEnabled(open);
    m_other->setEnabled(open);
    m_use->setEnabled(false);
    // The week button needs only a date, which a chosen lesson or a chosen absence provides.
    m_week->setEnabled(row != nullptr || ChosenAbsence() != nullptr);
    if (!row) return;
    // An arranged lesson gets one disabled item and no choices. m_optionChoices stays empty, so
    // UseBtnClick refuses it.
    if (!open) {
        auto* item = new QTreeWidgetItem(m_options, {u"已安排"_s, ChangeText(row->changes.front()),
                                                     u"要改为其他安排，请先“撤销安排”。"_s});
        item->setFlags(Qt::ItemIsEnabled);
        return;
    }
    m_proposal = m_service->Propose(row->lesson);
    // Each option item and its choice are appended together, so tree index i matches
    // m_optionChoices[i]. In a choice, the second value carries the substitute, and the third and
    // fourth carry a swap's date and period.
    auto add = [this](const QString& kind, const QString& what, const QString& why, absence::Choice choice) {
        new QTreeWidgetItem(m_options, {kind, what, why});
        m_optionChoices.push_back(choice);
    };
    for (const absence::Substitute& s : m_proposal.substitutes)
        add(u"代课"_s, m_service->TeacherName(s.teacher), s.why, {ChangeKind::Cover, s.teacher, {}, 0, {}});
    for (const absence::SwapOption& s : m_proposal.swaps)
        add(u"调课"_s,
            u"%1 %2 %3 %4（%5）"_s.arg(DateText(s.date), absence::AbsenceService::WeekdayName(s.date),
                                       print::PeriodLabel(m_ws.format, s.period),
                                       m_service->SubjectName(s.subject), m_service->TeacherName(s.teacher)),
            s.why, {ChangeKind::Swap, 0, s.date, s.period, {}});
    // When there is no substitute and no swap, a disabled placeholder takes a None choice, so the
    // indices of the items after it still line up.
    if (m_proposal.substitutes.empty() && m_proposal.swaps.empty()) {
        auto* none =
            new QTreeWidgetItem(m_options, {u"（无）"_s, u"没有空闲的代课教师，也没有可调换的课"_s, {}});
        none->setFlags(Qt::NoItemFlags);
        m_optionChoices.push_back({ChangeKind::None, 0, {}, 0, {}});
    }
    // Cancelling and self-study are always offered. Self-study from this list has no supervising
    // teacher.
    add(u"停课"_s, {}, u"这节课不上"_s, {ChangeKind::Cancel, 0, {}, 0, {}});
    add(u"自习"_s, {}, u"学生自习，无人看班"_s, {ChangeKind::SelfStudy, 0, {}, 0, {}});
    // Every column except the stretched last one is sized to its contents.
    for (int c = 0; c < m_options->columnCount() - 1; ++c) m_options->resizeColumnToContents(c);
    // The first option is preselected unless it is the placeholder. In that case the user has to
    // pick "停课" or "自习".
    if (m_options->topLevelItemCount() > 0 && m_optionChoices.front().kind != ChangeKind::None)
        m_options->setCurrentItem(m_options->topLevelItem(0));
}

// Shared by UseBtnClick and AssignBtnClick. It refuses when no unarranged lesson is chosen. After
// a successful write it rebuilds through AfterWrite, and on failure it shows the service's error
// and rebuilds the lessons.
bool TAbsenceForm::Store(const absence::Choice& choice) {
    const LessonRow* row = ChosenLesson();
    if (!row || !row->changes.empty()) {
        app::Messenger::Instance().Information(this, u"请先在“需要安排的课”中选择一节未安排的课！"_s);
        return false;
    }
    const absence::DatedLesson lesson = row->lesson;
    // The choice was proposed on what was stored then; another window or program may have stored
    // changes since. The service checks it again on the stored state.
    m_service->Reload();
    const absence::WriteResult result = m_service->Apply(lesson, choice);
    if (!result.Ok()) {
        app::Messenger::Instance().Warning(this, u"不能这样安排：%1"_s.arg(result.error));
        // Rebuilding after a refusal shows the lessons as the reloaded store has them.
        FillLessons();
        return false;
    }
    AfterWrite();
    return true;
}

bool TAbsenceForm::UseBtnClick() {
    const QList<QTreeWidgetItem*> chosen = m_options->selectedItems();
    // The item's top-level index is also its index in m_optionChoices.
    const int at = chosen.isEmpty() ? -1 : m_options->indexOfTopLevelItem(chosen.front());
    if (at < 0 || at >= static_cast<int>(m_optionChoices.size()) ||
        m_optionChoices[static_cast<std::size_t>(at)].kind == ChangeKind::None) {
        app::Messenger::Instance().Information(this, u"请先在“可选安排”中选择一种安排！"_s);
        return false;
    }
    return Store(m_optionChoices[static_cast<std::size_t>(at)]);
}

bool TAbsenceForm::AssignBtnClick() {
    // Item data holds the teacher row. An empty combo gives an invalid value, which toInt turns
    // into 0, and that is caught below.
    const int teacher = m_other->currentData().toInt();
    if (teacher <= 0) {
        app::Messenger::Instance().Information(this, u"请先选择代课的教师！"_s);
        return false;
    }
    // An assigned teacher goes through the same Store checks as a proposed substitute.
    return Store({ChangeKind::Cover, teacher, {}, 0, {}});
}

void TAbsenceForm::UndoBtnClick() {
    const LessonRow* row = ChosenLesson();
    if (!row || row->changes.empty()) return;
    // Removing one class's change removes the whole combined lesson's.
    const absence::WriteResult result = m_service->RemoveChange(row->changes.front().id);
    if (!result.Ok()) {
        app::Messenger::Instance().Warning(this, result.error);
        // The rebuild after a failed removal shows what is actually stored.
        FillLessons();
        return;
    }
    AfterWrite();
}

// The chosen absence is selected again by id. FillLessons then keeps the lesson row by position,
// because the lesson grid still holds the old rows when it reads currentRow. The main window
// refreshes last.
void TAbsenceForm::AfterWrite() {
    const absence::Absence* a = ChosenAbsence();
    FillAbsences(a ? a->id : 0);
    if (m_refresh) m_refresh();
}

void TAbsenceForm::AddBtnClick() {
    // Without a term there is no date range for the edit dialog, so only the no-term message is
    // shown.
    if (!m_service->Term()) {
        app::Messenger::Instance().Information(this, term::NoTermMessage());
        return;
    }
    const auto& term = m_service->Term();
    QDate first = QDate::currentDate();
    // If today falls outside the term, the dialog starts on the term's first day, which stays
    // inside the range its date fields allow.
    if (first < term->start || first > term->LastDay()) first = term->start;
    TAbsenceEditForm dialog(*m_service, first, this);
    if (dialog.exec() != QDialog::Accepted) return;
    // The dialog has already checked the values with CheckAbsence, but the service writes them
    // here and can still refuse.
    StoreAbsence(dialog.Result());
}

bool TAbsenceForm::StoreAbsence(const absence::Absence& a) {
    const absence::WriteResult result = m_service->AddAbsence(a);
    if (!result.Ok()) {
        app::Messenger::Instance().Warning(this, result.error);
        return false;
    }
    // The new record's id from the write result selects it in the rebuilt list.
    FillAbsences(result.id);
    return true;
}

void TAbsenceForm::DeleteBtnClick() {
    const absence::Absence* a = ChosenAbsence();
    if (!a) return;
    const QString question = u"确定要删除%1 %2 的缺勤记录吗？为它安排的代课和调课也将一并删除。"_s.arg(
        m_service->TeacherName(a->teacher),
        a->from == a->to ? DateText(a->from) : DateText(a->from) + u" 至 "_s + DateText(a->to));
    // The question defaults to No, so Enter does not delete.
    if (app::Messenger::Instance().Question(this, question, u"确认"_s, QMessageBox::Yes | QMessageBox::No,
                                            QMessageBox::No) != QMessageBox::Yes)
        return;
    const absence::WriteResult result = m_service->RemoveAbsence(a->id);
    if (!result.Ok()) {
        app::Messenger::Instance().Warning(this, result.error);
        return;
    }
    // After a deletion the first remaining absence is chosen, and the main window refreshes
    // because the stored changes went with the absence.
    FillAbsences(0);
    if (m_refresh) m_refresh();
}

void TAbsenceForm::SlipBtnClick() {
    const absence::Absence* a = ChosenAbsence();
    const LessonRow* row = ChosenLesson();
    QDate from = a ? a->from : QDate::currentDate();
    QDate to = a ? a->to : from;
    TChangeSlipForm dialog(*m_service, m_project, this);
    // The slip dialog is preselected only when an absence is chosen. The class is the chosen
    // lesson's first class, or 0 when no lesson is chosen.
    if (a)
        dialog.Choose(a->teacher, row && !row->lesson.classes.empty() ? row->lesson.classes.front() : 0, from,
                      to);
    dialog.exec();
}

void TAbsenceForm::CountBtnClick() {
    const absence::Absence* a = ChosenAbsence();
    // The count dialog starts from the chosen absence's first day, or from today.
    TCoverCountForm dialog(*m_service, m_project, a ? a->from : QDate::currentDate(), this);
    dialog.exec();
}

void TAbsenceForm::WeekBtnClick() {
    if (!m_main) return;
    const LessonRow* row = ChosenLesson();
    const absence::Absence* a = ChosenAbsence();
    // The week comes from the chosen lesson's date, otherwise from the absence's first day. With
    // neither, the date is invalid and nothing happens.
    const QDate date = row ? row->lesson.date : a ? a->from : QDate();
    auto* week = workspace::WeekChoice::Of(*m_main);
    if (!week || !date.isValid()) return;
    week->ReloadTerm();
    week->ShowWeekOf(date);
    // Accepting closes this dialog so the main window can show the chosen week.
    accept();
}

// Selecting a row programmatically fires the same selection signals as a click, so the dependent
// lists rebuild.
void TAbsenceForm::ChooseAbsence(int row) { m_absences->selectRow(row); }
void TAbsenceForm::ChooseLesson(int row) { m_lessons->selectRow(row); }

}  // namespace kelvora::absenceui
