// The table data loader of the object action window: a SELECT run over ODBC on the worker of an
// OdbcGridRun, whose own layout sink lays the rows out as the grid shows them (row numbers in
// column 0, NULL as "NULL" marked as one, trailing blanks cut) and hands them over in packed batches,
// which the user-interface thread writes into the grid while the window paints and answers Cancel.
// TEXT values (a TEXT column whose driver gives it no bound) are kept whole and IMAGE values written,
// as their bytes, to one file per row and column; the grid cell shows the word. These large values
// are kept in one vector by load row and column, which the rows fill in order and which moves from
// the worker to the window without a copy. Which row was loaded where is kept in a last, hidden
// column, so a sort never mixes up the values the viewer and the exports look up.
//
// A Cancel the server does not answer ends the load all the same: after the cancel grace the worker
// is abandoned with its connection and ends on its own (Abandoned).
//
// Threading: Start and Step on the user-interface thread; the worker runs the statement and keeps
// what it sets aside under a lock until Step takes it over.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/odbc/gridrun.h"
#include "explorer/tableexport.h"
#include "platform/files/spilledstrings.h"
#include "platform/ui/stringgrid.h"

// What a column's values are kept as beside the grid.
enum class LobKind { None, Text, Image };

struct LoadedTable {
    int dataColumns = 0;             // grid columns 1..dataColumns hold values
    std::vector<std::string> types;  // upper-case type names, by data column (from 0)
    std::vector<std::string> names;  // the columns' names, whole, by data column
    std::vector<LobKind> lobKinds;   // by data column
    std::vector<ValueKeep> keeps;    // by data column: where its values are kept
    std::vector<int> lobSlots;       // by data column: its place among the LOB columns, -1 for none
    int lobColumns = 0;
    // By (load row - 1) * lobColumns + slot: a TEXT value whole, or the file name of an IMAGE value
    // in the loader's folder. Kept in a nameless work file of that folder: a million long values
    // cost the window 8 bytes each.
    SpilledStrings lobs;
    std::vector<bool> nulls;  // (load row - 1) * dataColumns + data column
    int rows = 0;
    std::string imageDir;  // where the IMAGE files are (empty: the current directory)

    // "row3" for the first LOB column of a kind in load row 3, "row3_5" for data column 5 otherwise.
    std::string LobKey(int loadRow, int dataColumn) const;
    // The load row of a grid row (the hidden column), 0 when unknown.
    int LoadRowOf(const StringGrid& grid, int gridRow) const;
    bool IsNull(int loadRow, int dataColumn) const;
    // The TEXT value of a load row's column, or the file of its IMAGE value; none when it has none
    // (or its work file could not keep it).
    std::optional<std::string> TextValue(int loadRow, int dataColumn) const;
    std::optional<std::string> ImageFile(int loadRow, int dataColumn) const;
    // Every TEXT value in load order, each after its key: the pairs the text viewer saves.
    std::vector<std::string> TextPairs() const;
};

// The selected grid rows as the exports read them: each row's cells, which were NULL, its TEXT values
// and the bytes of its IMAGE values (read from their files), looked up by the row it was loaded as (a
// sort moves rows). Without a table the grid alone.
ExportRow LoadedExportRow(const StringGrid& grid, const LoadedTable* table, int gridRow);
std::vector<ExportRow> LoadedExportRows(const StringGrid& grid, const LoadedTable* table,
                                        const std::vector<int>& gridRows);

class TableLoader {
  public:
    // `imageDir`: where the IMAGE values go (the window's own folder; empty: the current directory).
    TableLoader(StringGrid& grid, std::string imageDir);
    ~TableLoader();

    void Start(const std::string& connectionString, int loginTimeoutSeconds, const std::string& sql);
    // Writes what has arrived into the grid; false once the load has ended and all is written.
    bool Step();
    void Cancel();
    // How long a cancelled load may take to end before it is abandoned.
    void SetCancelGrace(std::chrono::milliseconds grace) { cancelGrace_ = grace; }

    // The text shown when the load failed: the connect error after its last "]", or "Error:1> " and
    // the statement's error; empty when it did not fail.
    const std::string& Error() const { return error_; }
    bool Cancelled() const { return cancelledRun_; }
    // The server did not answer the cancel: the load ended without it.
    bool Abandoned() const { return abandoned_; }
    int Rows() const { return table_.rows; }
    const LoadedTable& Table() const { return table_; }
    // Row count, column count and column widths once the load has ended.
    void FinishLayout();

    // What the worker sets aside beside the rows (its layout sink fills it).
    struct Shared;

  private:
    void TakeOver();
    void TakeBatches();

    StringGrid& grid_;
    std::string installDir_;
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<OdbcGridRun> run_ = std::make_unique<OdbcGridRun>();
    LoadedTable table_;
    std::optional<std::chrono::steady_clock::time_point> cancelAt_;
    std::chrono::milliseconds cancelGrace_{std::chrono::seconds(5)};
    bool abandoned_ = false;
    bool started_ = false;
    bool done_ = false;
    bool columnsSet_ = false;
    bool cancelledRun_ = false;
    std::string error_;
};
