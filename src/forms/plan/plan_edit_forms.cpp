/*
 * Builds the shared controls of the two plan edit dialogs and maps them to and from PlanInput.
 * Every drop-down entry carries a 1-based WorkingSet row number as item data, with 0 on empty
 * entries, so Input() reads rows and SetInput() selects by row. The class and teacher subclasses
 * add the list for the other side and supply the fixed side through FixedClass and FixedTeacher.
 * They also decide which subjects TBSubject offers: the fixed class's planned subjects, or those
 * of the class just chosen, or every subject while a teacher-side row is being edited.
 */
#include "forms/plan/plan_edit_forms.h"

#include <QComboBox>
#include <QSpinBox>

#include "services/plan/plan_texts.h"
#include "services/views/name_order.h"

namespace kelvora::plan {
using namespace Qt::StringLiterals;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QComboBox* List(const QString& objectName) {
    auto* combo = new QComboBox;
    combo->setObjectName(objectName);
    combo->setMaxVisibleItems(20);
    return combo;
}

QSpinBox* Spin(const QString& objectName, int minimum) {
    auto* spin = new QSpinBox;
    spin->setObjectName(objectName);
    // Every lesson count is capped at 100. Only the lower bound is chosen per field.
    spin->setRange(minimum, 100);
    return spin;
}

// The row number an entry stands for (0 for the empty entry or no choice).
int RowOf(const QComboBox* combo) { return combo->currentIndex() < 0 ? 0 : combo->currentData().toInt(); }
// findData returns -1 for a row that is not listed, which leaves the list with no current entry.
void SelectRow(QComboBox* combo, int row) { combo->setCurrentIndex(combo->findData(row)); }

}  // namespace

TPlanEditForm::TPlanEditForm(const WorkingSet& ws, QWidget* parent)
    : TEditDialog(u"增加教学计划"_s, u"编辑教学计划"_s, parent), m_ws(ws) {
    m_subject = List(u"SubjectMC"_s);
    // Items are numbered s + 1, so subject row 1 stands for ws.subjects[0].
    for (size_t s = 0; s < ws.subjects.size(); ++s) m_subject->addItem(Q(ws.subjects[s].name), int(s) + 1);
    m_level = List(u"SubjectJB"_s);
    // The level list index is level - 1, an offset that Input, SetInput and SubjectMCClick all
    // rely on.
    m_level->addItems(PlanLevelTexts());
    m_counts[0] = Spin(u"ZZXKS"_s, 0);
    // 0 is accepted when another segment has lessons (a row of early self-study only); a row of
    // no lessons at all is refused on "确定".
    m_counts[1] = Spin(u"SXWKS"_s, 0);
    m_counts[2] = Spin(u"WZXKS"_s, 0);
    m_validity = List(u"YXSD"_s);
    m_validity->addItems(ValidityTexts());
    m_sync = List(u"TBSubject"_s);
    // activated fires only on a user choice, not on setCurrentIndex. Selecting the stored subject
    // in SetInput therefore keeps the stored level instead of the subject's own.
    connect(m_subject, &QComboBox::activated, this, [this] { SubjectMCClick(); });
}

void TPlanEditForm::BuildWith(const QString& sideLabel, QComboBox* sideField, bool sideFirst) {
    QList<QPair<QString, QWidget*>> fields;
    // With sideFirst, the class list comes before the subject (teacher side). Otherwise the
    // teacher list follows the subject (class side).
    if (sideFirst) fields << qMakePair(sideLabel, static_cast<QWidget*>(sideField));
    fields << qMakePair(u"课程名称："_s, static_cast<QWidget*>(m_subject));
    if (!sideFirst) fields << qMakePair(sideLabel, static_cast<QWidget*>(sideField));
    fields << qMakePair(u"课程级别："_s, static_cast<QWidget*>(m_level))
           << qMakePair(u"早自习课时："_s, static_cast<QWidget*>(m_counts[0]))
           << qMakePair(u"上下午课时："_s, static_cast<QWidget*>(m_counts[1]))
           << qMakePair(u"晚自习课时："_s, static_cast<QWidget*>(m_counts[2]))
           << qMakePair(u"有效时段："_s, static_cast<QWidget*>(m_validity))
           << qMakePair(u"同步课程："_s, static_cast<QWidget*>(m_sync));
    Build(u"教学计划"_s, fields);
}

void TPlanEditForm::FillSync(const std::vector<int>& subjects) {
    m_sync->clear();
    // The empty entry carries row 0, so choosing it stores no synchronised subject.
    m_sync->addItem(QString(), 0);
    for (int s : subjects) m_sync->addItem(Q(m_ws.Subject(s).name), s);
    m_sync->setCurrentIndex(0);
}

PlanInput TPlanEditForm::Input() const {
    PlanInput in;
    in.klass = FixedClass();
    in.teacher = FixedTeacher();
    in.subject = RowOf(m_subject);
    // With no level chosen (index -1), this yields level 0. The first entry yields 1.
    in.level = m_level->currentIndex() + 1;
    for (int i = 0; i < 3; ++i) in.planned[static_cast<size_t>(i)] = m_counts[i]->value();
    // An unselected validity list (-1) is stored as 0.
    in.weekValidity = std::max(0, m_validity->currentIndex());
    in.syncSubject = RowOf(m_sync);
    return in;
}

void TPlanEditForm::SetInput(const PlanInput& in) {
    SelectRow(m_subject, in.subject);
    m_level->setCurrentIndex(in.level - 1);
    for (int i = 0; i < 3; ++i) m_counts[i]->setValue(in.planned[static_cast<size_t>(i)]);
    m_validity->setCurrentIndex(in.weekValidity);
    // A stored synchronised subject outside the offered ones stays offered, so that saving the
    // dialog does not drop it unasked.
    if (in.syncSubject > 0 && m_sync->findData(in.syncSubject) < 0)
        m_sync->addItem(Q(m_ws.Subject(in.syncSubject).name), in.syncSubject);
    SelectRow(m_sync, in.syncSubject);
}

void TPlanEditForm::PrepareForAdding() {
    ClearSide();
    m_subject->setCurrentIndex(-1);
    m_level->setCurrentIndex(-1);
    m_counts[0]->setValue(0);
    m_counts[1]->setValue(5);
    m_counts[2]->setValue(0);
    m_validity->setCurrentIndex(kEveryWeek);
    // The empty first entry is chosen when the list has entries. On the teacher side ClearSide has
    // just emptied the list, so nothing is current.
    m_sync->setCurrentIndex(m_sync->count() > 0 ? 0 : -1);
}

void TPlanEditForm::SubjectMCClick() {
    const int subject = RowOf(m_subject);
    // For example, a subject of level 3 selects index 2 of the level list. The empty choice (0)
    // leaves the level alone.
    if (subject > 0) m_level->setCurrentIndex(m_ws.Subject(subject).level - 1);
}

// ---- class side ---------------------------------------------------------------------------------

TEditClassPlanForm::TEditClassPlanForm(const WorkingSet& ws, int klass, QWidget* parent)
    : TPlanEditForm(ws, parent), m_class(klass) {
    setObjectName(u"TEditClassPlanForm"_s);
    m_teacher = List(u"TeacherXM"_s);
    m_teacher->addItem(QString(), 0);
    // Teachers appear in TeacherRowsByName order, while each item still carries its own row
    // number. Row 0 is the empty first entry.
    for (int t : app::TeacherRowsByName(ws)) m_teacher->addItem(Q(ws.Teacher(t).name), t);
    // The synchronised subjects offered are those already planned for the fixed class.
    FillSync(PlannedSubjects(ws, klass));
    BuildWith(u"教师姓名："_s, m_teacher, false);
}

int TEditClassPlanForm::FixedTeacher() const { return RowOf(m_teacher); }
void TEditClassPlanForm::ClearSide() {
    m_teacher->setCurrentIndex(-1);
    FillSync(PlannedSubjects(m_ws, m_class));  // a row just added may be the next one's synchronised subject
}

void TEditClassPlanForm::SetInput(const PlanInput& in) {
    SelectRow(m_teacher, in.teacher);
    TPlanEditForm::SetInput(in);
}

// ---- teacher side -------------------------------------------------------------------------------

TEditTeacherPlanForm::TEditTeacherPlanForm(const WorkingSet& ws, int teacher, QWidget* parent)
    : TPlanEditForm(ws, parent), m_teacher(teacher) {
    setObjectName(u"TEditTeacherPlanForm"_s);
    m_class = List(u"ClassMC"_s);
    // Classes appear in storage order, with classes[c] carrying row c + 1.
    for (size_t c = 0; c < ws.classes.size(); ++c) m_class->addItem(Q(ws.classes[c].name), int(c) + 1);
    connect(m_class, &QComboBox::activated, this, [this] { ClassMCClick(); });
    BuildWith(u"班级名称："_s, m_class, true);
}

int TEditTeacherPlanForm::FixedClass() const { return RowOf(m_class); }

void TEditTeacherPlanForm::ClearSide() {
    m_class->setCurrentIndex(-1);
    m_sync->clear();  // empty until a class is chosen
}

void TEditTeacherPlanForm::ClassMCClick() {
    // Rebuilding TBSubject drops any choice made for the previous class and returns to the empty
    // entry.
    FillSync(PlannedSubjects(m_ws, FixedClass()));
}

void TEditTeacherPlanForm::SetInput(const PlanInput& in) {
    // The class is selected directly, so activated does not fire and ClassMCClick does not narrow
    // the list.
    SelectRow(m_class, in.klass);
    // Until another class is chosen, every subject of the timetable may be the synchronised one.
    std::vector<int> all;
    for (size_t s = 1; s <= m_ws.subjects.size(); ++s) all.push_back(static_cast<int>(s));
    FillSync(all);
    // The full list is filled before the base SetInput, so the stored synchronised subject is
    // found among the entries and selected.
    TPlanEditForm::SetInput(in);
}

}  // namespace kelvora::plan
