/*
 * Implements the shared choice dialog behind timetable printing and exporting, along with its two
 * uses. The dialog offers a grade, a timetable kind and the cell content. Choosing a kind loads
 * that kind's default cell content, and Request() and Options() turn the choices into a
 * PrintRequest and PageOptions. Plan() has PlanPrintJob check the request and shows any refusal.
 * TKBPrintForm hands the planned pages and the stored print settings to a modal preview.
 * TKBExportForm writes the pages into a workbook at a chosen path, advancing its progress bar per
 * page. Both draw from the working set the main window shows.
 */
#include "forms/print/kb_print_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "forms/basedata/base_data_host.h"
#include "forms/print/preview_form.h"
#include "forms/shell/dialog_util.h"
#include "forms/shell/main_form.h"
#include "forms/shell/messenger.h"
#include "forms/workspace/view_fill.h"
#include "forms/workspace/week_choice.h"
#include "services/print/print_cells.h"
#include "services/print/timetable_workbook.h"
#include "services/spreadsheet/spreadsheet.h"
#include "services/views/cell_text.h"
#include "store/database.h"

namespace kelvora::print {

using namespace Qt::StringLiterals;

TimetableChoiceDialog::TimetableChoiceDialog(app::TMainForm& form, const QString& verb, const QString& hint,
                                             QWidget* parent)
    : QDialog(parent), m_form(form), m_verb(verb) {
    // This drops the title-bar help button.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* gradeBox = new QGroupBox(verb + u"年级"_s, this);
    m_grade = new QComboBox(gradeBox);
    m_grade->setObjectName(u"GradeMC"_s);
    m_grade->setMinimumWidth(160);
    m_allGrades = new QCheckBox(u"全部年级"_s, gradeBox);
    m_allGrades->setObjectName(u"AllGradesCheck"_s);
    m_allGrades->setToolTip(u"班级课表、教师课表、场地课表和总课程表一次输出全部班级、全部教师或全部场地"_s);
    auto* gradeRow = new QHBoxLayout;
    gradeRow->addWidget(m_grade, 1);
    gradeRow->addWidget(m_allGrades);
    auto* gradeForm = new QFormLayout(gradeBox);
    gradeForm->addRow(u"年级名称："_s, gradeRow);

    auto* kinds = new QGroupBox(verb + u"课表"_s, this);
    const struct {
        const char16_t* name;
        const char16_t* text;
    } options[5] = {{u"CurrentRadioButton", u"当前课表"},
                    {u"ClassRadioButton", u"班级课表"},
                    {u"TeacherRadioButton", u"教师课表"},
                    {u"CDRadioButton", u"场地课表"},
                    {u"AllRadioButton", u"总课程表"}};
    auto* kindLayout = new QHBoxLayout(kinds);
    for (int i = 0; i < 5; ++i) {
        m_radios[i] = new QRadioButton(QString::fromUtf16(options[i].text), kinds);
        m_radios[i]->setObjectName(QString::fromUtf16(options[i].name));
        kindLayout->addWidget(m_radios[i]);
    }
    auto* showBox = new QGroupBox(u"显示内容"_s, this);
    auto* showLayout = new QHBoxLayout(showBox);
    const struct {
        const char16_t* name;
        const char16_t* text;
    } shows[4] = {{u"ShowClass", u"班级名称"},
                  {u"ShowSubject", u"课程名称"},
                  {u"ShowTeacher", u"教师姓名"},
                  {u"ShowVenue", u"场地名称"}};
    for (int i = 0; i < 4; ++i) {
        m_show[i] = new QCheckBox(QString::fromUtf16(shows[i].text), showBox);
        m_show[i]->setObjectName(QString::fromUtf16(shows[i].name));
        showLayout->addWidget(m_show[i]);
    }
    auto* hintBox = new QGroupBox(verb + u"提示"_s, this);
    auto* hintLabel = new QLabel(hint, hintBox);
    hintLabel->setWordWrap(true);
    (new QVBoxLayout(hintBox))->addWidget(hintLabel);

    // The verb picks the OK text: 打印 gives 预览, and any other verb gives 导出.
    m_ok = new QPushButton(verb == u"打印"_s ? u"预览"_s : u"导出"_s, this);
    m_ok->setObjectName(u"OkBtn"_s);
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(u"取消"_s, this);
    cancel->setObjectName(u"CancelBtn"_s);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);

    // m_extra is a slot above the buttons. The export dialog puts its progress bar there, and the
    // print dialog hides it.
    m_extra = new QWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gradeBox);
    layout->addWidget(kinds);
    layout->addWidget(showBox);
    layout->addWidget(hintBox);
    layout->addWidget(m_extra);
    layout->addLayout(buttons);
    // The grade list matters only for the grade-wide options.
    auto gradeState = [this] {
        const bool current = m_radios[0]->isChecked();
        m_allGrades->setEnabled(!current);
        m_grade->setEnabled(!current && !m_allGrades->isChecked());
    };
    connect(m_allGrades, &QCheckBox::toggled, this, gradeState);
    for (QRadioButton* radio : m_radios)
        connect(radio, &QRadioButton::toggled, this, [this, gradeState](bool on) {
            gradeState();
            if (on) ShowDefaultsOfChoice();
        });
}

void TimetableChoiceDialog::ShowDefaultsOfChoice() {
    workspace::ViewKind kind = workspace::ViewKind::None;
    // The current option takes the view kind of the selected tree node. With no radio checked, the
    // kind stays None.
    if (m_radios[0]->isChecked()) kind = workspace::ViewKindOf(m_form.SelectedNode().kind);
    if (m_radios[1]->isChecked()) kind = workspace::ViewKind::ClassWeek;
    if (m_radios[2]->isChecked()) kind = workspace::ViewKind::TeacherWeek;
    if (m_radios[3]->isChecked()) kind = workspace::ViewKind::VenueWeek;
    if (m_radios[4]->isChecked()) kind = workspace::ViewKind::GradeOverview;
    const workspace::CellTextOptions o = PrintCellDefaults(kind);
    m_show[0]->setChecked(o.className);
    m_show[1]->setChecked(o.subjectName);
    m_show[2]->setChecked(o.teacherName);
    m_show[3]->setChecked(o.venueName);
}

workspace::CellTextOptions TimetableChoiceDialog::CellChoice() const {
    workspace::CellTextOptions o{m_show[0]->isChecked(), m_show[1]->isChecked(), m_show[2]->isChecked(),
                                 m_show[3]->isChecked()};
    if (!o.className && !o.subjectName && !o.teacherName && !o.venueName)
        o.subjectName = true;  // never blank cells
    return o;
}

void TimetableChoiceDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Refilling on every show picks up the grades and the selected node as they are now. The fixed
    // size then follows the filled content.
    FormShow();
    setFixedSize(sizeHint());
    app::CentreOnScreen(this);
}

void TimetableChoiceDialog::FormShow() {
    m_grade->clear();
    // Grades are listed in storage order, so grade row g sits at index g - 1.
    for (const GradeRow& g : m_form.Ws().grades) m_grade->addItem(QString::fromStdString(g.name));
    // The grade of the node shown, when there is one, else the first.
    const app::TreeNodeRef node = m_form.SelectedNode();
    int grade = 0;
    if (node.kind == app::TreeNodeRef::Grade) grade = node.row;
    // For a class node the grade comes from the class row. A class node with row 0 keeps grade 0.
    if (node.kind == app::TreeNodeRef::Class && node.row > 0) grade = m_form.Ws().Class(node.row).grade;
    // For example, grade row 3 selects index 2. With no grade found, the first entry is selected.
    m_grade->setCurrentIndex(grade > 0 ? grade - 1 : 0);
    m_allGrades->setChecked(false);
    // While the main window shows a dated week, that week is what gets printed or exported.
    setWindowTitle(windowTitle().section(u'（', 0, 0));
    if (auto* week = workspace::WeekChoice::Of(m_form); week && week->Week())
        setWindowTitle(windowTitle() + u'（' + week->Week()->Title() + u'）');
    // Checking a radio that is already checked emits no toggled, so the grade controls and
    // defaults are set directly below.
    m_radios[0]->setChecked(true);
    m_grade->setEnabled(false);
    m_allGrades->setEnabled(false);
    ShowDefaultsOfChoice();
}

PrintRequest TimetableChoiceDialog::Request() const {
    PrintRequest r;
    r.verb = m_verb;
    for (int i = 0; i < 5; ++i)
        if (m_radios[i]->isChecked()) r.option = static_cast<PrintOption>(i);
    r.gradeName = m_grade->currentText();
    // 全部年级 counts only for a non-current option, matching the state of the checkbox's enabled
    // flag.
    r.allGrades = r.option != PrintOption::Current && m_allGrades->isChecked();
    const app::TreeNodeRef node = m_form.SelectedNode();
    r.currentKind = workspace::ViewKindOf(node.kind);
    // The selected node travels with every request, even when the chosen option does not use it.
    r.currentRow = node.row;
    return r;
}

PageOptions TimetableChoiceDialog::Options() const {
    PageOptions o;
    o.cells = CellChoice();
    // The page date is today's date in the locale's short format.
    o.date = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    return o;
}

std::optional<PrintPlan> TimetableChoiceDialog::Plan() {
    const PrintPlan plan = PlanPrintJob(m_form.Ws(), Request());
    // On refusal, plan.information chooses between an information box and a warning, and no plan
    // is returned.
    if (plan.Refused()) {
        if (plan.information)
            app::Messenger::Instance().Information(this, plan.message);
        else
            app::Messenger::Instance().Warning(this, plan.message);
        return std::nullopt;
    }
    return plan;
}

// ---- TKBPrintForm ------------------------------------------------------------------------------

TKBPrintForm::TKBPrintForm(app::TMainForm& form, PrintSettings& settings, QWidget* parent)
    : TimetableChoiceDialog(form, u"打印"_s, u"课表打印提供批量打印课表的功能，极大的提高了打印效率。"_s, parent),
      m_settings(settings),
      m_showPreview([](TPreviewForm& preview) { preview.exec(); }) {
    setObjectName(u"TKBPrintForm"_s);
    setWindowTitle(u"课表打印"_s);
    // The print dialog needs no extra row, so the slot is hidden.
    m_extra->hide();
    connect(m_ok, &QPushButton::clicked, this, [this] { OkBtnClick(); });
}

void TKBPrintForm::OkBtnClick() {
    const auto plan = Plan();
    if (!plan) return;
    // A failed settings read only warns. The preview still opens with whatever m_settings holds.
    if (QString e = ReadPrintSettings(m_form.Db().Connection(), m_settings); !e.isEmpty())
        app::Messenger::Instance().Warning(this, u"读取打印设置失败：%1"_s.arg(e));
    // Pages are drawn from the working set the main window shows, not from m_form.Ws().
    TPreviewForm preview(workspace::ShownWorkingSet(m_form), plan->pages, m_settings, Options(), this);
    // m_showPreview runs the preview modally, so the dialog stays open once the preview closes.
    m_showPreview(preview);
}

// ---- TKBExportForm -----------------------------------------------------------------------------

TKBExportForm::TKBExportForm(app::TMainForm& form, QWidget* parent)
    : TimetableChoiceDialog(form, u"导出"_s, u"导出到Excel文件中可供编辑排版后打印。"_s, parent) {
    setObjectName(u"TKBExportForm"_s);
    setWindowTitle(u"课表导出"_s);
    m_progress = new QProgressBar(m_extra);
    m_progress->setObjectName(u"ProgressBar1"_s);
    auto* layout = new QVBoxLayout(m_extra);
    // Zero margins keep the bar flush with the group boxes above.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_progress);
    connect(m_ok, &QPushButton::clicked, this, [this] { OkBtnClick(); });
}

void TKBExportForm::FormShow() {
    TimetableChoiceDialog::FormShow();
    // A 0 to 1 range at value 0 shows an empty bar until an export sets the page count.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
}

void TKBExportForm::OkBtnClick() {
    const auto plan = Plan();
    if (!plan) return;
    const auto* week = workspace::WeekChoice::Of(m_form);
    // While a dated week is shown, the suggested name carries the chosen date in yyyy-MM-dd form.
    // Otherwise it is plain 课表.xlsx.
    const QString suggested = week && week->WeekShown()
                                  ? u"课表 %1.xlsx"_s.arg(week->ChosenDate().toString(u"yyyy-MM-dd"_s))
                                  : u"课表.xlsx"_s;
    const QString chosen = basedata::ChooseSaveFile(this, u"课表导出"_s, suggested);
    if (chosen.trimmed().isEmpty()) return;  // the file dialog was cancelled: nothing written
    const QString path = basedata::ExportPath(chosen);
    // One progress step per planned page, so the bar ends full when every page is written.
    const int total = static_cast<int>(plan->pages.size());
    m_progress->setRange(0, total);
    m_progress->setValue(0);
    // The wait cursor is restored right after the export, before either outcome's message.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PrintSettings settings;
    // The export reads the settings into a fresh local PrintSettings, not into a shared one, and
    // passes its address to the workbook writer.
    if (QString e = ReadPrintSettings(m_form.Db().Connection(), settings); !e.isEmpty())
        app::Messenger::Instance().Warning(this, u"读取打印设置失败：%1"_s.arg(e));
    const QString error = ExportWorkbook(
        path, workspace::ShownWorkingSet(m_form), plan->pages, Options(),
        [this](int done, int) {
            // done is the number of pages written so far, within the 0 to total range set above.
            // The second callback argument is ignored.
            m_progress->setValue(done);
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        },
        &settings);
    QApplication::restoreOverrideCursor();
    if (!error.isEmpty()) {
        app::Messenger::Instance().Warning(this, error);
        return;
    }
    app::Messenger::Instance().Information(
        this, u"课表导出完成，共导出%1张课表到文件“%2”。"_s.arg(total).arg(QDir::toNativeSeparators(path)));
}

}  // namespace kelvora::print
