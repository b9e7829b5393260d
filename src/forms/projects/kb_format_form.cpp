/*
 * Builds the "课表格式" dialog: four period-count lists, two weekend boxes and the cell size fields on
 * the left, and on the right a week grid whose time column is the only editable part. The stored
 * period times are read once in the constructor. A count change lays the grid out again and
 * refills the times from those stored times, while a weekend toggle keeps what was typed. Enter is
 * routed through keyPressEvent and the delegate's closeEditor to walk the fields, then down the
 * times, then to "确定". OKBtnClick commits an open editor, validates with ValidateFormat, gathers
 * one time per period and passes them to ApplyFormatChange before accepting.
 */
#include "forms/projects/kb_format_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "forms/shell/dialog_util.h"
#include "forms/shell/help.h"
#include "forms/shell/messenger.h"
#include "services/projects/format_change.h"

namespace kelvora::projects {
namespace {

using namespace Qt::StringLiterals;

// Grid columns: 0 holds the merged part label, 1 the period number, 2 the editable time, and the
// weekdays start at 3.
constexpr int kTimeColumn = 2;
constexpr int kFirstDayColumn = 3;

// Each item carries its number as data, so Count reads the value rather than the index. An
// out-of-range value is clamped: with from=1, to=6, a stored 9 selects index 5 ("6") and a stored
// 0 selects index 0 ("1").
QComboBox* CountList(QWidget* parent, const QString& name, int from, int to, int value) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    for (int i = from; i <= to; ++i) box->addItem(QString::number(i), i);
    box->setCurrentIndex(std::clamp(value, from, to) - from);
    return box;
}

// Header and label cells are only enabled (not selectable or editable) and get the button colour
// to set them apart from the time cells.
QTableWidgetItem* FixedCell(const QString& text, const QPalette& palette) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    item->setTextAlignment(Qt::AlignCenter);
    item->setBackground(palette.button());
    return item;
}

}  // namespace

TKBFormatForm::TKBFormatForm(QSqlDatabase db, int kbid, const ProjectFormat& format, const QString& startDir,
                             QWidget* parent)
    : QDialog(parent), m_db(std::move(db)), m_kbid(kbid), m_startDir(startDir) {
    setObjectName(u"TKBFormatForm"_s);
    setWindowTitle(u"课表格式"_s);
    auto* layout = new QHBoxLayout(this);

    // Left: the four counts, the weekend and the cell size.
    auto* left = new QVBoxLayout;
    auto addCount = [&](const QString& title, QComboBox* box) {
        auto* group = new QGroupBox(title, this);
        auto* inner = new QHBoxLayout(group);
        inner->addWidget(box);
        left->addWidget(group);
    };
    // Ranges: early 0–2, morning 1–6, afternoon 1–5, evening 0–4, so at most 17 periods.
    m_early = CountList(this, u"ZAOSHANG"_s, 0, 2, format.early);
    m_morning = CountList(this, u"SHANGWU"_s, 1, 6, format.morning);
    m_afternoon = CountList(this, u"XIAWU"_s, 1, 5, format.afternoon);
    m_evening = CountList(this, u"WANSHANG"_s, 0, 4, format.evening);
    addCount(u"早自习节数"_s, m_early);
    addCount(u"上午节数"_s, m_morning);
    addCount(u"下午节数"_s, m_afternoon);
    addCount(u"晚自习节数"_s, m_evening);

    m_saturday = new QCheckBox(u"星期六"_s, this);
    m_saturday->setObjectName(u"XING6"_s);
    m_saturday->setChecked(format.saturday);
    m_sunday = new QCheckBox(u"星期日"_s, this);
    m_sunday->setObjectName(u"XING7"_s);
    m_sunday->setChecked(format.sunday);
    auto* weekend = new QHBoxLayout;
    weekend->addWidget(m_saturday);
    weekend->addWidget(m_sunday);
    left->addLayout(weekend);

    auto sizeRow = [&](const QString& label, const QString& name, int value) {
        auto* row = new QHBoxLayout;
        auto* edit = new QLineEdit(QString::number(value), this);
        edit->setObjectName(name);
        edit->setMaximumWidth(60);
        row->addWidget(new QLabel(label, this));
        row->addWidget(edit);
        row->addWidget(new QLabel(u"像素"_s, this));
        row->addStretch();
        left->addLayout(row);
        return edit;
    };
    m_width = sizeRow(u"列宽："_s, u"CWEdit"_s, format.colW);
    m_height = sizeRow(u"行高："_s, u"RHEdit"_s, format.rowH);
    left->addStretch();
    layout->addLayout(left);

    // Right: the week layout with the period times, and the buttons.
    auto* right = new QVBoxLayout;
    m_grid = new QTableWidget(this);
    m_grid->setObjectName(u"StringGrid"_s);
    m_grid->setToolTip(u"单击修改时间"_s);
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setMinimumSectionSize(10);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // CurrentChanged is what makes MoveDownTheTimes open the next time's editor just by moving the
    // current cell; only time cells carry ItemIsEditable, so other cells never open one.
    m_grid->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                            QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed);
    // Matches LayoutGrid's widths (60+20+92 plus seven 46-pixel days) and 18 rows of 23 pixels,
    // which is the header plus the largest possible 17 periods, with a little room for the frame.
    m_grid->setMinimumSize(60 + 20 + 92 + 7 * 46 + 8, 18 * 23 + 8);
    right->addWidget(m_grid, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* help = new QPushButton(u"帮助(&H)"_s, this);
    help->setObjectName(u"HelpBtn"_s);
    // Only "确定" stays auto-default, although keyPressEvent handles Enter itself before any default
    // button is pressed.
    help->setAutoDefault(false);
    auto* ok = new QPushButton(u"确定(&O)"_s, this);
    ok->setObjectName(u"OKBtn"_s);
    m_ok = ok;
    auto* cancel = new QPushButton(u"取消(&C)"_s, this);
    cancel->setObjectName(u"CloseBtn"_s);
    cancel->setAutoDefault(false);
    buttons->addWidget(help);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    right->addLayout(buttons);
    layout->addLayout(right, 1);

    connect(help, &QPushButton::clicked, this, [this] { app::OpenUserGuide(this, m_startDir); });
    connect(ok, &QPushButton::clicked, this, &TKBFormatForm::OKBtnClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in a period time's editor stores the time (the delegate's "submit" hint); then, as
    // Enter everywhere in this dialog, it moves on: to the next period's time, or to "确定".
    connect(
        m_grid->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
        [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
            // The queued connection lets the view finish closing the editor before the current
            // cell moves on.
            if (hint == QAbstractItemDelegate::SubmitModelCache) MoveDownTheTimes();
        },
        Qt::QueuedConnection);
    // A count change shifts which period each row holds, so the times are reloaded from the store;
    // a weekend toggle leaves the rows as they are, so the typed text is carried over.
    for (QComboBox* box : {m_early, m_morning, m_afternoon, m_evening})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { LayoutGrid(true); });
    for (QCheckBox* box : {m_saturday, m_sunday})
        connect(box, &QCheckBox::toggled, this, [this] { LayoutGrid(false); });

    // FormShow: the grid for the project's format with its stored times.
    m_storedTimes = StoredPeriodTimes(m_db, m_kbid);
    // The first layout takes its times from the store.
    LayoutGrid(true);
    adjustSize();
    app::CentreOnScreen(this);
}

int TKBFormatForm::Count(const QComboBox* box) const { return box->currentData().toInt(); }

// clear() deletes every item, so when typed times must survive they are copied out first, indexed
// by row−1.
void TKBFormatForm::LayoutGrid(bool reloadTimes) {
    const int z = Count(m_early), s = Count(m_morning), x = Count(m_afternoon), w = Count(m_evening);
    const int periods = z + s + x + w;
    QStringList typed;
    if (!reloadTimes)
        for (int r = 1; r < m_grid->rowCount(); ++r)
            typed << (m_grid->item(r, kTimeColumn) ? m_grid->item(r, kTimeColumn)->text() : QString());

    QStringList days = {u"星期一"_s, u"星期二"_s, u"星期三"_s, u"星期四"_s, u"星期五"_s};
    if (m_saturday->isChecked()) days << u"星期六"_s;
    if (m_sunday->isChecked()) days << u"星期日"_s;

    // Spans belong to the view and are not removed by clear(), so the old part merges are dropped
    // explicitly.
    m_grid->clearSpans();
    m_grid->clear();
    // With no periods, two blank rows are shown without grid lines; keyPressEvent checks showGrid
    // so that Enter skips the empty grid.
    if (periods == 0) {
        m_grid->setRowCount(2);
        m_grid->setColumnCount(kFirstDayColumn + int(days.size()));
        m_grid->setShowGrid(false);
        return;
    }
    m_grid->setShowGrid(true);
    m_grid->setRowCount(periods + 1);
    m_grid->setColumnCount(kFirstDayColumn + int(days.size()));
    const QPalette pal = palette();
    m_grid->setColumnWidth(0, 60);
    m_grid->setColumnWidth(1, 20);
    m_grid->setColumnWidth(kTimeColumn, 92);  // room for "08:00-08:45"
    for (int c = kFirstDayColumn; c < m_grid->columnCount(); ++c) m_grid->setColumnWidth(c, 46);
    for (int r = 0; r <= periods; ++r) m_grid->setRowHeight(r, 23);

    m_grid->setItem(0, 0, FixedCell(u"节次"_s, pal));
    m_grid->setSpan(0, 0, 1, 2);
    m_grid->setItem(0, kTimeColumn, FixedCell(u"时间"_s, pal));
    for (int i = 0; i < days.size(); ++i) m_grid->setItem(0, kFirstDayColumn + i, FixedCell(days[i], pal));

    // Column 0: one merged cell per part; column 1: numbers (the afternoon continues the morning's).
    struct PartRows {
        QString label;
        int count;
        int firstNumber;
    };
    // The afternoon continues the morning's numbering, while early and evening restart at 1. For
    // example, with s=4 and x=3 the afternoon rows read 5, 6, 7.
    const PartRows parts[] = {
        {u"早自习"_s, z, 1}, {u"上午"_s, s, 1}, {u"下午"_s, x, s + 1}, {u"晚自习"_s, w, 1}};
    int row = 1;
    for (const PartRows& part : parts) {
        if (part.count == 0) continue;
        m_grid->setItem(row, 0, FixedCell(part.label, pal));
        // A span is only set for parts with more than one row.
        if (part.count > 1) m_grid->setSpan(row, 0, part.count, 1);
        for (int i = 0; i < part.count; ++i) {
            m_grid->setItem(row + i, 1, FixedCell(QString::number(part.firstNumber + i), pal));
            for (int c = kFirstDayColumn; c < m_grid->columnCount(); ++c) {
                // Day cells are enabled but not selectable, so clicking one neither selects it nor
                // opens an editor.
                auto* cell = new QTableWidgetItem;
                cell->setFlags(Qt::ItemIsEnabled);
                m_grid->setItem(row + i, c, cell);
            }
        }
        row += part.count;
    }
    // Rows run through the periods in order (early, morning, afternoon, evening), so row r is
    // period r of the stored hash. A missing key yields an empty text, as does a row beyond the
    // typed list.
    for (int r = 1; r <= periods; ++r) {
        const QString text =
            reloadTimes ? m_storedTimes.value(r) : (r - 1 < typed.size() ? typed[r - 1] : QString());
        auto* time = new QTableWidgetItem(text);
        time->setTextAlignment(Qt::AlignCenter);
        time->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        m_grid->setItem(r, kTimeColumn, time);
    }
}

void TKBFormatForm::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Keypad Enter carries KeypadModifier, so it is masked out. Enter with any other modifier, and
    // every other key, goes to QDialog's own handling.
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier)) {
        QDialog::keyPressEvent(event);
        return;
    }
    QWidget* focus = focusWidget();
    // A focused button is clicked, so Enter on "帮助" opens the guide rather than confirming.
    if (auto* button = qobject_cast<QPushButton*>(focus)) {
        button->click();
        return;
    }
    // This covers the grid itself and an open cell editor, which is a descendant of the grid.
    if (focus == m_grid || m_grid->isAncestorOf(focus)) {
        MoveDownTheTimes();
        return;
    }
    // The Enter order runs through these fields. The last one (row height) leads into the first
    // time when the grid has periods, or otherwise to "确定". An unlisted widget gives at=−1, which
    // also falls through to "确定".
    const QList<QWidget*> fields = {m_early,    m_morning, m_afternoon, m_evening,
                                    m_saturday, m_sunday,  m_width,     m_height};
    const qsizetype at = fields.indexOf(focus);
    if (at >= 0 && at + 1 < fields.size()) {
        fields[at + 1]->setFocus(Qt::TabFocusReason);
    } else if (at + 1 == fields.size() && m_grid->rowCount() > 1 && m_grid->showGrid()) {
        m_grid->setFocus(Qt::TabFocusReason);
        m_grid->setCurrentCell(1, kTimeColumn);
    } else {
        m_ok->setFocus(Qt::TabFocusReason);
    }
}

void TKBFormatForm::MoveDownTheTimes() {
    // With no current cell, currentRow is −1 and next is 0, which fails the check. Example: with 8
    // periods, rowCount is 9; from row 8, next is 9, so the focus goes to "确定".
    const int next = m_grid->currentRow() + 1;
    if (next >= 1 && next < m_grid->rowCount()) {
        m_grid->setFocus(Qt::TabFocusReason);
        m_grid->setCurrentCell(next, kTimeColumn);  // opens the next time's editor
        return;
    }
    m_ok->setFocus(Qt::TabFocusReason);
}

// Emitting the delegate's commitData makes the view write the editor's text into its item, as a
// normal commit would, so OKBtnClick reads what is on screen.
void TKBFormatForm::CommitOpenEditor() {
    // An open editor is a child of the grid's viewport (the focus may have gone elsewhere).
    for (QWidget* editor : m_grid->viewport()->findChildren<QLineEdit*>())
        if (editor->isVisible()) emit m_grid->itemDelegate()->commitData(editor);
}

// Validation failure shows a warning and keeps the dialog open with nothing changed. Times are
// read for format.PeriodCount() rows of the validated format, with empty text for a row that has
// no item. If ApplyFormatChange reports an error, the dialog also stays open; only success
// accepts.
void TKBFormatForm::OKBtnClick() {
    CommitOpenEditor();
    FormatInput input;
    input.early = Count(m_early);
    input.morning = Count(m_morning);
    input.afternoon = Count(m_afternoon);
    input.evening = Count(m_evening);
    input.saturday = m_saturday->isChecked();
    input.sunday = m_sunday->isChecked();
    input.colW = m_width->text();
    input.rowH = m_height->text();
    ProjectFormat format;
    if (QString refusal = ValidateFormat(input, &format); !refusal.isEmpty()) {
        app::Messenger::Instance().Warning(this, refusal);
        return;
    }
    QStringList times;
    for (int r = 1; r <= format.PeriodCount(); ++r)
        times << (m_grid->item(r, kTimeColumn) ? m_grid->item(r, kTimeColumn)->text() : QString());
    if (QString err = ApplyFormatChange(m_db, m_kbid, format, times); !err.isEmpty()) {
        app::Messenger::Instance().Error(this, u"课表格式没有改变：\n"_s + err);
        return;
    }
    accept();
}

}  // namespace kelvora::projects
