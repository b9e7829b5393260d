#pragma once
// Helpers of the plan window tests: one QApplication, a host that records the main-window calls
// and a driver for modal dialogs.

#include <QApplication>
#include <QDialog>
#include <QTableWidget>
#include <QTimer>
#include <functional>

#include "forms/common/dialog_host.h"
#include "forms/common/report_list.h"

namespace kelvora::testing {
using namespace Qt::StringLiterals;

// One application for the whole run, never destroyed.
inline QApplication& App() {
    static int argc = 1;
    static char name[] = "plan_dialog_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class RecordingHost : public forms::DialogHost {
public:
    QStringList calls;
    void AddTreeNode(int level, const QString& text, const QString& parent, const QString& grand) override {
        calls << u"add %1 %2 under %3 %4"_s.arg(level).arg(text, parent, grand).trimmed();
    }
    void DeleteTreeNode(int level, const QString& text, const QString& parent, const QString& grand) override {
        calls << u"delete %1 %2 under %3 %4"_s.arg(level).arg(text, parent, grand).trimmed();
    }
    void RenameTreeNode(int level, const QString& newText, const QString& oldText, const QString& parent,
                        const QString& grand) override {
        calls << u"rename %1 %2 to %3 under %4 %5"_s.arg(level).arg(oldText, newText, parent, grand).trimmed();
    }
    void RefreshView() override { calls << u"refresh"_s; }
    void ForgetUndoHistory() override { calls << u"forget undo"_s; }
    void ShowHelp(QWidget*) override { calls << u"help"_s; }
    void TimetableChanged() override { calls << u"timetable changed"_s; }
    void StoredLessonsRewritten(const QByteArray& before, const QByteArray& after) override {
        if (before != after) calls << u"stored lessons rewritten"_s;
    }
};

// Runs `action` on the modal dialog that `open` shows, then closes it if it is still open.
inline void WithModal(const std::function<void()>& open, const std::function<void(QDialog*)>& action) {
    bool ran = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        action(dialog);
        ran = true;
        if (dialog->isVisible()) dialog->reject();
    });
    open();
    EXPECT_TRUE(ran);
}

inline QStringList Column(const QTableWidget* list, int column) { return forms::ColumnTexts(list, column); }

}  // namespace kelvora::testing
