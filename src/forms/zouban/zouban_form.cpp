/*
 * A dialog for one grade's subject choices and walking classes, with three tabs: students and
 * their choices, combination and course counts, and forming teaching classes into blocks. Reload
 * loads the grade picked in the combo box into m_grade and refills every tab from it and from the
 * stored forming; each fill and command reads m_grade and does nothing without it. Forming runs
 * PrepareForming, then FormTeachingClasses either inline or on a QtConcurrent thread watched by a
 * QFutureWatcher, and FormingDone stores the outcome and restores the controls. m_running blocks a
 * second run, and m_cancel is the stop flag shared with the run. InstallZoubanCommands adds a menu
 * whose three items open the dialog on one of its pages.
 */
#include "forms/zouban/zouban_form.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFutureWatcher>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "forms/common/dialog_host.h"
#include "forms/shell/main_form.h"
#include "forms/shell/messenger.h"
#include "services/zouban/student_sheet.h"
#include "store/database.h"

using namespace Qt::StringLiterals;

namespace kelvora::zoubanui {

namespace {

// A bar strip in a table cell: the cell's number (Qt::UserRole) against the column's largest.
class BarDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Bars are scaled against this value, which FillStatistics sets. paint draws no bar when it is
    // 0 or less.
    int largest = 1;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        // The bar length comes from the number in Qt::UserRole, not from the cell text; a zero or
        // negative value draws no bar.
        const int value = index.data(Qt::UserRole).toInt();
        if (value <= 0 || largest <= 0) return;
        // The bar is inset 3 px at the sides and 4 px at top and bottom, and its width is
        // proportional. For example, a 200 px inset width with value 30 against largest 60 gives
        // 100 px. It is never narrower than 2 px, so a small count still shows.
        QRect bar = option.rect.adjusted(3, 4, -3, -4);
        bar.setWidth(std::max(2, bar.width() * value / largest));
        // save and restore keep the antialiasing change and the fill from reaching the painting of
        // other cells.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->fillRect(bar, QColor(0x4f, 0x81, 0xbd));
        painter->restore();
    }
};

// Tables start with no rows and take their column count from the header list. Cells are read-only,
// selection takes whole rows, rows are 22 px high, and row numbers are hidden.
QTableWidget* MakeTable(const QStringList& headers, QWidget* parent) {
    auto* t = new QTableWidget(0, int(headers.size()), parent);
    t->setHorizontalHeaderLabels(headers);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->verticalHeader()->setDefaultSectionSize(22);
    t->verticalHeader()->hide();
    return t;
}

// Items are created without an owner; setItem passes ownership to the table.
QTableWidgetItem* Cell(const QString& text) { return new QTableWidgetItem(text); }

// 走班设置: the grade's mode, sizes, blocks and the lists of walking subjects, teachers and rooms
// (written as the command line takes them). True when stored.
bool EditSettings(QWidget* parent, const QSqlDatabase& db, zouban::GradeData& grade) {
    QDialog dialog(parent);
    dialog.setObjectName(u"TZoubanSettingsForm"_s);
    dialog.setWindowTitle(u"走班设置 - %1"_s.arg(grade.gradeName));
    auto* form = new QFormLayout(&dialog);
    auto* mode = new QComboBox(&dialog);
    mode->setObjectName(u"ZBMS"_s);
    mode->addItems({u"3+1+2"_s, u"3+3"_s});
    // Without stored settings the mode starts at 3+1+2 and the sizes at 35 and 50. Blocks always
    // take grade.settings.blocks.
    mode->setCurrentText(grade.hasSettings ? grade.settings.mode : u"3+1+2"_s);
    auto spin = [&](const QString& name, int low, int high, int value) {
        auto* box = new QSpinBox(&dialog);
        box->setObjectName(name);
        box->setRange(low, high);
        box->setValue(value);
        return box;
    };
    // ListsOf turns the stored lists into the text the line edits show, together with the teacher
    // limit and the seat count.
    const zouban::SettingsLists lists = zouban::ListsOf(grade);
    auto* minSize = spin(u"ZXRS"_s, 1, 1000, grade.hasSettings ? grade.settings.minSize : 35);
    auto* maxSize = spin(u"ZDRS"_s, 1, 1000, grade.hasSettings ? grade.settings.maxSize : 50);
    // At 0 the spin box shows its special text instead of a number, but 0 is still the value
    // passed on. The same holds for the limit and seat boxes below.
    auto* blocks = spin(u"SDS"_s, 0, 12, grade.settings.blocks);
    blocks->setSpecialValueText(u"尽量少"_s);
    auto* subjects = new QLineEdit(lists.subjects, &dialog);
    subjects->setObjectName(u"ZBKC"_s);
    subjects->setPlaceholderText(u"物理,历史,化学,生物,政治,地理（“名称:周课时”，学考科目写“技术学考:2”）"_s);
    // The weekly hours for subjects written without hours always start at 5 and are not read from
    // stored settings.
    auto* hours = spin(u"ZKS"_s, 1, 20, 5);
    auto* teachers = new QLineEdit(lists.teachers, &dialog);
    teachers->setObjectName(u"ZBJS"_s);
    teachers->setPlaceholderText(u"物理:张三,李四;化学:王五"_s);
    auto* limit = spin(u"ZDKS"_s, 0, 100, lists.limit);
    limit->setSpecialValueText(u"不限"_s);
    auto* rooms = new QLineEdit(lists.rooms, &dialog);
    rooms->setObjectName(u"ZBCD"_s);
    rooms->setPlaceholderText(u"场地名称，用逗号分开"_s);
    auto* seats = spin(u"ZWS"_s, 0, 1000, lists.seats);
    seats->setSpecialValueText(u"同每班最多人数"_s);
    for (QLineEdit* e : {subjects, teachers, rooms}) e->setMinimumWidth(460);
    form->addRow(u"选科模式："_s, mode);
    form->addRow(u"每班最少人数："_s, minSize);
    form->addRow(u"每班最多人数："_s, maxSize);
    form->addRow(u"走班时段数："_s, blocks);
    form->addRow(u"走班科目："_s, subjects);
    form->addRow(u"未写课时的科目每周："_s, hours);
    form->addRow(u"可任教师："_s, teachers);
    form->addRow(u"教师每周走班课时上限："_s, limit);
    form->addRow(u"走班教室："_s, rooms);
    form->addRow(u"每间教室座位："_s, seats);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(u"确定(&O)"_s, QDialogButtonBox::AcceptRole)->setObjectName(u"OKBtn"_s);
    buttons->addButton(u"取消(&C)"_s, QDialogButtonBox::RejectRole)->setObjectName(u"CancelBtn"_s);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // OK does not close the dialog by itself. ChangeWalkSettings writes the change, and a
    // non-empty error keeps the dialog open for correction; only success calls accept.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        zouban::SettingsChange change;
        change.mode = mode->currentText();
        change.minSize = minSize->value();
        change.maxSize = maxSize->value();
        change.blocks = blocks->value();
        change.subjects = subjects->text();
        change.hours = hours->value();
        change.teachers = teachers->text();
        change.limit = limit->value();
        change.rooms = rooms->text();
        change.seats = seats->value();
        if (const QString err = zouban::ChangeWalkSettings(db, grade, change); !err.isEmpty()) {
            app::Messenger::Instance().Warning(&dialog, err);
            return;
        }
        dialog.accept();
    });
    // Returns true only after a change was stored, so the caller reloads only then.
    return dialog.exec() == QDialog::Accepted;
}
// Numbers are right-aligned so that the digits line up in the count columns.
QTableWidgetItem* Number(int n) {
    auto* item = new QTableWidgetItem(QString::number(n));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

}  // namespace

TZoubanForm::TZoubanForm(QSqlDatabase db, int kbid, int page, QWidget* parent)
    : QDialog(parent), m_db(std::move(db)), m_kbid(kbid) {
    setObjectName(u"TZoubanForm"_s);
    setWindowTitle(u"选科走班"_s);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(u"年级："_s, this));
    m_gradeBox = new QComboBox(this);
    m_gradeBox->setObjectName(u"GradeMC"_s);
    m_gradeBox->setMinimumWidth(120);
    top->addWidget(m_gradeBox);
    top->addStretch();
    layout->addLayout(top);
    m_tabs = new QTabWidget(this);
    layout->addWidget(m_tabs, 1);

    // 学生与选科
    auto* studentsPage = new QWidget(m_tabs);
    auto* sl = new QVBoxLayout(studentsPage);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(u"查找："_s, studentsPage));
    m_search = new QLineEdit(studentsPage);
    m_search->setObjectName(u"SearchEdit"_s);
    m_search->setPlaceholderText(u"学号或姓名"_s);
    searchRow->addWidget(m_search, 1);
    m_studentCount = new QLabel(studentsPage);
    searchRow->addWidget(m_studentCount);
    sl->addLayout(searchRow);
    m_students =
        MakeTable({u"学号"_s, u"姓名"_s, u"性别"_s, u"行政班"_s, u"选考科目"_s, u"学考科目"_s}, studentsPage);
    m_students->setObjectName(u"StudentGrid"_s);
    // The column of chosen subjects takes the spare width.
    m_students->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    sl->addWidget(m_students, 1);
    auto* studentButtons = new QHBoxLayout;
    auto* importBtn = new QPushButton(u"导入(&I)..."_s, studentsPage);
    importBtn->setObjectName(u"ImportBtn"_s);
    auto* exportBtn = new QPushButton(u"导出(&E)..."_s, studentsPage);
    exportBtn->setObjectName(u"ExportBtn"_s);
    studentButtons->addWidget(importBtn);
    studentButtons->addWidget(exportBtn);
    studentButtons->addStretch();
    sl->addLayout(studentButtons);
    m_tabs->addTab(studentsPage, u"学生与选科"_s);

    // 组合统计
    auto* statsPage = new QWidget(m_tabs);
    auto* tl = new QVBoxLayout(statsPage);
    auto* split = new QSplitter(Qt::Horizontal, statsPage);
    m_combinations = MakeTable({u"组合"_s, u"人数"_s, u"占比"_s, u"人数分布"_s}, split);
    m_combinations->setObjectName(u"CombinationGrid"_s);
    // The table owns the BarDelegate on column 3. FillStatistics finds it again through
    // itemDelegateForColumn to set its largest value.
    m_combinations->setItemDelegateForColumn(3, new BarDelegate(m_combinations));
    m_combinations->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    m_courses =
        MakeTable({u"科目"_s, u"人数"_s, u"至少教学班"_s, u"可任教师"_s, u"最多可上"_s, u"情况"_s}, split);
    m_courses->setObjectName(u"CourseGrid"_s);
    split->addWidget(m_combinations);
    split->addWidget(m_courses);
    tl->addWidget(split, 1);
    m_statsNote = new QLabel(statsPage);
    m_statsNote->setWordWrap(true);
    tl->addWidget(m_statsNote);
    auto* statsButtons = new QHBoxLayout;
    auto* exportStatsBtn = new QPushButton(u"导出统计(&X)..."_s, statsPage);
    exportStatsBtn->setObjectName(u"ExportStatsBtn"_s);
    statsButtons->addWidget(exportStatsBtn);
    statsButtons->addStretch();
    tl->addLayout(statsButtons);
    m_tabs->addTab(statsPage, u"组合统计"_s);

    // 分班
    auto* formPage = new QWidget(m_tabs);
    auto* fl = new QVBoxLayout(formPage);
    auto* settings = new QHBoxLayout;
    // Each spin box gets a label and is stored into the member through the reference. Reload sets
    // the values of the first three.
    auto spin = [&](const QString& label, const QString& name, int low, int high, QSpinBox*& box) {
        settings->addWidget(new QLabel(label, formPage));
        box = new QSpinBox(formPage);
        box->setObjectName(name);
        box->setRange(low, high);
        settings->addWidget(box);
    };
    spin(u"走班时段："_s, u"SDS"_s, 0, 12, m_blocks);
    m_blocks->setSpecialValueText(u"尽量少"_s);
    spin(u"每班最少："_s, u"ZXRS"_s, 1, 1000, m_min);
    spin(u"最多："_s, u"ZDRS"_s, 1, 1000, m_max);
    spin(u"随机种子："_s, u"Seed"_s, 0, 999999, m_seed);
    // The seed starts at 1 and goes to the forming run; Reload never changes it.
    m_seed->setValue(1);
    m_formBtn = new QPushButton(u"分班(&F)"_s, formPage);
    m_formBtn->setObjectName(u"FormBtn"_s);
    m_stopBtn = new QPushButton(u"停止(&S)"_s, formPage);
    m_stopBtn->setObjectName(u"StopBtn"_s);
    m_stopBtn->setEnabled(false);
    settings->addWidget(m_formBtn);
    settings->addWidget(m_stopBtn);
    auto* settingsBtn = new QPushButton(u"走班设置(&G)..."_s, formPage);
    settingsBtn->setObjectName(u"SettingsBtn"_s);
    settings->addWidget(settingsBtn);
    connect(settingsBtn, &QPushButton::clicked, this, [this] {
        // Settings cannot be edited without a grade or during a run. After a stored change, Reload
        // rereads the grade so the statistics and the forming tab follow it.
        if (!m_grade || m_running) return;
        if (EditSettings(this, m_db, *m_grade)) Reload();
    });
    settings->addStretch();
    fl->addLayout(settings);
    m_progress = new QProgressBar(formPage);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setMaximumHeight(14);
    m_progress->setTextVisible(false);
    fl->addWidget(m_progress);
    m_formNote = new QLabel(formPage);
    m_formNote->setWordWrap(true);
    m_formNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fl->addWidget(m_formNote);
    auto* resultSplit = new QSplitter(Qt::Horizontal, formPage);
    m_result = new QTreeWidget(resultSplit);
    m_result->setObjectName(u"ResultTree"_s);
    m_result->setHeaderLabels({u"时段 / 教学班"_s, u"教师"_s, u"教室"_s, u"人数"_s});
    m_result->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    auto* memberPanel = new QWidget(resultSplit);
    auto* ml = new QVBoxLayout(memberPanel);
    ml->setContentsMargins(0, 0, 0, 0);
    m_members = MakeTable({u"学号"_s, u"姓名"_s, u"行政班"_s}, memberPanel);
    m_members->setObjectName(u"MemberGrid"_s);
    ml->addWidget(m_members, 1);
    auto* moveRow = new QHBoxLayout;
    moveRow->addWidget(new QLabel(u"调到："_s, memberPanel));
    m_moveTo = new QComboBox(memberPanel);
    m_moveTo->setObjectName(u"MoveToBox"_s);
    moveRow->addWidget(m_moveTo, 1);
    m_moveBtn = new QPushButton(u"调班(&M)"_s, memberPanel);
    m_moveBtn->setObjectName(u"MoveBtn"_s);
    m_moveBtn->setToolTip(u"把选中的学生调到同一时段、同一科目的另一个教学班"_s);
    moveRow->addWidget(m_moveBtn);
    ml->addLayout(moveRow);
    resultSplit->addWidget(m_result);
    resultSplit->addWidget(memberPanel);
    resultSplit->setStretchFactor(0, 3);
    resultSplit->setStretchFactor(1, 2);
    fl->addWidget(resultSplit, 1);
    m_tabs->addTab(formPage, u"分班"_s);

    auto* buttons = new QDialogButtonBox(this);
    auto* closeBtn = buttons->addButton(u"关闭(&C)"_s, QDialogButtonBox::RejectRole);
    closeBtn->setObjectName(u"CloseBtn"_s);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(importBtn, &QPushButton::clicked, this, [this] { ImportBtnClick(); });
    connect(exportBtn, &QPushButton::clicked, this, [this] { ExportBtnClick(); });
    connect(exportStatsBtn, &QPushButton::clicked, this, [this] { ExportStatsBtnClick(); });
    connect(m_formBtn, &QPushButton::clicked, this, [this] { FormBtnClick(); });
    // Stop only sets the flag the run reads through FormOptions::cancel. The run ends on its own,
    // and FormingDone then restores the buttons.
    connect(m_stopBtn, &QPushButton::clicked, this, [this] { m_cancel = true; });
    // Every change of the search text refills the student table from m_grade.
    connect(m_search, &QLineEdit::textChanged, this, [this] { FillStudents(); });
    connect(m_moveBtn, &QPushButton::clicked, this, [this] { MoveBtnClick(); });
    // Choosing a teaching class lists its students and the classes a student may be moved to.
    connect(m_result, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        m_members->setRowCount(0);
        m_moveTo->clear();
        if (!item || !m_grade) return;
        // The other classes of the same subject, level and block.
        if (QTreeWidgetItem* block = item->parent())
            for (int i = 0; i < block->childCount(); ++i)
                if (block->child(i) != item &&
                    block->child(i)->data(1, Qt::UserRole) == item->data(1, Qt::UserRole))
                    m_moveTo->addItem(block->child(i)->text(0));
        // Each stored id is looked up in the grade's students. The row count comes from the number
        // of ids, so ids with no matching student leave empty rows at the end.
        const QList<QVariant> ids = item->data(0, Qt::UserRole).toList();
        m_members->setRowCount(int(ids.size()));
        int row = 0;
        for (const QVariant& id : ids)
            for (const auto& s : m_grade->students)
                if (s.id == id.toInt()) {
                    m_members->setItem(row, 0, Cell(s.number));
                    m_members->setItem(row, 1, Cell(s.name));
                    m_members->setItem(row++, 2, Cell(m_grade->ClassName(s.classId)));
                }
    });

    QString err;
    const store::ProjectThings things = store::ReadProjectThings(m_db, m_kbid, &err);
    int preferred = -1;
    for (const store::NamedRow& g : things.grades) {
        // Each grade's id is kept as the item data; Reload loads by the item text.
        m_gradeBox->addItem(g.name, g.id);
        bool found = false;
        store::ReadWalkSettings(m_db, m_kbid, g.id, &found, &err);
        // The first grade that has walk settings is preselected; without one, the box keeps its
        // first grade.
        if (found && preferred < 0) preferred = m_gradeBox->count() - 1;
    }
    if (preferred >= 0) m_gradeBox->setCurrentIndex(preferred);
    // This is connected after the items are added and the index is set, so filling the box
    // triggers no reload; the single Reload below loads the chosen grade.
    connect(m_gradeBox, &QComboBox::currentIndexChanged, this, [this] { Reload(); });
    m_tabs->setCurrentIndex(page);
    resize(1000, 620);
    Reload();
}

TZoubanForm::~TZoubanForm() {
    // The run reads the cancel flag of this window: stop it and wait before the flag goes.
    m_cancel = true;
    // When no run was ever started the future is empty, and waitForFinished returns at once.
    m_future.waitForFinished();
}

void TZoubanForm::Reload() {
    QString err;
    // The grade is loaded by the name shown in the combo box. With no grades, m_grade becomes
    // empty and every table is cleared.
    m_grade = m_gradeBox->count() > 0 ? zouban::LoadGrade(m_db, m_kbid, m_gradeBox->currentText(), &err)
                                      : std::nullopt;
    // A warning appears only when loading failed with a message; an empty result with no message
    // just clears the views.
    if (!m_grade && !err.isEmpty()) app::Messenger::Instance().Warning(this, err);
    if (m_grade) {
        m_blocks->setValue(m_grade->settings.blocks);
        // Sizes are raised to at least 1, the spin boxes' minimum.
        m_min->setValue(std::max(1, m_grade->settings.minSize));
        m_max->setValue(std::max(1, m_grade->settings.maxSize));
    }
    FillStudents();
    FillStatistics();
    store::StoredForming forming;
    if (m_grade) forming = store::ReadForming(m_db, m_kbid, m_grade->gradeId, &err);
    FillResult(forming);
    // The note asks for walk settings only when a grade is loaded without them.
    m_formNote->setText(!m_grade || m_grade->hasSettings
                            ? QString()
                            : u"本年级还没有走班设置（走班科目、人数、教师和教室），不能分班。"_s);
    // Forming needs a loaded grade with settings and no run in progress.
    m_formBtn->setEnabled(m_grade && m_grade->hasSettings && !m_running);
}

void TZoubanForm::FillStudents() {
    m_students->setRowCount(0);
    if (!m_grade) return;
    // The trimmed key is matched as a case-insensitive substring of the number or the name. For
    // example, key "03" matches number "2021030". An empty key shows every student.
    const QString key = m_search->text().trimmed();
    int row = 0;
    for (const store::StoredStudent& s : m_grade->students) {
        if (!key.isEmpty() && !s.number.contains(key, Qt::CaseInsensitive) &&
            !s.name.contains(key, Qt::CaseInsensitive))
            continue;
        m_students->insertRow(row);
        m_students->setItem(row, 0, Cell(s.number));
        m_students->setItem(row, 1, Cell(s.name));
        m_students->setItem(row, 2, Cell(s.gender));
        m_students->setItem(row, 3, Cell(m_grade->ClassName(s.classId)));
        m_students->setItem(row, 4,
                            Cell(zouban::ChoicesText(m_grade->things, s.choices, store::kLevelSelected)));
        m_students->setItem(row, 5,
                            Cell(zouban::ChoicesText(m_grade->things, s.choices, store::kLevelTested)));
        ++row;
    }
    // The line shows the grade's total and how many rows passed the filter.
    m_studentCount->setText(u"共%1名学生，显示%2名"_s.arg(m_grade->students.size()).arg(row));
}

void TZoubanForm::FillStatistics() {
    m_combinations->setRowCount(0);
    m_courses->setRowCount(0);
    if (!m_grade) return;
    // m_stats is kept so that ExportStatsBtnClick writes what the last fill computed.
    m_stats = zouban::CountGrade(*m_grade);
    auto* bars = static_cast<BarDelegate*>(m_combinations->itemDelegateForColumn(3));
    // Bars scale to the first combination's count, or to 1 when there are no combinations.
    bars->largest = m_stats.combinations.empty() ? 1 : m_stats.combinations.front().students;
    int row = 0;
    for (const zouban::CombinationRow& c : m_stats.combinations) {
        m_combinations->insertRow(row);
        m_combinations->setItem(row, 0, Cell(c.name));
        m_combinations->setItem(row, 1, Number(c.students));
        m_combinations->setItem(
            row, 2,
            Cell(m_stats.students > 0 ? u"%1%"_s.arg(100.0 * c.students / m_stats.students, 0, 'f', 1)
                                      : QString()));
        // The bar cell has no text. Its count sits in Qt::UserRole, where BarDelegate reads it.
        auto* bar = Cell({});
        bar->setData(Qt::UserRole, c.students);
        m_combinations->setItem(row++, 3, bar);
    }
    row = 0;
    for (const zouban::CourseRow& c : m_stats.courses) {
        m_courses->insertRow(row);
        m_courses->setItem(row, 0, Cell(c.name));
        m_courses->setItem(row, 1, Number(c.students));
        m_courses->setItem(row, 2, Number(c.leastClasses));
        m_courses->setItem(row, 3, Number(c.teachers));
        m_courses->setItem(row, 4, Number(c.teacherClasses));
        m_courses->setItem(row++, 5, Cell(c.enough ? u"足够"_s : u"教师不足"_s));
    }
    m_combinations->resizeColumnsToContents();
    m_courses->resizeColumnsToContents();
    QStringList note;
    // The capacity is blocks × rooms; for example, 4 blocks and 6 rooms allow 24 classes.
    note << u"%1名学生，%2种组合；走班至少需要%3个教学班，%4个时段×%5间教室最多可开%6个。"_s
                .arg(m_stats.students)
                .arg(m_stats.combinations.size())
                .arg(m_stats.leastClasses)
                .arg(m_stats.blocks)
                .arg(m_stats.rooms)
                .arg(m_stats.blocks * m_stats.rooms);
    // Each cause that rules out forming gets its own line.
    for (const QString& cause : m_stats.causes) note << u"无法分班：%1"_s.arg(cause);
    // This line is added only when teaching classes already exist but some students are in none of
    // them.
    if (m_stats.unplacedStudents > 0)
        note << u"已有%1个教学班，但%2名学生尚未分入（分班后加入或改了选科），请重新分班。"_s
                    .arg(m_stats.formedClasses)
                    .arg(m_stats.unplacedStudents);
    m_statsNote->setText(note.join(u'\n'));
}

void TZoubanForm::FillResult(const store::StoredForming& forming) {
    m_result->clear();
    m_members->setRowCount(0);
    if (!m_grade) return;
    // There is one top-level node per block, with that block's classes as children. A class whose
    // block index matches no block is not shown.
    for (size_t b = 0; b < forming.blocks.size(); ++b) {
        auto* block = new QTreeWidgetItem(
            m_result, {u"%1（每周%2节）"_s.arg(forming.blocks[b].name).arg(forming.blocks[b].hours)});
        int students = 0;
        for (const store::StoredTeachingClass& c : forming.classes) {
            if (c.block != int(b)) continue;
            auto* item = new QTreeWidgetItem(
                block, {c.name, m_grade->TeacherName(c.teacherId), m_grade->VenueName(c.venueId),
                        QString::number(c.students.size())});
            QList<QVariant> ids;
            for (int s : c.students) ids << s;
            // Column 0 holds the member ids for the member list. Column 1 holds subjectId * 10 +
            // level, the key that groups classes a student may move between; for example, subject
            // 7 at level 2 gives 72.
            item->setData(0, Qt::UserRole, ids);
            item->setData(1, Qt::UserRole, c.subjectId * 10 + c.level);
            students += int(c.students.size());
        }
        // The block row shows the total number of members across its classes.
        block->setText(3, QString::number(students));
        block->setExpanded(true);
    }
    m_result->resizeColumnToContents(1);
    m_result->resizeColumnToContents(2);
}

void TZoubanForm::MoveBtnClick() {
    QTreeWidgetItem* item = m_result->currentItem();
    // The student is taken from the current row of the member table, by the student number in
    // column 0.
    const int row = m_members->currentRow();
    if (!m_grade || !item || row < 0 || m_moveTo->currentText().isEmpty()) {
        app::Messenger::Instance().Warning(this, u"请先选择一个教学班中的学生和要调到的教学班。"_s);
        return;
    }
    // The class name is kept because the tree is rebuilt from storage below and the current item
    // goes away; the name is used to select the class again.
    const QString from = item->text(0);
    if (const QString err =
            zouban::MoveStudent(m_db, *m_grade, m_members->item(row, 0)->text(), m_moveTo->currentText());
        !err.isEmpty()) {
        app::Messenger::Instance().Warning(this, err);
        return;
    }
    QString err;
    // The tree is refilled from what was stored; the statistics tab is not refilled here.
    FillResult(store::ReadForming(m_db, m_kbid, m_grade->gradeId, &err));
    // Each class with that name is made current in turn, so the last match wins. Making it current
    // refills the member list and the move targets through currentItemChanged.
    for (int b = 0; b < m_result->topLevelItemCount(); ++b)
        for (int i = 0; i < m_result->topLevelItem(b)->childCount(); ++i)
            if (m_result->topLevelItem(b)->child(i)->text(0) == from)
                m_result->setCurrentItem(m_result->topLevelItem(b)->child(i));
}

void TZoubanForm::ImportBtnClick() {
    const QString path = forms::ChooseOpenFile(this, u"导入学生选科"_s);
    if (path.isEmpty()) return;
    // Yes replaces the students of the grades that the file's classes belong to, No appends to
    // them, and Cancel stops.
    const auto answer = app::Messenger::Instance().Question(
        this, u"是否替换表中行政班所在年级的原有学生？\n选“是”替换，选“否”添加到原有学生之后。"_s,
        u"导入学生"_s, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No);
    if (answer == QMessageBox::Cancel) return;
    const zouban::ImportOutcome out = zouban::ImportStudents(m_db, m_kbid, path, answer == QMessageBox::Yes);
    if (!out.error.isEmpty()) {
        app::Messenger::Instance().Warning(this, out.error);
        return;
    }
    // Any problem line means no student was imported. At most 30 lines are listed, plus a total
    // when there are more; for example, 45 problems show 30 lines and the count 45.
    if (!out.problems.empty()) {
        QStringList lines;
        for (size_t i = 0; i < out.problems.size() && i < 30; ++i)
            lines << u"第%1行：%2"_s.arg(out.problems[i].line).arg(out.problems[i].reason);
        if (out.problems.size() > 30) lines << u"……共%1行有错误"_s.arg(out.problems.size());
        app::Messenger::Instance().Warning(this,
                                           u"以下各行有错误，没有导入任何学生：\n"_s + lines.join(u'\n'));
        return;
    }
    // Reloading comes before the message, so the tables already show the imported students.
    Reload();
    app::Messenger::Instance().Information(
        this, u"导入学生%1名（%2）。"_s.arg(out.stored).arg(out.grades.join(u"、"_s)));
}

void TZoubanForm::ExportBtnClick() {
    if (!m_grade) return;
    const QString path =
        forms::ChooseSaveFile(this, u"导出学生选科"_s, m_grade->gradeName + u"学生选科.xlsx"_s);
    if (path.isEmpty()) return;
    QString err;
    const int n = zouban::ExportStudents(m_db, m_kbid, m_grade->gradeId, path, &err);
    // ExportStudents returns the number of students written, or a negative number with err set.
    if (n < 0)
        app::Messenger::Instance().Warning(this, err);
    else
        app::Messenger::Instance().Information(this, u"导出学生%1名。"_s.arg(n));
}

void TZoubanForm::ExportStatsBtnClick() {
    if (!m_grade) return;
    const QString path =
        forms::ChooseSaveFile(this, u"导出组合统计"_s, m_grade->gradeName + u"组合统计.xlsx"_s);
    if (path.isEmpty()) return;
    // The workbook is written from m_stats as last computed by FillStatistics, not from a fresh
    // count.
    if (const QString err = zouban::WriteStatisticsWorkbook(m_stats, path); !err.isEmpty())
        app::Messenger::Instance().Warning(this, err);
    else
        app::Messenger::Instance().Information(this, u"组合统计已导出。"_s);
}

// With wait true the run happens on the calling thread, and FormingDone has finished before this
// returns. Otherwise the run goes to a pool thread, and FormingDone runs when the watcher reports
// finished.
void TZoubanForm::FormBtnClick(bool wait) {
    if (!m_grade || m_running) return;
    zouban::FormOptions options;
    options.blocks = m_blocks->value();
    options.minSize = m_min->value();
    options.maxSize = m_max->value();
    options.seed = std::uint32_t(m_seed->value());
    // The run reads m_cancel through this pointer, so the window must outlive it; the destructor
    // sets the flag and waits.
    options.cancel = &m_cancel;
    std::vector<store::StoredChoice> keys;
    QString err;
    // PrepareForming fills keys, which are passed unchanged to StoreFormed in FormingDone.
    std::optional<zouban::FormingInput> input = zouban::PrepareForming(*m_grade, options, keys, &err);
    if (!input) {
        app::Messenger::Instance().Warning(this, err);
        return;
    }
    // The callback is called from the run's thread. It only queues the setValue onto the thread of
    // the bar, which it captures by pointer.
    input->progress = [this](int percent) {
        QMetaObject::invokeMethod(
            m_progress, [bar = m_progress, percent] { bar->setValue(percent); }, Qt::QueuedConnection);
    };
    // The flag is reset before starting, so a stop from an earlier run does not cancel this one.
    m_cancel = false;
    m_running = true;
    m_formBtn->setEnabled(false);
    m_stopBtn->setEnabled(true);
    // Disabling the grade box stops currentIndexChanged from calling Reload and replacing m_grade
    // while the run uses it.
    m_gradeBox->setEnabled(false);
    m_progress->setRange(0, 0);
    m_formNote->setText(u"正在分班……"_s);
    if (wait) {
        zouban::FormingResult result = zouban::FormTeachingClasses(*input);
        FormingDone(std::move(keys), std::move(*input), std::move(result));
        return;
    }
    auto* watcher = new QFutureWatcher<zouban::FormingResult>(this);
    // The input moves into a shared_ptr held by both the thread's lambda and the finished handler,
    // so it lives until both are done. The keys are copied into the handler.
    auto shared = std::make_shared<zouban::FormingInput>(std::move(*input));
    connect(watcher, &QFutureWatcher<zouban::FormingResult>::finished, this, [this, watcher, shared, keys] {
        FormingDone(keys, *shared, watcher->result());
        watcher->deleteLater();
    });
    // m_future is kept so that the destructor can wait for this run.
    m_future = QtConcurrent::run([shared] { return zouban::FormTeachingClasses(*shared); });
    watcher->setFuture(m_future);
}

void TZoubanForm::FormingDone(std::vector<store::StoredChoice> keys, zouban::FormingInput input,
                              zouban::FormingResult result) {
    m_running = false;
    m_stopBtn->setEnabled(false);
    m_gradeBox->setEnabled(true);
    m_progress->setRange(0, 100);
    // The bar reaches 100 only on Formed and drops to 0 for any other status.
    m_progress->setValue(result.status == zouban::FormingStatus::Formed ? 100 : 0);
    // The outcome from StoreFormed, not result.status, decides the note and whether the tree is
    // refilled.
    const zouban::FormOutcome out =
        zouban::StoreFormed(m_db, *m_grade, keys, std::move(input), std::move(result));
    // The form button is enabled again even when storing failed, so the user can retry.
    m_formBtn->setEnabled(true);
    if (!out.error.isEmpty()) {
        m_formNote->setText(out.error);
        app::Messenger::Instance().Warning(this, out.error);
        return;
    }
    switch (out.status) {
        case zouban::FormingStatus::Formed:
            // Only a formed outcome replaces the tree; the other statuses leave it as it was and
            // explain why in the note.
            FillResult(out.stored);
            m_formNote->setText(u"已分成%1个时段、%2个教学班，结果已保存。"_s.arg(out.stored.blocks.size())
                                    .arg(out.stored.classes.size()));
            break;
        case zouban::FormingStatus::Cancelled:
            m_formNote->setText(u"分班已停止，原有结果未改变。"_s);
            break;
        case zouban::FormingStatus::Impossible:
            m_formNote->setText(u"无法分班（已证明）：\n"_s + out.causes.join(u'\n'));
            break;
        case zouban::FormingStatus::NotFound:
            m_formNote->setText(u"未能分班：\n"_s + out.causes.join(u'\n'));
            break;
    }
}

void InstallZoubanCommands(app::TMainForm& form) {
    app::TMainForm* f = &form;
    auto* menu = new QMenu(u"选科走班(&Z)"_s, f);
    menu->setObjectName(u"ZoubanMenu"_s);
    // Before the help menu.
    QAction* before = nullptr;
    if (auto* help = f->findChild<QMenu*>(u"HelpMenu"_s)) before = help->menuAction();
    // When no help menu is found, before stays null and the menu is added at the end of the menu
    // bar.
    f->menuBar()->insertMenu(before, menu);
    const struct {
        const char16_t* caption;
        const char16_t* name;
        const char16_t* tip;
        int page;
    } kCommands[] = {
        {u"学生与选科(&S)...", u"ZBStudentItem", u"学生名单与选科：查找、导入、导出",
         TZoubanForm::StudentsPage},
        {u"组合统计(&T)...", u"ZBStatItem", u"各选科组合、行政班、科目的人数与所需教学班",
         TZoubanForm::StatisticsPage},
        {u"分班(&F)...", u"ZBFormItem", u"按走班时段组成教学班", TZoubanForm::FormingPage},
    };
    for (const auto& c : kCommands) {
        auto* action = menu->addAction(QString::fromUtf16(c.caption));
        action->setObjectName(QString::fromUtf16(c.name));
        action->setStatusTip(QString::fromUtf16(c.tip));
        // Each item's enabled state follows ProjectOpen, both at install and again on every
        // projectLoaded.
        action->setEnabled(f->ProjectOpen());
        QObject::connect(f, &app::TMainForm::projectLoaded, action,
                         [f, action] { action->setEnabled(f->ProjectOpen()); });
        // The page is copied into the lambda because kCommands and c are gone once this function
        // returns.
        const int page = c.page;
        QObject::connect(action, &QAction::triggered, f, [f, page] {
            if (!f->ProjectOpen()) return;
            // Each trigger builds a new modal dialog with the open connection and the project's
            // kbid, so every opening rereads the data.
            TZoubanForm dialog(f->Db().Connection(), f->Ws().kbid, page, f);
            dialog.exec();
        });
    }
}

}  // namespace kelvora::zoubanui
