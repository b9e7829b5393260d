#pragma once
// Every message box of the program goes through a Messenger, so that tests can record the
// messages instead of blocking on a modal box.

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

namespace kelvora::app {

class Messenger {
public:
    enum class Kind { Information, Warning, Error, Question };
    virtual ~Messenger() = default;

    virtual void Information(QWidget* parent, const QString& text, const QString& caption = {}) = 0;
    virtual void Warning(QWidget* parent, const QString& text, const QString& caption = {}) = 0;
    virtual void Error(QWidget* parent, const QString& text, const QString& caption = {}) = 0;
    // Returns the button chosen among `buttons`; `defaultButton` is focused first.
    virtual QMessageBox::StandardButton Question(QWidget* parent, const QString& text, const QString& caption,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton,
                                                 QMessageBox::Icon icon = QMessageBox::Question) = 0;

    // The messenger in use; a QMessageBox based one unless a test installed another.
    static Messenger& Instance();
    // Installs `m` (not owned); nullptr restores the default.
    static void Install(Messenger* m);
};

// Shows real message boxes with the application title as the default caption.
class BoxMessenger : public Messenger {
public:
    void Information(QWidget* parent, const QString& text, const QString& caption = {}) override;
    void Warning(QWidget* parent, const QString& text, const QString& caption = {}) override;
    void Error(QWidget* parent, const QString& text, const QString& caption = {}) override;
    QMessageBox::StandardButton Question(QWidget* parent, const QString& text, const QString& caption,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton,
                                         QMessageBox::Icon icon = QMessageBox::Question) override;
};

// Records every message and answers questions from a queue (default: the default button).
class RecordingMessenger : public Messenger {
public:
    struct Record {
        Kind kind;
        QString text;
        QString caption;
    };
    QList<Record> records;
    QList<QMessageBox::StandardButton> answers;  // consumed front first

    void Information(QWidget*, const QString& text, const QString& caption = {}) override {
        records.append({Kind::Information, text, caption});
    }
    void Warning(QWidget*, const QString& text, const QString& caption = {}) override {
        records.append({Kind::Warning, text, caption});
    }
    void Error(QWidget*, const QString& text, const QString& caption = {}) override {
        records.append({Kind::Error, text, caption});
    }
    QMessageBox::StandardButton Question(QWidget*, const QString& text, const QString& caption,
                                         QMessageBox::StandardButtons, QMessageBox::StandardButton defaultButton,
                                         QMessageBox::Icon = QMessageBox::Question) override {
        records.append({Kind::Question, text, caption});
        return answers.isEmpty() ? defaultButton : answers.takeFirst();
    }
    QString LastText() const { return records.isEmpty() ? QString() : records.last().text; }
    QStringList Texts() const {
        QStringList out;
        for (const Record& r : records) out << r.text;
        return out;
    }
};

// Installs a RecordingMessenger for the lifetime of the guard (tests).
class ScopedRecordingMessenger {
public:
    ScopedRecordingMessenger() { Messenger::Install(&recorder); }
    ~ScopedRecordingMessenger() { Messenger::Install(nullptr); }
    RecordingMessenger recorder;
};

}  // namespace kelvora::app
