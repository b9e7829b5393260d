#pragma once
// TPrintSetForm "打印设置": paper, orientation, table cell size and the two fonts of the printed
// timetables, kept as the PrintSet rows.

#include <QDialog>
#include <QSqlDatabase>
#include <functional>
#include <optional>

#include "services/print/print_settings.h"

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
    QLabel* m_titleSample = nullptr;
    QLabel* m_tableSample = nullptr;
    QPushButton* m_ok = nullptr;
};

}  // namespace kelvora::print
