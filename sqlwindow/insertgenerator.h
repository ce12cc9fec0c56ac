// The SQL window's INSERT generator over its result grid: the picker's table list and the chosen
// table's columns as the client printed them, and the statements for the grid's rows, built with
// the shared INSERT builder (common/sqltext/insertgen.h).
//
// Threading: pure; any thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/sqltext/insertgen.h"
#include "platform/text/status.h"
#include "platform/ui/stringgrid.h"

struct InsertCatalogue {
    std::vector<std::string> names;
    std::vector<std::string> types;
    std::vector<InsertColumnUse> uses;  // by column; none given: by the type alone
};

// Lines of the client's output (frame removed): each trimmed, count lines (" AFFECTED",
// " SELECTED") and blank lines left out.
std::vector<std::string> InsertTableNames(const std::vector<std::string>& lines);
// The column rows: cell 0 the name, cell 1 the type, the rest the flags InsertColumnUseOf reads.
InsertCatalogue ParseInsertCatalogue(const std::string& typeCode, const std::vector<std::string>& lines,
                                     const std::string& separator);

// One statement per grid row from row 1, blank rows and the run's own rows (IsMessageRow: counts,
// messages, errors) left out, up to the first title row of a later result set ("b@" in column 0). Each grid column pairs with the table's column of its title (row 0)
// by the one pairing rule (PairColumnsByName): a title with no column of its name, or two titles on
// one column, is an error and nothing is generated. A cell is NULL by
// its mark (CellMark::Null) alone; text cells are written whole, blanks included. The table and column
// names are identifiers of the server kind and version (`version` the normalised one, 0 unknown),
// the table after its owner when one is given, with "set quoted_identifier on" first where ASE
// needs it. A column the server fills itself (InsertColumnUseOf: a row version, an Oracle virtual
// column or identity ALWAYS) is left out; an ASE or SQL Server identity column keeps its values
// between "set identity_insert <table> on" and "off". A table without
// columns is an error and nothing is generated. `out` is the whole text, each editor line followed
// by a line break.
Status GenerateInsertStatements(const std::string& typeCode, int version, const std::string& owner,
                                const std::string& table, const InsertCatalogue& catalogue,
                                const StringGrid& grid, std::string& out);

// How often a long build hears of its progress: every this many grid rows.
inline constexpr int kInsertStepRows = 1000;
// What a long build is told between rows, every kInsertStepRows grid rows and once after the last
// line: `row` the grid row reached (RowCount() at the end), `out` the text made since it last took
// some, which it may take (write it out and empty it). False stops the build: nothing more is
// written and the build ends with an error saying it was stopped.
using InsertBuildStep = std::function<bool(int row, std::string& out)>;
// As above, with the text handed to `step` on its way; what `step` leaves in `out` stays there.
// `scriptFile`: the text is a file of its own, which sqlplus reads only after SqlPlusScriptHead (no
// "&" prompts, blank lines kept), so an Oracle one starts with it.
Status GenerateInsertStatements(const std::string& typeCode, int version, const std::string& owner,
                                const std::string& table, const InsertCatalogue& catalogue,
                                const StringGrid& grid, std::string& out, const InsertBuildStep& step,
                                bool scriptFile = false);
