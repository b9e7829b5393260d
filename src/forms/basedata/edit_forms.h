#pragma once
// The edit dialogs of the five kinds. Each serves adding and editing and tells its mode by its
// caption ("增加教师" / "编辑教师" ...). "确定(&O)" hands the field values to the submit function
// set by the list dialog; when it accepts them, an adding dialog empties its fields for the next
// row and stays open, an editing dialog closes. Enter in a field moves the focus to the next
// field, and from the last one to "确定(&O)".

#include <QDialog>
#include <functional>
#include <memory>

#include "services/basedata/base_kinds.h"
#include "engine/working_set.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace kelvora::basedata {

class TBaseEditForm : public QDialog {
    Q_OBJECT

public:
    bool IsAdding() const { return windowTitle() == TextsOf(m_kind).addCaption; }
    // The fields' values as a record of the kind (untrimmed: the service trims).
    virtual Record Values() const = 0;
    virtual void SetValues(const Record& values) = 0;
    // The state an adding dialog opens with.
    virtual void PrepareForAdding() = 0;
    // After a successful insert: empties what the next row needs empty.
    virtual void ClearForNext() = 0;

    using Submit = std::function<bool(const Record&)>;
    void SetSubmit(Submit submit) { m_submit = std::move(submit); }
    void OKBtnClick();

    BaseKind Kind() const { return m_kind; }
    QPushButton* OKBtn() const { return m_ok; }

protected:
    TBaseEditForm(BaseKind kind, QWidget* parent);
    // Lays out the labelled fields (in Enter order) and the two buttons.
    void Build(const QList<QPair<QString, QWidget*>>& fields);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    BaseKind m_kind;
    Submit m_submit;
    QList<QWidget*> m_fields;
    QPushButton* m_ok = nullptr;
    QPushButton* m_close = nullptr;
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
