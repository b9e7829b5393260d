/*
 * Edits the stored print settings: paper type and size, orientation, cell sizes, title and table
 * fonts, overview paper and fit per kind, and grids per sheet. The constructor only builds and
 * wires widgets. Each showEvent calls FormShow, which reloads m_settings from the database and
 * copies it into the widgets. Font picks are kept in m_titleFont and m_tableFont until OK.
 * OKBtnClick validates the paper fields, builds a full copy of the settings from the widgets and
 * writes it with WritePrintSettings. Only after a successful write does it replace the caller's
 * m_settings and close.
 */
#include "forms/print/print_set_form.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include "forms/shell/dialog_util.h"
#include "forms/shell/messenger.h"
#include "services/print/print_fonts.h"

namespace kelvora::print {

using namespace Qt::StringLiterals;

namespace {

// A sheet of paper, upright or lying, with lines of text on it.
QPixmap OrientationPicture(bool landscape) {
    // The sheet's sides swap between orientations and it is centred in a 56-pixel square; upright
    // 38 by 52 gives left (56-38)/2 = 9 and top 2.
    const QSize sheet = landscape ? QSize(52, 38) : QSize(38, 52);
    QPixmap pixmap(56, 56);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QRect r((56 - sheet.width()) / 2, (56 - sheet.height()) / 2, sheet.width(), sheet.height());
    p.fillRect(r, Qt::white);
    p.setPen(QPen(Qt::darkGray, 1));
    // Shrunk by one pixel so the 1-pixel border stays inside the sheet's right and bottom edges.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(QPen(QColor(90, 110, 160), 2));
    // Lines start 8 pixels below the top, every 6 pixels, until within about 4 of the bottom,
    // indented 6 on each side; upright (top 2, bottom 53) draws at y 10, 16, 22, 28, 34, 40, 46.
    for (int y = r.top() + 8; y < r.bottom() - 4; y += 6) p.drawLine(r.left() + 6, y, r.right() - 6, y);
    return pixmap;
}

// Cancelling the font dialog returns nullopt and keeps everything. Cancelling only the colour
// dialog yields an invalid QColor, which is skipped, so the new font keeps the old colour.
std::optional<FontSetting> PickFontWithDialogs(const FontSetting& current, QWidget* parent) {
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, FontDialogStart(current), parent, u"字体"_s);
    if (!ok) return std::nullopt;
    FontSetting chosen = TakeDialogFont(current, font);
    const QColor color = QColorDialog::getColor(ToQColor(current.color), parent, u"字体颜色"_s);
    if (color.isValid()) chosen.color = FromQColor(color);
    return chosen;
}

// One decimal place: 21 gives "21.0" and 29.7 gives "29.7".
QString CmText(double cm) { return QString::number(cm, 'f', 1); }

}  // namespace

TPrintSetForm::TPrintSetForm(const QSqlDatabase& db, PrintSettings& settings, QWidget* parent)
    : QDialog(parent), m_db(db), m_settings(settings), m_pickFont(PickFontWithDialogs) {
    setObjectName(u"TPrintSetForm"_s);
    setWindowTitle(u"打印设置"_s);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* paper = new QGroupBox(u"纸张"_s, this);
    m_ps = new QComboBox(paper);
    m_ps->setObjectName(u"PS"_s);
    m_ps->addItems(PaperNames());
    m_ps->setMaxVisibleItems(14);
    // Only digits and dots get through, so "21..5" can still be typed; CheckPaperFields in
    // OKBtnClick decides whether a value is usable.
    auto* numbers = new QRegularExpressionValidator(QRegularExpression(u"[0-9.]*"_s), this);
    auto makeField = [&](const QString& name) {
        auto* field = new QLineEdit(paper);
        field->setObjectName(name);
        field->setValidator(numbers);
        field->setMaximumWidth(80);
        return field;
    };
    m_paperW = makeField(u"PaperW"_s);
    m_paperH = makeField(u"PaperH"_s);
    auto withUnit = [&](QLineEdit* field, const QString& unit) {
        auto* row = new QHBoxLayout;
        row->addWidget(field);
        row->addWidget(new QLabel(unit, paper));
        row->addStretch();
        return row;
    };
    auto* paperForm = new QFormLayout(paper);
    paperForm->addRow(u"类型："_s, m_ps);
    paperForm->addRow(u"宽度："_s, withUnit(m_paperW, u"厘米"_s));
    paperForm->addRow(u"高度："_s, withUnit(m_paperH, u"厘米"_s));

    auto* orientation = new QGroupBox(u"方向"_s, this);
    m_r1 = new QRadioButton(u"纵向"_s, orientation);
    m_r1->setObjectName(u"R1"_s);
    m_r2 = new QRadioButton(u"横向"_s, orientation);
    m_r2->setObjectName(u"R2"_s);
    m_image1 = new QLabel(orientation);
    m_image1->setObjectName(u"Image1"_s);
    m_image1->setPixmap(OrientationPicture(false));
    m_image2 = new QLabel(orientation);
    m_image2->setObjectName(u"Image2"_s);
    m_image2->setPixmap(OrientationPicture(true));
    auto* orientationLayout = new QHBoxLayout(orientation);
    auto* radios = new QVBoxLayout;
    radios->addWidget(m_r1);
    radios->addWidget(m_r2);
    orientationLayout->addLayout(radios);
    orientationLayout->addWidget(m_image1);
    orientationLayout->addWidget(m_image2);
    orientationLayout->addStretch();

    auto* table = new QGroupBox(u"表格"_s, this);
    auto makeSpin = [&](const QString& name) {
        auto* spin = new QSpinBox(table);
        spin->setObjectName(name);
        // QSpinBox clamps to kMinCellSize..kMaxCellSize, so a stored size outside that range is
        // shown clamped and saved clamped on OK.
        spin->setRange(kMinCellSize, kMaxCellSize);
        spin->setSuffix(u" 像素"_s);
        return spin;
    };
    m_colW = makeSpin(u"TColW"_s);
    m_rowH = makeSpin(u"TRowH"_s);
    auto* tableForm = new QFormLayout(table);
    tableForm->addRow(u"列宽："_s, m_colW);
    tableForm->addRow(u"行高："_s, m_rowH);

    auto* fonts = new QGroupBox(u"字体"_s, this);
    auto* titleBtn = new QPushButton(u"标题字体"_s, fonts);
    titleBtn->setObjectName(u"TitleFontBtn"_s);
    auto* tableBtn = new QPushButton(u"表格字体"_s, fonts);
    tableBtn->setObjectName(u"TableFontBtn"_s);
    m_titleSample = new QLabel(fonts);
    m_tableSample = new QLabel(fonts);
    auto* fontGrid = new QGridLayout(fonts);
    fontGrid->addWidget(titleBtn, 0, 0);
    fontGrid->addWidget(m_titleSample, 0, 1);
    fontGrid->addWidget(tableBtn, 1, 0);
    fontGrid->addWidget(m_tableSample, 1, 1);
    fontGrid->setColumnStretch(1, 1);

    // Overviews get their own paper and a fit per kind, so a whole week of the school can go on
    // one sheet without narrowing every week grid too.
    auto* overview = new QGroupBox(u"总表"_s, this);
    m_overviewPs = new QComboBox(overview);
    m_overviewPs->setObjectName(u"OverviewPS"_s);
    QStringList named = PaperNames();
    // Custom paper is left out because OKBtnClick takes the overview size from PaperSizeCm by name
    // alone; there are no overview width or height fields.
    named.removeAll(QString::fromUtf16(kCustomPaper));
    m_overviewPs->addItems(named);
    m_overviewPs->setMaxVisibleItems(14);
    m_overviewOrientation = new QComboBox(overview);
    m_overviewOrientation->setObjectName(u"OverviewOrientation"_s);
    m_overviewOrientation->addItems({u"自动"_s, u"纵向"_s, u"横向"_s});
    auto* overviewForm = new QFormLayout(overview);
    overviewForm->addRow(u"纸张："_s, m_overviewPs);
    overviewForm->addRow(u"方向："_s, m_overviewOrientation);
    const struct {
        const char16_t* name;
        const char16_t* label;
    } fits[3] = {{u"ClassFit", u"班级总表："}, {u"TeacherFit", u"教师总表："}, {u"VenueFit", u"场地总表："}};
    for (int i = 0; i < 3; ++i) {
        m_fits[i] = new QComboBox(overview);
        m_fits[i]->setObjectName(QString::fromUtf16(fits[i].name));
        m_fits[i]->addItems({u"分页打印"_s, u"缩放到一页宽"_s, u"缩放到一页"_s});
        overviewForm->addRow(QString::fromUtf16(fits[i].label), m_fits[i]);
    }

    auto* arrangement = new QGroupBox(u"课表排版"_s, this);
    m_perSheet = new QComboBox(arrangement);
    m_perSheet->setObjectName(u"GridsPerSheet"_s);
    m_perSheet->addItems({u"每页1张课表"_s, u"每页2张课表"_s, u"每页4张课表"_s});
    m_fill = new QCheckBox(u"填满整页"_s, arrangement);
    m_fill->setObjectName(u"FillPage"_s);
    auto* arrangementLayout = new QVBoxLayout(arrangement);
    arrangementLayout->addWidget(m_perSheet);
    arrangementLayout->addWidget(m_fill);
    arrangementLayout->addStretch();
    // Two or four grids to a sheet always fill their share of it.
    connect(m_perSheet, &QComboBox::currentIndexChanged, this, [this](int i) { m_fill->setEnabled(i == 0); });

    m_ok = new QPushButton(u"确定(&O)"_s, this);
    m_ok->setObjectName(u"OKBtn"_s);
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(u"取消(&C)"_s, this);
    cancel->setObjectName(u"CancelBtn"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);

    auto* grid = new QGridLayout;
    grid->addWidget(paper, 0, 0);
    grid->addWidget(orientation, 0, 1);
    grid->addWidget(table, 1, 0);
    grid->addWidget(fonts, 1, 1);
    grid->addWidget(overview, 2, 0);
    grid->addWidget(arrangement, 2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // Fixed to the layout's size hint, widened to at least 520 pixels.
    setFixedSize(sizeHint().expandedTo(QSize(520, 0)));

    // activated fires only on a user's pick, not on setCurrentIndex in FormShow, so showing the
    // stored paper never overwrites the stored custom width and height.
    connect(m_ps, &QComboBox::activated, this, [this] { PSChange(); });
    // Both radios go to R1Click, which reads the checked state itself and ignores a click that
    // changes nothing.
    connect(m_r1, &QRadioButton::clicked, this, [this] { R1Click(); });
    connect(m_r2, &QRadioButton::clicked, this, [this] { R1Click(); });
    connect(titleBtn, &QPushButton::clicked, this, [this] { TitleFontClick(); });
    connect(tableBtn, &QPushButton::clicked, this, [this] { TableFontClick(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TPrintSetForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs on every show, so reopening the dialog reloads from the database and drops font picks
    // from a visit that was cancelled.
    FormShow();
    app::CentreOnScreen(this);
}

void TPrintSetForm::FormShow() {
    // A read error is only a warning; the widgets are then filled from whatever m_settings already
    // holds.
    if (QString e = ReadPrintSettings(m_db, m_settings); !e.isEmpty())
        app::Messenger::Instance().Warning(this, u"读取打印设置失败：%1"_s.arg(e));
    const int index = m_ps->findText(m_settings.paperName);
    // A paper name not in the list falls back to list index 1.
    m_ps->setCurrentIndex(index >= 0 ? index : 1);
    m_landscape = m_settings.Landscape();
    // The stored width and height are passed along so they are available when the paper is custom.
    const QSizeF cm =
        PaperSizeCm(m_ps->currentText(), m_landscape, QSizeF(m_settings.paperWidth, m_settings.paperHeight));
    m_paperW->setText(CmText(cm.width()));
    m_paperH->setText(CmText(cm.height()));
    const bool custom = m_ps->currentText() == QString::fromUtf16(kCustomPaper);
    m_paperW->setEnabled(custom);
    m_paperH->setEnabled(custom);
    (m_landscape ? m_r2 : m_r1)->setChecked(true);
    ShowOrientationPicture();
    m_colW->setValue(m_settings.colW);
    m_rowH->setValue(m_settings.rowH);
    m_titleFont = m_settings.titleFont;
    m_tableFont = m_settings.tableFont;
    ShowFontSamples();
    const int paper = m_overviewPs->findText(m_settings.overviewPaperName);
    // An overview paper name not in the list falls back to A4.
    m_overviewPs->setCurrentIndex(paper >= 0 ? paper : m_overviewPs->findText(u"A4"_s));
    // Index 0 is automatic and 1 is portrait; any other stored orientation shows as 横向.
    m_overviewOrientation->setCurrentIndex(OverviewOrientationIsAuto(m_settings) ? 0
                                           : m_settings.overviewOrientation == QString::fromUtf16(kPortrait)
                                               ? 1
                                               : 2);
    m_fits[0]->setCurrentIndex(static_cast<int>(m_settings.classFit));
    m_fits[1]->setCurrentIndex(static_cast<int>(m_settings.teacherFit));
    m_fits[2]->setCurrentIndex(static_cast<int>(m_settings.venueFit));
    // 4 maps to index 2, 2 maps to index 1, and any other count shows as one grid per sheet;
    // OKBtnClick maps back the same way.
    m_perSheet->setCurrentIndex(m_settings.gridsPerSheet == 4 ? 2 : m_settings.gridsPerSheet == 2 ? 1 : 0);
    m_fill->setChecked(m_settings.fillPage);
    // Set here as well because currentIndexChanged does not fire when the combo already has that
    // index.
    m_fill->setEnabled(m_perSheet->currentIndex() == 0);
}

// A named paper shows its size in the current orientation and locks the fields; a custom paper
// keeps whatever is typed and unlocks them.
void TPrintSetForm::ShowSizeOf(const QString& paper) {
    const bool custom = paper == QString::fromUtf16(kCustomPaper);
    if (!custom) {
        const QSizeF cm = PaperSizeCm(paper, m_landscape);
        m_paperW->setText(CmText(cm.width()));
        m_paperH->setText(CmText(cm.height()));
    }
    m_paperW->setEnabled(custom);
    m_paperH->setEnabled(custom);
}

void TPrintSetForm::PSChange() { ShowSizeOf(m_ps->currentText()); }

void TPrintSetForm::ShowOrientationPicture() {
    m_image1->setVisible(!m_landscape);
    m_image2->setVisible(m_landscape);
}

void TPrintSetForm::R1Click() {
    const bool landscape = m_r2->isChecked();
    // Clicking the radio that is already checked changes nothing. Otherwise the two texts swap,
    // for custom values too: 21.0 by 29.7 becomes 29.7 by 21.0.
    if (landscape == m_landscape) return;
    m_landscape = landscape;
    ShowOrientationPicture();
    const QString w = m_paperW->text();
    m_paperW->setText(m_paperH->text());
    m_paperH->setText(w);
}

void TPrintSetForm::ShowFontSamples() {
    auto show = [](QLabel* label, const FontSetting& f) {
        label->setText(u"%1 %2 磅"_s.arg(f.name).arg(f.size));
        QFont font = PrintFont(f, 14);
        label->setFont(font);
        label->setStyleSheet(u"color: %1"_s.arg(ToQColor(f.color).name()));
    };
    show(m_titleSample, m_titleFont);
    show(m_tableSample, m_tableFont);
}

void TPrintSetForm::TitleFontClick() {
    // A cancelled pick keeps the previous font; the samples are redrawn either way.
    if (auto f = m_pickFont(m_titleFont, this)) m_titleFont = *f;
    ShowFontSamples();
}

void TPrintSetForm::TableFontClick() {
    if (auto f = m_pickFont(m_tableFont, this)) m_tableFont = *f;
    ShowFontSamples();
}

void TPrintSetForm::OKBtnClick() {
    if (QString e = CheckPaperFields(m_paperW->text(), m_paperH->text()); !e.isEmpty()) {
        app::Messenger::Instance().Warning(this, e);
        (CheckPaperFields(m_paperW->text(), u"1"_s).isEmpty() ? m_paperH : m_paperW)->setFocus();
        return;
    }
    // Starting from a copy lets fields without a widget here keep their values, and leaves
    // m_settings untouched if the write fails.
    PrintSettings next = m_settings;
    next.paperName = m_ps->currentText();
    next.paperWidth = m_paperW->text().trimmed().toDouble();
    next.paperHeight = m_paperH->text().trimmed().toDouble();
    // Portrait only when R1 is checked, otherwise landscape.
    next.orientation = QString::fromUtf16(m_r1->isChecked() ? kPortrait : kLandscape);
    next.colW = m_colW->value();
    next.rowH = m_rowH->value();
    next.titleFont = m_titleFont;
    next.tableFont = m_tableFont;
    next.overviewPaperName = m_overviewPs->currentText();
    const int orientation = m_overviewOrientation->currentIndex();
    next.overviewOrientation =
        orientation == 0 ? QString() : QString::fromUtf16(orientation == 1 ? kPortrait : kLandscape);
    // Landscape is assumed for both automatic and 横向, so automatic A4 stores the lying size, 29.7
    // by 21.0.
    const QSizeF overviewCm = PaperSizeCm(next.overviewPaperName, orientation != 1);
    next.overviewPaperWidth = overviewCm.width();
    next.overviewPaperHeight = overviewCm.height();
    next.classFit = static_cast<OverviewFit>(m_fits[0]->currentIndex());
    next.teacherFit = static_cast<OverviewFit>(m_fits[1]->currentIndex());
    next.venueFit = static_cast<OverviewFit>(m_fits[2]->currentIndex());
    // Inverse of the grids-per-sheet mapping in FormShow.
    next.gridsPerSheet = m_perSheet->currentIndex() == 2 ? 4 : m_perSheet->currentIndex() == 1 ? 2 : 1;
    next.fillPage = m_fill->isChecked();
    // The raw field texts are passed alongside the numbers already parsed into next.
    if (QString e = WritePrintSettings(m_db, next, m_paperW->text(), m_paperH->text()); !e.isEmpty()) {
        app::Messenger::Instance().Warning(this, u"保存打印设置失败：%1"_s.arg(e));
        return;
    }
    // Replaced only after a successful write, so the settings shared with the print commands match
    // the stored rows.
    m_settings = next;
    accept();
}

}  // namespace kelvora::print
