#pragma once
// The edit dialogs of the five kinds. Each serves adding and editing and tells its mode by its
// caption ("增加教师" / "编辑教师" ...). "确定(&O)" hands the field values to the submit function
// set by the list dialog; when it accepts them, an adding dialog empties its fields for the next
// row and stays open, an editing dialog closes. Enter in a field moves the focus to the next
// field, and from the last one to "确定(&O)".

#include <functional>
#include <memory>

#include "engine/model/working_set.h"
#include "forms/common/edit_dialog.h"
#include "services/basedata/base_kinds.h"

class QComboBox;
class QLineEdit;
class QSpinBox;

namespace kelvora::basedata {

class TBaseEditForm : public forms::TEditDialog {
    Q_OBJECT

public:
    // The fields' values as a record of the kind (untrimmed: the service trims).
    virtual Record Values() const = 0;
    virtual void SetValues(const Record& values) = 0;
    // The state an adding dialog opens with.
    virtual void PrepareForAdding() = 0;

    using RecordSubmit = std::function<bool(const Record&)>;
    void SetSubmit(RecordSubmit submit) {
        TEditDialog::SetSubmit([this, s = std::move(submit)] { return s(Values()); });
    }

    BaseKind Kind() const { return m_kind; }

protected:
    TBaseEditForm(BaseKind kind, QWidget* parent);
    // Lays out the labelled fields (in Enter order) and the two buttons.
    void Build(const QList<QPair<QString, QWidget*>>& fields) { TEditDialog::Build(TextsOf(m_kind).noun, fields); }

private:
    BaseKind m_kind;
};

class TEditTeacherForm : public TBaseEditForm {
    Q_OBJECT
public:
    explicit TEditTeacherForm(QWidget* parent = nullptr);
    Record Values() const override;
    void SetValues(const Record& values) override;
    void PrepareForAdding() override;
    void ClearForNext() override;

private:
    QLineEdit* m_name;
    QLineEdit* m_note;
};

class TEditSubjectForm : public TBaseEditForm {
    Q_OBJECT
public:
    explicit TEditSubjectForm(QWidget* parent = nullptr);
    Record Values() const override;
    void SetValues(const Record& values) override;
    void PrepareForAdding() override;
    void ClearForNext() override;

private:
    QComboBox* m_name;
    QComboBox* m_level;
};

class TEditCDForm : public TBaseEditForm {
    Q_OBJECT
public:
    explicit TEditCDForm(QWidget* parent = nullptr);
    Record Values() const override;
    void SetValues(const Record& values) override;
    void PrepareForAdding() override;
    void ClearForNext() override;

private:
    QComboBox* m_name;
    QSpinBox* m_count;
    QLineEdit* m_keeper;
};

class TEditGradeForm : public TBaseEditForm {
    Q_OBJECT
public:
    explicit TEditGradeForm(QWidget* parent = nullptr);
    Record Values() const override;
    void SetValues(const Record& values) override;
    void PrepareForAdding() override;
    void ClearForNext() override;

private:
    QComboBox* m_name;
    QLineEdit* m_note;
};

class TEditClassForm : public TBaseEditForm {
    Q_OBJECT
public:
    // The grade list shows the project's grades in key order.
    TEditClassForm(const WorkingSet& ws, QWidget* parent = nullptr);
    Record Values() const override;
    void SetValues(const Record& values) override;
    void PrepareForAdding() override;
    void ClearForNext() override;

private:
    QLineEdit* m_name;
    QComboBox* m_grade;
    QLineEdit* m_headTeacher;
};

// The edit dialog of a kind.
std::unique_ptr<TBaseEditForm> MakeEditForm(BaseKind kind, const WorkingSet& ws, QWidget* parent);

}  // namespace kelvora::basedata
