/*
 * Shows the dated changes of one teacher or one class over a date range as a table, and prints it
 * or writes it to PDF. The radio buttons choose teacher or class, FillNames refills the name list
 * to match, and every change of radio, name or date calls Refresh. Refresh and the print and PDF
 * commands all build their table through Slip, so each of them uses the controls exactly as they
 * stand at that moment.
 */
#include "forms/absence/slip_form.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "forms/common/file_chooser.h"
#include "forms/shell/messenger.h"
#include "services/absence/absence_service.h"
#include "services/print/page_painter.h"
#include "services/views/name_order.h"
#include "services/views/view_layout.h"

using namespace Qt::StringLiterals;

namespace kelvora::absenceui {

namespace {

// Each date field starts on today, opens a pop-up calendar that begins on Monday, and shows
// ISO-style dates.
QDateEdit* DateField(QWidget* parent, const QString& name) {
    auto* edit = new QDateEdit(QDate::currentDate(), parent);
    edit->setObjectName(name);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(u"yyyy-MM-dd"_s);
    edit->calendarWidget()->setFirstDayOfWeek(Qt::Monday);
    edit->setMinimumWidth(120);
    return edit;
}

}  // namespace

TChangeSlipForm::TChangeSlipForm(const absence::AbsenceService& service, const QString& projectName,
                                 QWidget* parent)
    : QDialog(parent), m_service(service), m_project(projectName) {
    setObjectName(u"TChangeSlipForm"_s);
    setWindowTitle(u"代课单/调课通知"_s);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(1000, 560);
    // The default PDF chooser; SetPdfPathChooser can replace it, and an empty chooser makes
    // PdfBtnClick return without writing.
    m_choosePdf = [](QWidget* p, const QString& proposed) {
        return forms::ChooseFileSafely(p, forms::FileDialogMode::Save, u"导出PDF"_s, proposed,
                                       u"PDF 文件 (*.pdf)"_s);
    };

    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    m_teacherRadio = new QRadioButton(u"教师代课单(&T)"_s, this);
    m_teacherRadio->setObjectName(u"TeacherRadio"_s);
    m_classRadio = new QRadioButton(u"班级调课通知(&L)"_s, this);
    m_classRadio->setObjectName(u"ClassRadio"_s);
    m_teacherRadio->setChecked(true);
    m_name = new QComboBox(this);
    m_name->setObjectName(u"NameCombo"_s);
    m_name->setMinimumWidth(160);
    m_from = DateField(this, u"FromDate"_s);
    m_to = DateField(this, u"ToDate"_s);
    row->addWidget(m_teacherRadio);
    row->addWidget(m_classRadio);
    row->addWidget(m_name);
    row->addSpacing(12);
    row->addWidget(new QLabel(u"日期："_s, this));
    row->addWidget(m_from);
    row->addWidget(new QLabel(u"至"_s, this));
    row->addWidget(m_to);
    row->addStretch(1);
    layout->addLayout(row);

    m_grid = new QTableWidget(this);
    m_grid->setObjectName(u"SlipGrid"_s);
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_grid, 1);

    auto* buttons = new QHBoxLayout;
    auto* print = new QPushButton(u"打印(&P)..."_s, this);
    print->setObjectName(u"PrintBtn"_s);
    auto* pdf = new QPushButton(u"导出PDF(&F)..."_s, this);
    pdf->setObjectName(u"PdfBtn"_s);
    auto* close = new QPushButton(u"关闭(&C)"_s, this);
    close->setObjectName(u"CloseBtn"_s);
    // With auto-default off, pressing Enter in a field does not trigger Print.
    for (QPushButton* b : {print, pdf, close}) b->setAutoDefault(false);
    buttons->addWidget(print);
    buttons->addWidget(pdf);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // When the service has a term, both dates are kept between its first Monday and its last day.
    // A start date of today that falls outside the term is moved into that range.
    if (const auto& term = service.Term()) {
        for (QDateEdit* e : {m_from, m_to}) e->setDateRange(term->FirstMonday(), term->LastDay());
    }
    // The list is filled before the signals are connected, so this first fill triggers no Refresh;
    // a single Refresh runs at the end.
    FillNames();
    // Only the teacher radio is connected. Because the two radios exclude each other, each switch
    // fires this once, whichever way it goes.
    connect(m_teacherRadio, &QRadioButton::toggled, this, [this] {
        FillNames();
        Refresh();
    });
    connect(m_name, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
    connect(m_from, &QDateEdit::dateChanged, this, [this] { Refresh(); });
    connect(m_to, &QDateEdit::dateChanged, this, [this] { Refresh(); });
    connect(print, &QPushButton::clicked, this, &TChangeSlipForm::PrintBtnClick);
    connect(pdf, &QPushButton::clicked, this, &TChangeSlipForm::PdfBtnClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    Refresh();
}

void TChangeSlipForm::FillNames() {
    // Blocking the combo keeps clear and addItem from firing a Refresh for every item; callers
    // refresh once afterwards.
    const QSignalBlocker block(m_name);
    m_name->clear();
    const WorkingSet& ws = m_service.Ws();
    if (m_teacherRadio->isChecked()) {
        // Each item's data holds the teacher or class index, and Slip reads it back as `who`.
        for (int t : app::TeacherRowsByName(ws))
            m_name->addItem(QString::fromStdString(ws.Teacher(t).name), t);
    } else {
        for (int c : workspace::ClassesInGradeOrder(ws))
            m_name->addItem(QString::fromStdString(ws.Class(c).name), c);
    }
}

void TChangeSlipForm::Choose(int teacher, int klass, const QDate& from, const QDate& to) {
    {
        // Signals stay blocked while the radio and both dates are set, so nothing refreshes on a
        // half-set state; one FillNames and one Refresh follow.
        const QSignalBlocker b1(m_teacherRadio), b2(m_classRadio), b3(m_from), b4(m_to);
        (teacher > 0 ? m_teacherRadio : m_classRadio)->setChecked(true);
        m_from->setDate(from);
        m_to->setDate(to);
    }
    FillNames();
    const int want = teacher > 0 ? teacher : klass;
    const int at = m_name->findData(want);
    // When the index is not in the list, the selection stays on the first item that FillNames
    // added.
    if (at >= 0) m_name->setCurrentIndex(at);
    Refresh();
}

print::SlipTable TChangeSlipForm::Slip() const {
    // If the list is empty, the current data is invalid and becomes 0.
    const int who = m_name->currentData().toInt();
    QDate from = m_from->date(), to = m_to->date();
    // A reversed range is read the same way as a forward one; for example, from the 10th to the
    // 3rd gives the slip for the 3rd to the 10th.
    if (to < from) std::swap(from, to);
    const absence::ChangeSlip slip = m_teacherRadio->isChecked() ? m_service.TeacherSlip(who, from, to)
                                                                 : m_service.ClassSlip(who, from, to);
    return print::SlipTableOf(m_service, slip, m_project);
}

void TChangeSlipForm::Refresh() {
    const print::SlipTable t = Slip();
    // clear removes both the items and the header labels. The columns are then rebuilt from the
    // table's heads, because teacher and class slips may have different heads.
    m_grid->clear();
    m_grid->setColumnCount(static_cast<int>(t.heads.size()));
    m_grid->setHorizontalHeaderLabels(t.heads);
    m_grid->setRowCount(static_cast<int>(t.rows.size()));
    // The inner loop runs to each row's own length, so a short row leaves its last cells empty.
    for (int r = 0; r < static_cast<int>(t.rows.size()); ++r)
        for (int c = 0; c < t.rows[static_cast<std::size_t>(r)].size(); ++c)
            m_grid->setItem(r, c, new QTableWidgetItem(t.rows[static_cast<std::size_t>(r)][c]));
    m_grid->resizeColumnsToContents();
    // An empty table title falls back to the dialog's default title.
    setWindowTitle(t.title.isEmpty() ? u"代课单/调课通知"_s : t.title);
}

void TChangeSlipForm::PdfBtnClick() {
    const print::SlipTable t = Slip();
    // The proposed file name comes from the slip title passed through SafeFileName.
    QString path = m_choosePdf ? m_choosePdf(this, print::SafeFileName(t.title) + u".pdf"_s) : QString();
    if (path.trimmed().isEmpty()) return;
    // The .pdf extension is added when the chosen path lacks it, in any letter case.
    if (!path.endsWith(u".pdf"_s, Qt::CaseInsensitive)) path += u".pdf"_s;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString error = print::WriteSlipsPdf(path, {t}, print::PrintSettings{});
    // The wait cursor is restored before any message box appears.
    QApplication::restoreOverrideCursor();
    if (!error.isEmpty()) {
        app::Messenger::Instance().Warning(this, error);
        return;
    }
    app::Messenger::Instance().Information(this, u"已导出到“%1”。"_s.arg(QDir::toNativeSeparators(path)));
}

void TChangeSlipForm::PrintBtnClick() {
    QPrinter printer(QPrinter::HighResolution);
    // The document is named after the slip title, taken from the current controls.
    printer.setDocName(Slip().title);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
    // The paint callback calls Slip again each time it paints, so the preview follows the controls
    // as they stand then. A paint error is shown as a warning.
    forms::ExecPrintPreview(this, printer, u"打印预览"_s, QSize(900, 700), [this](QPrinter* p) {
        if (QString e = print::PaintSlips(*p, {Slip()}, print::PrintSettings{}); !e.isEmpty())
            app::Messenger::Instance().Warning(this, e);
    });
}

}  // namespace kelvora::absenceui
