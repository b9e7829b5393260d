#pragma once
// TPrintSetForm "打印设置": paper, orientation, table cell size and the two fonts of the printed
// timetables, kept as the PrintSet rows.

#include <QDialog>
#include <QSqlDatabase>
#include <functional>
#include <optional>

#include "services/print/print_settings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace kelvora::print {

class TPrintSetForm : public QDialog {
    Q_OBJECT

public:
    // `settings` is the program's copy in memory: it takes the stored rows when the dialog is
    // shown and the dialog's values when it is confirmed.
    TPrintSetForm(const QSqlDatabase& db, PrintSettings& settings, QWidget* parent = nullptr);

    // Picks a font (name, size, colour) starting from the given one; nullopt when cancelled.
    // Tests replace it; the default opens the font dialog and then the colour dialog.
    using FontPicker = std::function<std::optional<FontSetting>(const FontSetting&, QWidget*)>;
    void SetFontPicker(FontPicker picker) { m_pickFont = std::move(picker); }

    void FormShow();     // loads the stored rows and shows them
    void PSChange();     // a paper was chosen
    void R1Click();      // an orientation was chosen
    void OKBtnClick();   // checks, stores and closes
    void TitleFontClick();
    void TableFontClick();

    QComboBox* PS() const { return m_ps; }
    QLineEdit* PaperW() const { return m_paperW; }
    QLineEdit* PaperH() const { return m_paperH; }
    QRadioButton* R1() const { return m_r1; }
    QRadioButton* R2() const { return m_r2; }
    QSpinBox* TColW() const { return m_colW; }
    QSpinBox* TRowH() const { return m_rowH; }
    // Overviews: their paper, orientation ("自动", "纵向", "横向") and the fit of each kind
    // ("分页打印", "缩放到一页宽", "缩放到一页"); week grids: grids per sheet and "填满整页".
    QComboBox* OverviewPS() const { return m_overviewPs; }
    QComboBox* OverviewOrientation() const { return m_overviewOrientation; }
    QComboBox* ClassFit() const { return m_fits[0]; }
    QComboBox* TeacherFit() const { return m_fits[1]; }
    QComboBox* VenueFit() const { return m_fits[2]; }
    QComboBox* GridsPerSheet() const { return m_perSheet; }
    QCheckBox* FillPage() const { return m_fill; }
    // The fonts as chosen in the dialog (taken over by OK).
    const FontSetting& TitleFont() const { return m_titleFont; }
    const FontSetting& TableFont() const { return m_tableFont; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowSizeOf(const QString& paper);
    void ShowOrientationPicture();
    void ShowFontSamples();

    QSqlDatabase m_db;
    PrintSettings& m_settings;
    FontSetting m_titleFont;
    FontSetting m_tableFont;
    bool m_landscape = false;
    FontPicker m_pickFont;
    QComboBox* m_ps = nullptr;
    QLineEdit* m_paperW = nullptr;
    QLineEdit* m_paperH = nullptr;
    QRadioButton* m_r1 = nullptr;
    QRadioButton* m_r2 = nullptr;
    QLabel* m_image1 = nullptr;
    QLabel* m_image2 = nullptr;
    QSpinBox* m_colW = nullptr;
    QSpinBox* m_rowH = nullptr;
    QComboBox* m_overviewPs = nullptr;
    QComboBox* m_overviewOrientation = nullptr;
    QComboBox* m_fits[3] = {};
    QComboBox* m_perSheet = nullptr;
    QCheckBox* m_fill = nullptr;
    QLabel* m_titleSample = nullptr;
    QLabel* m_tableSample = nullptr;
    QPushButton* m_ok = nullptr;
};

}  // namespace kelvora::print
