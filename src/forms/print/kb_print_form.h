#pragma once
// TKBPrintForm "课表打印" and TKBExportForm "课表导出": which timetables to print or export — the
// one shown in the main window, or for one grade every class, teacher or venue timetable or the
// grade's overview.

#include <QDialog>
#include <functional>

#include "services/print/print_job.h"
#include "services/print/print_settings.h"
#include "services/print/timetable_pages.h"

class QCheckBox;
class QComboBox;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace kelvora::app {
class TMainForm;
}

namespace kelvora::print {

class TPreviewForm;

// The part both dialogs share: the grade list and the five options.
class TimetableChoiceDialog : public QDialog {
    Q_OBJECT

public:
    QComboBox* GradeMC() const { return m_grade; }
    QRadioButton* CurrentRadioButton() const { return m_radios[0]; }
    QRadioButton* ClassRadioButton() const { return m_radios[1]; }
    QRadioButton* TeacherRadioButton() const { return m_radios[2]; }
    QRadioButton* CDRadioButton() const { return m_radios[3]; }
    QRadioButton* AllRadioButton() const { return m_radios[4]; }
    QPushButton* OkBtn() const { return m_ok; }
    // "全部年级": the grade-wide options cover the whole school.
    QCheckBox* AllGradesCheck() const { return m_allGrades; }
    // The printout's own choice of names in the cells: class, subject, teacher, venue. It starts
    // at what the reader of the chosen kind needs and never changes the main window's switches.
    QCheckBox* ShowCheck(int i) const { return m_show[i]; }
    workspace::CellTextOptions CellChoice() const;

protected:
    TimetableChoiceDialog(app::TMainForm& form, const QString& verb, const QString& hint, QWidget* parent);
    void showEvent(QShowEvent* event) override;
    // Fills the grade list, checks "当前课表".
    virtual void FormShow();
    // The request of the dialog's choices.
    PrintRequest Request() const;
    // The cell names the main window shows and today's date.
    PageOptions Options() const;
    // Sets the display choice to the defaults of the kind the chosen option prints.
    void ShowDefaultsOfChoice();
    // Plans the request; shows the refusal and returns nullopt when refused.
    std::optional<PrintPlan> Plan();

    app::TMainForm& m_form;
    QString m_verb;
    QComboBox* m_grade = nullptr;
    QRadioButton* m_radios[5] = {};
    QPushButton* m_ok = nullptr;
    QCheckBox* m_allGrades = nullptr;
    QCheckBox* m_show[4] = {};
    QWidget* m_extra = nullptr;  // room below the hint for a subclass's widgets
};

class TKBPrintForm : public TimetableChoiceDialog {
    Q_OBJECT

public:
    // `settings` is the program's print settings (reloaded from PrintSet before each preview).
    TKBPrintForm(app::TMainForm& form, PrintSettings& settings, QWidget* parent = nullptr);

    // "预览": plans the pages and shows the preview.
    void OkBtnClick();

    // Shows the preview; tests replace it (the default runs it modally).
    using PreviewShower = std::function<void(TPreviewForm&)>;
    void SetPreviewShower(PreviewShower shower) { m_showPreview = std::move(shower); }

private:
    PrintSettings& m_settings;
    PreviewShower m_showPreview;
};

class TKBExportForm : public TimetableChoiceDialog {
    Q_OBJECT

public:
    explicit TKBExportForm(app::TMainForm& form, QWidget* parent = nullptr);

    // "导出": plans the timetables, asks for the file and writes the workbook.
    void OkBtnClick();
    QProgressBar* ProgressBar1() const { return m_progress; }

protected:
    void FormShow() override;

private:
    QProgressBar* m_progress = nullptr;
};

}  // namespace kelvora::print
