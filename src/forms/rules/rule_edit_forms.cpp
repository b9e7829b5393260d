/*
 * Builds the rule-editing dialogs for consecutive lessons, venue lessons and combined classes on
 * top of TEditDialog. RowCombo lists working-set rows by name and stores each row number as item
 * data. Each dialog has Values() to read its fields into an input struct, SetValues() to load an
 * existing rule, and ClearForNext() to reset fields between additions. In the combined-class
 * dialog the choices cascade: picking a class reloads the subjects of its plan, and picking a
 * subject reloads the teachers for that class and subject.
 */
#include "forms/rules/rule_edit_forms.h"

namespace kelvora::rules {
using namespace Qt::StringLiterals;

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

QSpinBox* Spin(const QString& objectName, int value) {
    auto* spin = new QSpinBox;
    spin->setObjectName(objectName);
    // Accepts 1 to 100; an emptied box is still reported as 0 by SpinValue.
    spin->setRange(1, 100);
    spin->setValue(value);
    return spin;
}

// A spin box whose text was emptied counts as an empty field.
int SpinValue(const QSpinBox* spin) { return spin->cleanText().trimmed().isEmpty() ? 0 : spin->value(); }

QComboBox* TextCombo(const QString& objectName, const QStringList& items) {
    auto* combo = new QComboBox;
    combo->setObjectName(objectName);
    combo->addItems(items);
    return combo;
}

}  // namespace

RowCombo::RowCombo(const QString& objectName, QWidget* parent) : QComboBox(parent) {
    setObjectName(objectName);
    setMaxVisibleItems(20);
}

// The list starts with nothing selected, so Row() reports 0 until the user or SetRow picks an
// entry.
void RowCombo::SetRows(const std::vector<int>& rows, const std::function<QString(int)>& name) {
    clear();
    for (int r : rows) addItem(name(r), r);
    setCurrentIndex(-1);
}

// 0 stands for no selection; real rows start at 1.
int RowCombo::Row() const { return currentIndex() < 0 ? 0 : currentData().toInt(); }

// A row that is not in the list makes findData return -1, which clears the selection, so Row()
// then returns 0.
void RowCombo::SetRow(int row) { setCurrentIndex(findData(row)); }

// ---- Consecutive lessons ------------------------------------------------------------------------

TEditLTSubjectForm::TEditLTSubjectForm(const WorkingSet& ws, const std::vector<int>& subjects, QWidget* parent)
    : TEditDialog(u"增加连堂课"_s, u"编辑连堂课"_s, parent) {
    setObjectName(u"TEditLTSubjectForm"_s);
    SubjectMC = new RowCombo(u"SubjectMC"_s);
    // The name lambda is called only inside SetRows, so the reference to ws is used only while the
    // constructor runs.
    SubjectMC->SetRows(subjects, [&ws](int r) { return Q(ws.Subject(r).name); });
    // Defaults of two periods once; ClearForNext restores these values.
    LTJS = Spin(u"LTJS"_s, 2);
    LTCS = Spin(u"LTCS"_s, 1);
    APSD = TextCombo(u"APSD"_s, ConsecutivePlaces());
    Build(u"连堂课"_s, {{u"课程名称："_s, SubjectMC}, {u"连堂节数："_s, LTJS}, {u"连堂次数："_s, LTCS}, {u"安排时段："_s, APSD}});
}

ConsecutiveInput TEditLTSubjectForm::Values() const {
    // SpinValue turns an emptied box into 0; the place is passed as its shown text.
    return {SubjectMC->Row(), SpinValue(LTJS), SpinValue(LTCS), APSD->currentText()};
}

void TEditLTSubjectForm::SetValues(const ConsecutiveRule& rule) {
    SubjectMC->SetRow(rule.subject);
    LTJS->setValue(rule.length);
    LTCS->setValue(rule.count);
    // A place text that is not among ConsecutivePlaces() gives index -1 and leaves the combo
    // empty.
    APSD->setCurrentIndex(APSD->findText(Q(rule.where)));
}

// APSD keeps its choice, so consecutive additions share a place.
void TEditLTSubjectForm::ClearForNext() {
    SubjectMC->setCurrentIndex(-1);
    LTJS->setValue(2);
    LTCS->setValue(1);
}

// ---- Venue lessons ------------------------------------------------------------------------------

TEditCDSubjectForm::TEditCDSubjectForm(const WorkingSet& ws, const std::vector<int>& subjects, QWidget* parent)
    : TEditDialog(u"增加场地课"_s, u"编辑场地课"_s, parent) {
    setObjectName(u"TEditCDSubjectForm"_s);
    SubjectMC = new RowCombo(u"SubjectMC"_s);
    SubjectMC->SetRows(subjects, [&ws](int r) { return Q(ws.Subject(r).name); });
    CDMC = new RowCombo(u"CDMC"_s);
    std::vector<int> venues(ws.venues.size());
    // Venue rows are numbered from 1: the venue at index i is row i+1, so three venues give rows
    // 1, 2 and 3.
    for (std::size_t i = 0; i < venues.size(); ++i) venues[i] = static_cast<int>(i) + 1;
    CDMC->SetRows(venues, [&ws](int r) { return Q(ws.Venue(r).name); });
    SYCDFS = TextCombo(u"SYCDFS"_s, VenueUseTexts());
    Build(u"场地课"_s, {{u"课程名称："_s, SubjectMC}, {u"场地名称："_s, CDMC}, {u"使用方式："_s, SYCDFS}});
}

// The use is passed as its index in VenueUseTexts(), and SetValues sets it back the same way.
VenueInput TEditCDSubjectForm::Values() const { return {SubjectMC->Row(), CDMC->Row(), SYCDFS->currentIndex()}; }

void TEditCDSubjectForm::SetValues(const VenueRule& rule) {
    SubjectMC->SetRow(rule.subject);
    CDMC->SetRow(rule.venue);
    SYCDFS->setCurrentIndex(rule.use);
}

void TEditCDSubjectForm::ClearForNext() {
    SubjectMC->setCurrentIndex(-1);
    CDMC->setCurrentIndex(-1);
    SYCDFS->setCurrentIndex(kVenueEveryLesson);
}

// ---- Combined classes ---------------------------------------------------------------------------

TEditHBSubjectForm::TEditHBSubjectForm(const WorkingSet& ws, const RuleService& service, const QStringList& groups,
                                       QWidget* parent)
    : TEditDialog(u"增加合班课"_s, u"编辑合班课"_s, parent), m_ws(ws), m_service(service) {
    setObjectName(u"TEditHBSubjectForm"_s);
    GroupMC = new QComboBox;
    GroupMC->setObjectName(u"GroupMC"_s);
    // Editable without insertion: a new group name is read through currentText(), and AddGroup
    // puts it into the list.
    GroupMC->setEditable(true);
    GroupMC->setInsertPolicy(QComboBox::NoInsert);
    GroupMC->addItems(groups);
    ClassMC = new RowCombo(u"ClassMC"_s);
    std::vector<int> classes(ws.classes.size());
    for (std::size_t i = 0; i < classes.size(); ++i) classes[i] = static_cast<int>(i) + 1;
    ClassMC->SetRows(classes, [&ws](int r) { return Q(ws.Class(r).name); });
    SubjectMC = new RowCombo(u"SubjectMC"_s);
    TeacherXM = new RowCombo(u"TeacherXM"_s);
    // These lambdas run long after construction, so m_ws and m_service must outlive the dialog.
    connect(ClassMC, &QComboBox::currentIndexChanged, this, [this] { ClassMCClick(); });
    connect(SubjectMC, &QComboBox::currentIndexChanged, this, [this] { SubjectMCClick(); });
    Build(u"合班课"_s, {{u"分组名称："_s, GroupMC}, {u"班级名称："_s, ClassMC}, {u"课程名称："_s, SubjectMC},
                        {u"教师姓名："_s, TeacherXM}});
}

void TEditHBSubjectForm::ClassMCClick() {
    // Clearing SubjectMC may already emit currentIndexChanged and reload the teachers; the
    // explicit call also covers the case where no subject was selected, when no signal is emitted.
    SubjectMC->SetRows(m_service.PlanSubjectsOfClass(ClassMC->Row()), [this](int r) { return Q(m_ws.Subject(r).name); });
    SubjectMCClick();
}

void TEditHBSubjectForm::SubjectMCClick() {
    TeacherXM->SetRows(m_service.PlanTeachersOf(ClassMC->Row(), SubjectMC->Row()),
                       [this](int r) { return Q(m_ws.Teacher(r).name); });
}

CombinedInput TEditHBSubjectForm::Values() const {
    return {GroupMC->currentText(), ClassMC->Row(), SubjectMC->Row(), TeacherXM->Row()};
}

void TEditHBSubjectForm::SetValues(const CombinedRow& row) {
    GroupMC->setCurrentText(Q(row.group));
    // The order class, subject, teacher matters: each SetRow triggers the reload of the next list,
    // so the next SetRow finds its row in that list.
    ClassMC->SetRow(row.klass);
    SubjectMC->SetRow(row.subject);
    TeacherXM->SetRow(row.teacher);
}

void TEditHBSubjectForm::AddGroup(const QString& group) {
    // findText keeps the list free of duplicates, and the group becomes the current text whether
    // or not it is new.
    if (GroupMC->findText(group) < 0) GroupMC->addItem(group);
    GroupMC->setCurrentText(group);
}

// Only the teacher is cleared, so the next addition keeps group, class and subject, for example to
// add another teacher of the same class and subject.
void TEditHBSubjectForm::ClearForNext() { TeacherXM->setCurrentIndex(-1); }

}  // namespace kelvora::rules
