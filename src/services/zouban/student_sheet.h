#pragma once
// The student sheet (学生选科表): import and export of students with their 行政班 and subject
// choices, as .xlsx, legacy .xls or .csv (UTF-8, with or without BOM, or GB18030).
//
// Row 1 names the columns, in any order: 学号, 姓名, 性别 (optional), 行政班 (or 班级), and the
// choices either in one column 选科 (full subject names separated by blanks, commas, "、" or "+",
// or the one-character abbreviations run together: "物化生", "史政地") or in one column per
// subject marked √ or 1 (学考 marks a 学考 choice); an optional column 学考 lists 学考 subjects
// like 选科. Every bad row is reported with its line and a reason in Chinese, and nothing is stored
// while any row is bad.

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

#include "store/zouban_tables.h"

namespace kelvora::zouban {

// The rows of the first sheet of a workbook or of a CSV file (chosen by the .csv suffix), row 1
// first, each cell trimmed. Empty on success, else the message to show.
QString ReadTableFile(const QString& path, QList<QStringList>& rows);

struct SheetProblem {
    int line = 0;  // the row in the sheet (row 1 is the header)
    QString reason;
};

struct ParsedStudents {
    QString fileError;  // a problem of the whole sheet (no header, no rows)
    std::vector<SheetProblem> problems;
    std::vector<store::StoredStudent> students;  // the rows, when none is bad
    std::vector<int> grades;                     // the grades of the rows' 行政班, ascending
};

// Parses and checks the rows against the project: its classes and subjects, each grade's walking
// settings (mode and walking subjects, when set), and `takenNumbers` (学号 already used by
// students who stay, with their names).
ParsedStudents ParseStudentRows(const QList<QStringList>& rows, const store::ProjectThings& things,
                                const std::map<int, store::StoredWalkSettings>& settingsOfGrade,
                                const std::map<QString, QString>& takenNumbers);

struct ImportOutcome {
    QString error;                       // the file or the database failed (nothing stored)
    std::vector<SheetProblem> problems;  // bad rows (nothing stored)
    int stored = 0;
    int replaced = 0;  // students removed first (replace)
    QStringList grades;
};

// Reads the sheet and adds its students to the project or, with `replace`, replaces the students
// of the grades its 行政班 belong to. One transaction.
ImportOutcome ImportStudents(const QSqlDatabase& db, int kbid, const QString& path, bool replace);

// Writes the project's students (of one grade, or all for 0) in the import's layout: .csv (UTF-8
// with BOM) by suffix, else .xlsx. Returns the number written, or -1 with `error`.
int ExportStudents(const QSqlDatabase& db, int kbid, int gradeId, const QString& path, QString* error);

// "物理、化学、生物" for the choices of one level.
QString ChoicesText(const store::ProjectThings& things, const std::vector<store::StoredChoice>& choices,
                    int level);

}  // namespace kelvora::zouban
