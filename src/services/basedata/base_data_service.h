#pragma once
// Adding, editing, deleting, importing and exporting base data of the open project.
//
// Every change writes the database row and the WorkingSet row in the same step: the database
// statements of one change (or one imported row) run in one transaction, and the WorkingSet is
// changed only after the transaction committed, so a refused or failed change leaves both as they
// were. Row numbers are the WorkingSet's 1-based positions in key order (the list's "序号").
//
// Names are trimmed and compared ignoring the case of Latin letters; other texts are trimmed.
// Deleting renumbers the WorkingSet (WorkingSet::Remove*Row), so every reference to a later row
// still names the same thing; adding or deleting a class grows or shrinks KBGrid by one slice.
//
// No widgets: the dialogs call this class and show the message it returns.

#include <QSqlDatabase>
#include <QString>
#include <functional>

#include "services/basedata/base_kinds.h"
#include "engine/model/working_set.h"

namespace kelvora::basedata {

class SpreadsheetReader;
class SpreadsheetWriter;

// Outcome of an add, edit or delete.
struct ChangeResult {
    enum class Status {
        Done,       // written
        Unchanged,  // an edit with nothing to write
        Refused,    // input refused or row in use: `message` is the warning to show
        Failed,     // the database refused: `message` tells what failed; nothing changed
    };
    Status status = Status::Done;
    QString message;
    int row = 0;    // the row added, edited or deleted
    Record before;  // edit and delete: the stored values before the change

    bool Ok() const { return status == Status::Done || status == Status::Unchanged; }
};

// Outcome of one imported sheet row.
struct ImportRowResult {
    enum class Status { Inserted, Updated, Rejected, Failed };
    Status status = Status::Inserted;
    QString message;  // Rejected: the "错误记录" text; Failed: what failed
    int row = 0;      // the WorkingSet row inserted or updated
    Record before;    // Updated: the stored values before the row was applied
};

struct ImportSummary {
    int dataRows = 0;  // sheet rows read (from row 2 up to the first empty name)
    int inserted = 0;
    int updated = 0;
    int rejected = 0;
    int failed = 0;
};

class BaseDataService {
public:
    BaseDataService(const QSqlDatabase& db, WorkingSet& ws) : m_db(db), m_ws(ws) {}

    int Count(BaseKind kind) const;
    // The row's values as the list shows them and the export writes them.
    Record Values(BaseKind kind, int row) const;
    // Row number of the row whose name matches (trimmed, Latin case ignored); 0 when none.
    int RowOfName(BaseKind kind, const QString& name) const;

    // Adds a row (the edit dialog in adding mode). The record is validated as the dialog does.
    ChangeResult Add(BaseKind kind, const Record& values);
    // Edits row `row` (the edit dialog in editing mode). Writes nothing when the trimmed values
    // equal the stored ones exactly.
    ChangeResult Edit(BaseKind kind, int row, const Record& values);
    // True when something of the project refers to the row (the kind's "in use" lookups in the
    // database, plus any lesson of KBGrid, which may not be saved yet).
    bool InUse(BaseKind kind, int row) const;
    // Deletes the row unless it is in use (then Refused with the kind's in-use message).
    ChangeResult Delete(BaseKind kind, int row);

    // One sheet row of an import: validates it, then updates the row with the same name or
    // inserts a new one. A rejected row writes nothing.
    ImportRowResult ImportRow(BaseKind kind, const Record& cells);
    // Imports the data rows of the reader's sheet (row 2 up to the first empty cell of column
    // 1), one ImportRow each; `onRow(sheetRow, result)` is called after every row.
    using RowCallback = std::function<void(int sheetRow, const ImportRowResult&)>;
    ImportSummary ImportSheet(BaseKind kind, const SpreadsheetReader& sheet, const RowCallback& onRow = {});

    // Writes the kind's export sheet (name, widths, header row, one row per WorkingSet row in row
    // order) into `writer`; `onRow()` is called after every data row.
    void FillExport(BaseKind kind, SpreadsheetWriter& writer, const std::function<void()>& onRow = {}) const;
    // FillExport into a new workbook saved at `path`. Returns the message of a failed save.
    QString Export(BaseKind kind, const QString& path, const std::function<void()>& onRow = {}) const;

private:
    struct Parsed;
    // Checks and converts a record; sets `message` when refused.
    bool Parse(BaseKind kind, const Record& values, bool forImport, Parsed& out, QString& message) const;
    QString InsertRow(BaseKind kind, const Parsed& p, int& newRow);
    QString UpdateRow(BaseKind kind, int row, const Parsed& p);
    QString DeleteRow(BaseKind kind, int row);

    QSqlDatabase m_db;
    WorkingSet& m_ws;
};

}  // namespace kelvora::basedata
