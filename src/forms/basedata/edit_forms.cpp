/*
 * Builds the edit dialogs of the five kinds, each of which maps its widgets to and from a Record
 * whose value order matches the kind's record (name first). A constructor creates the fields and
 * hands them to Build in Enter order. SetValues fills the fields for editing, PrepareForAdding
 * sets the state an adding dialog opens with, and ClearForNext empties the fields after an
 * accepted add. The subject form's ClearForNext keeps the priority and the class form's keeps the
 * grade. MakeEditForm picks the form for a kind.
 */
#include "forms/basedata/edit_forms.h"

#include <limits>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

namespace kelvora::basedata {
using namespace Qt::StringLiterals;

namespace {

// An editable combo box offers common names but still accepts any typed text. NoInsert keeps typed
// names out of the list, and index -1 with empty edit text makes it start blank instead of showing
// the first suggestion.
QComboBox* SuggestingCombo(const QString& objectName, const QStringList& suggestions) {
    auto* combo = new QComboBox;
    combo->setObjectName(objectName);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(suggestions);
    combo->setCurrentIndex(-1);
    combo->setEditText({});
    return combo;
}

QLineEdit* Edit(const QString& objectName) {
    auto* edit = new QLineEdit;
    edit->setObjectName(objectName);
    return edit;
}

}  // namespace

// Both captions go to TEditDialog, which tells adding from editing by the caption that is set.
TBaseEditForm::TBaseEditForm(BaseKind kind, QWidget* parent)
    : TEditDialog(TextsOf(kind).addCaption, TextsOf(kind).editCaption, parent), m_kind(kind) {}

// ---- teacher ------------------------------------------------------------------------------------

TEditTeacherForm::TEditTeacherForm(QWidget* parent) : TBaseEditForm(BaseKind::Teacher, parent) {
    setObjectName(u"TEditTeacherForm"_s);
    m_name = Edit(u"TeacherXM"_s);
    m_note = Edit(u"TeacherBZ"_s);
    Build({{u"教师姓名："_s, m_name}, {u"备    注："_s, m_note}});
}
// The record order is name, then note, the same order SetValues reads.
Record TEditTeacherForm::Values() const { return {m_name->text(), m_note->text()}; }
void TEditTeacherForm::SetValues(const Record& v) {
    m_name->setText(v.value(0));
    m_note->setText(v.value(1));
}
void TEditTeacherForm::PrepareForAdding() { ClearForNext(); }
void TEditTeacherForm::ClearForNext() {
    m_name->clear();
    m_note->clear();
}

// ---- subject ------------------------------------------------------------------------------------

TEditSubjectForm::TEditSubjectForm(QWidget* parent) : TBaseEditForm(BaseKind::Subject, parent) {
    setObjectName(u"TEditSubjectForm"_s);
    m_name =
        SuggestingCombo(u"SubjectMC"_s, {u"语文"_s, u"数学"_s, u"英语"_s, u"物理"_s, u"化学"_s, u"政治"_s,
                                         u"历史"_s, u"地理"_s, u"生物"_s, u"音乐"_s, u"体育"_s, u"美术"_s,
                                         u"信息"_s, u"心教"_s, u"班会"_s, u"自习"_s});
    m_level = new QComboBox;
    m_level->setObjectName(u"SubjectJB"_s);
    m_level->addItems(LevelTexts());
    Build({{u"课程名称："_s, m_name}, {u"优先级别："_s, m_level}});
}
// On the editable name combo, currentText is whatever was typed, even when it matches no
// suggestion.
Record TEditSubjectForm::Values() const { return {m_name->currentText(), m_level->currentText()}; }
void TEditSubjectForm::SetValues(const Record& v) {
    m_name->setEditText(v.value(0));
    // A priority text that is not among LevelTexts gives index -1, which leaves the priority combo
    // with no selection.
    m_level->setCurrentIndex(static_cast<int>(LevelTexts().indexOf(v.value(1))));
}
void TEditSubjectForm::PrepareForAdding() {
    m_name->setEditText({});
    // LevelOfText is treated as 1-based here: subtracting 1 gives the combo index of "较高级", the
    // priority that new subjects start with.
    m_level->setCurrentIndex(LevelOfText(u"较高级"_s) - 1);
}
void TEditSubjectForm::ClearForNext() { m_name->setEditText({}); }  // the priority stays

// ---- venue --------------------------------------------------------------------------------------

TEditCDForm::TEditCDForm(QWidget* parent) : TBaseEditForm(BaseKind::Venue, parent) {
    setObjectName(u"TEditCDForm"_s);
    m_name = SuggestingCombo(u"CDMC"_s, {u"实验室"_s, u"微机室"_s, u"运动场"_s});
    m_count = new QSpinBox;
    m_count->setObjectName(u"CDBS"_s);
    // Whatever an import stores (any whole number from 1) must survive an unchanged "确定".
    m_count->setRange(1, std::numeric_limits<int>::max());
    m_keeper = Edit(u"CDGLY"_s);
    Build({{u"场地名称："_s, m_name}, {u"容纳班数："_s, m_count}, {u"管 理 员："_s, m_keeper}});
}
Record TEditCDForm::Values() const {
    // The count goes into the record as a decimal string, the form SetValues reads back with
    // toInt.
    return {m_name->currentText(), QString::number(m_count->value()), m_keeper->text()};
}
void TEditCDForm::SetValues(const Record& v) {
    m_name->setEditText(v.value(0));
    // Text that is not a number converts to 0, and the spin box clamps it to its minimum, so "abc"
    // is shown as 1.
    m_count->setValue(v.value(1).toInt());
    m_keeper->setText(v.value(2));
}
void TEditCDForm::PrepareForAdding() { ClearForNext(); }
void TEditCDForm::ClearForNext() {
    m_name->setEditText({});
    // The field resets to 1, the lowest count the spin box allows.
    m_count->setValue(1);
    m_keeper->clear();
}

// ---- grade --------------------------------------------------------------------------------------

TEditGradeForm::TEditGradeForm(QWidget* parent) : TBaseEditForm(BaseKind::Grade, parent) {
    setObjectName(u"TEditGradeForm"_s);
    m_name =
        SuggestingCombo(u"GradeMC"_s, {u"高一"_s, u"高二"_s, u"高三"_s, u"初一"_s, u"初二"_s, u"初三"_s,
                                       u"小一"_s, u"小二"_s, u"小三"_s, u"小四"_s, u"小五"_s, u"小六"_s});
    m_note = Edit(u"GradeBZ"_s);
    Build({{u"年级名称："_s, m_name}, {u"备    注："_s, m_note}});
}
Record TEditGradeForm::Values() const { return {m_name->currentText(), m_note->text()}; }
void TEditGradeForm::SetValues(const Record& v) {
    m_name->setEditText(v.value(0));
    m_note->setText(v.value(1));
}
void TEditGradeForm::PrepareForAdding() { ClearForNext(); }
void TEditGradeForm::ClearForNext() {
    m_name->setEditText({});
    m_note->clear();
}

// ---- class --------------------------------------------------------------------------------------

TEditClassForm::TEditClassForm(const WorkingSet& ws, QWidget* parent)
    : TBaseEditForm(BaseKind::Class, parent) {
    setObjectName(u"TEditClassForm"_s);
    m_name = Edit(u"ClassMC"_s);
    m_grade = new QComboBox;
    m_grade->setObjectName(u"GradeMC"_s);
    // The grade combo is not editable, so a class can only get one of the project's grades as
    // listed in ws.grades, or no grade at all.
    for (const GradeRow& g : ws.grades) m_grade->addItem(QString::fromStdString(g.name));
    m_grade->setCurrentIndex(-1);
    m_headTeacher = Edit(u"ClassBZR"_s);
    Build({{u"班级名称："_s, m_name}, {u"所属年级："_s, m_grade}, {u"班 主 任："_s, m_headTeacher}});
}
Record TEditClassForm::Values() const {
    return {m_name->text(), m_grade->currentText(), m_headTeacher->text()};
}
void TEditClassForm::SetValues(const Record& v) {
    m_name->setText(v.value(0));
    // findText returns -1 for a grade that is not in the list, which shows no grade, and Values
    // then returns an empty grade.
    m_grade->setCurrentIndex(m_grade->findText(v.value(1)));
    m_headTeacher->setText(v.value(2));
}
void TEditClassForm::PrepareForAdding() {
    ClearForNext();
    // An adding dialog also clears the grade. ClearForNext keeps it, so several classes of one
    // grade can be entered in a row.
    m_grade->setCurrentIndex(-1);
}
void TEditClassForm::ClearForNext() {  // the grade stays
    m_name->clear();
    m_headTeacher->clear();
}

// Class is handled after the switch so that every path returns a form; a value outside the listed
// kinds also gets the class form.
std::unique_ptr<TBaseEditForm> MakeEditForm(BaseKind kind, const WorkingSet& ws, QWidget* parent) {
    switch (kind) {
        case BaseKind::Teacher:
            return std::make_unique<TEditTeacherForm>(parent);
        case BaseKind::Subject:
            return std::make_unique<TEditSubjectForm>(parent);
        case BaseKind::Venue:
            return std::make_unique<TEditCDForm>(parent);
        case BaseKind::Grade:
            return std::make_unique<TEditGradeForm>(parent);
        case BaseKind::Class:
            break;
    }
    return std::make_unique<TEditClassForm>(ws, parent);
}

}  // namespace kelvora::basedata
