#include "sqlwindow/gridrun.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <string_view>

#include "common/odbc/batchrun.h"
#include "common/odbc/cellformat.h"
#include "common/transfer/sourceselect.h"
#include "platform/text/strings.h"

namespace {

// SQL Server's own types, as its drivers report them (time, datetimeoffset).
constexpr int kSqlServerTime = -154;
constexpr int kSqlServerDateTimeOffset = -155;

}  // namespace

OdbcGridLayout::OdbcGridLayout(std::function<void(GridRowBatch&&)> flush) : builder_(std::move(flush)) {}

void OdbcGridLayout::MessageRow(const std::string& text, bool count) {
    // Row 0 holds column titles: a message or an error before any result goes below them; only a
    // statement's count ahead of everything else is the first result, in row 0.
    if (!rowZeroTaken_) summary_.nextRow = count && placedEnd_ == 0 ? 0 : std::max(placedEnd_, 1);
    if (summary_.nextRow == 0) rowZeroTaken_ = true;
    if (!rowZeroTaken_) placedEnd_ = summary_.nextRow + 1;
    BeginRow(summary_.nextRow);
    // Marked as the run's own: what copies the result's rows leaves it out by the mark, never by
    // its words, which a value may share.
    AddCell(std::to_string(summary_.nextRow), CellMark::Message);
    AddCell(text, CellMark::Message);
    ++summary_.nextRow;
    EndRow();
    Flush();
}

void OdbcGridLayout::BeginResultSet(const std::vector<ColumnInfo>& columns) {
    columns_ = columns;
    summary_.resultColumns.push_back(columns);
    widths_.assign(columns.size(), 0);
    fixedChars_.assign(columns.size(), false);
    for (size_t i = 0; i < columns.size(); ++i) {
        if (IsIntegerColumn(columns[i])) widths_[i] = IntegerColumnWidth(columns[i]);
        fixedChars_[i] = IsFixedCharColumn(columns[i]);
    }
    int wanted = static_cast<int>(columns.size()) + 1;
    colCount_ = seenResult_ ? std::max(colCount_, wanted) : wanted;
    // The first result's titles take row 0, below which any message or error before them went.
    const int titleRow = rowZeroTaken_ ? summary_.nextRow : 0;
    if (rowZeroTaken_) {
        summary_.setStartRows.push_back(titleRow);
        summary_.nextRow = titleRow + 1;
    } else {
        summary_.nextRow = std::max(placedEnd_, 1);
    }
    rowZeroTaken_ = true;
    seenResult_ = true;
    summary_.resultState = 0;
    BeginRow(titleRow);
    AddCell(std::to_string(titleRow));
    for (const ColumnInfo& c : columns) AddCell(c.name);
    EndRow();
}

bool OdbcGridLayout::Row(const OdbcRow& row) {
    std::vector<std::string_view> values(row.size());
    std::unique_ptr<bool[]> nulls(new bool[row.size() + 1]);
    for (size_t i = 0; i < row.size(); ++i) {
        nulls[i] = !row[i];
        if (row[i]) values[i] = *row[i];
    }
    return RowViews(values.data(), nulls.get(), row.size());
}

bool OdbcGridLayout::RowViews(const std::string_view* values, const bool* nulls, size_t count) {
    BeginRow(summary_.nextRow);
    char number[24];
    AddCell(number, FormatIntegerText(summary_.nextRow, 0, number));
    for (size_t i = 0; i < count; ++i) {
        std::string_view value = values[i];
        char text[48];
        size_t length = 0;
        if (nulls[i]) {
            AddCell("NULL", 4, CellMark::Null);
        } else if (i < widths_.size() && widths_[i] > 0 &&
                   (length = AlignIntegerText(value, widths_[i], text)) > 0) {
            AddCell(text, length, text[0] == ' ' ? CellMark::Padded : CellMark::None);
        } else {
            // Only a fixed-length column's fill is no part of the value: 'abc  ' in a varchar is.
            length = value.size();
            if (i < fixedChars_.size() && fixedChars_[i])
                while (length > 0 && value[length - 1] == ' ') --length;
            AddCell(value.data(), length);
        }
    }
    ++summary_.nextRow;
    ++summary_.rowsFetched;
    EndRow();
    return true;
}

void OdbcGridLayout::RowCount(long long count) {
    if (count >= 1) {
        MessageRow("Rows Affected: " + std::to_string(count), true);
    } else if (!seenResult_) {
        // The first statement gave no rows: the grid keeps its empty title row.
        summary_.nextRow = std::max(summary_.nextRow, 2);
    }
    if (count >= 1 || !seenResult_) summary_.resultState = 2;
    seenResult_ = true;
}

void OdbcGridLayout::Message(const Diagnostic& message) {
    std::string text = StripDriverPrefix(message.message);
    // A change of database and, once rows are shown, the end of a DBCC command are noise; which
    // message it is goes by its number, never by words a PRINT may share.
    if (message.nativeCode == kContextChangedMessage ||
        (seenResult_ && message.nativeCode == kDbccCompletedMessage) || Trim(text).empty())
        return;
    MessageRow(text);
}

void OdbcGridLayout::Error(const Diagnostic& error) {
    // The informational records among a failed statement's records are messages, not errors.
    if (IsInformationalRecord(error)) {
        Message(error);
        return;
    }
    std::string text = StripDriverPrefix(error.message);
    summary_.resultState = 1;
    hadError_ = true;
    summary_.errors.push_back(StatementErrorLine(error.nativeCode, text));
    MessageRow(seenResult_ ? "Error:2 >> " + text : "Error: " + text);
}

void OdbcGridLayout::LinkLost(const std::string& line) {
    summary_.resultState = 1;
    hadError_ = true;
    if (summary_.errors.empty())
        summary_.errors.push_back(line);
    else
        summary_.errors.back() = WithLinkLostLine(summary_.errors.back(), line);
    MessageRow(line);
}

SortKind SortKindOf(const ColumnInfo& column) {
    if (IsIntegerColumn(column)) return SortKind::Number;
    switch (column.sqlType) {
        case SQL_DECIMAL:
        case SQL_NUMERIC:
        case SQL_FLOAT:
        case SQL_REAL:
        case SQL_DOUBLE:
            return SortKind::Number;
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
        case SQL_TYPE_TIMESTAMP:
        case SQL_DATETIME:
        case SQL_TIME:
        case SQL_TIMESTAMP:
        case kSqlServerTime:
        case kSqlServerDateTimeOffset:
            return SortKind::Date;
        default:
            return SortKind::Text;
    }
}

std::vector<SortKind> ResultSortKinds(const std::vector<std::vector<ColumnInfo>>& sets) {
    std::vector<SortKind> kinds;
    std::vector<bool> seen;
    for (const std::vector<ColumnInfo>& columns : sets) {
        for (size_t i = 0; i < columns.size(); ++i) {
            const size_t col = i + 1;
            if (kinds.size() <= col) {
                kinds.resize(col + 1, SortKind::Text);
                seen.resize(col + 1, false);
            }
            const SortKind kind = SortKindOf(columns[i]);
            kinds[col] = !seen[col] || kinds[col] == kind ? kind : SortKind::Text;
            seen[col] = true;
        }
    }
    return kinds;
}

std::string StatementErrorLine(long nativeCode, const std::string& text) {
    if (nativeCode == 0) return "Error: " + text;
    return "Error: Msg " + std::to_string(nativeCode) + ": " + text;
}

void OdbcGridLayout::BeginBatch(int firstLine) {
    summary_.batchRows.push_back({summary_.nextRow, firstLine});
}

void OdbcGridLayout::Flush() { builder_.Flush(); }

GridRunSummary OdbcGridLayout::Finish() {
    Flush();
    if (hadError_) summary_.resultState = 1;
    return summary_;
}

namespace {

GridRunSummary RunSqlBatch(const std::string& connectionString, int loginTimeoutSeconds,
                           const std::vector<ScriptBatch>& batches, const OdbcGridRun::Hand& hand,
                           OdbcCancel& cancel) {
    GridRunSummary summary;
    OdbcConnection connection;
    // The run's Cancel also ends a login the server never answers.
    Status status = connection.Connect(connectionString, loginTimeoutSeconds, cancel.StopFlag());
    if (!status && cancel.cancelled()) {
        summary.cancelled = true;
        summary.resultState = 1;
        return summary;
    }
    if (!status) {
        // A refused connection ends the run: nothing is executed on the unconnected handle.
        for (const Diagnostic& d : connection.diagnostics()) {
            if (IsInformationalRecord(d)) continue;
            summary.connectErrors.push_back(StripDriverPrefix(d.message));
        }
        if (summary.connectErrors.empty()) summary.connectErrors.push_back(status.message());
        summary.resultState = 1;
        return summary;
    }
    OdbcGridLayout layout(hand);
    for (const Diagnostic& d : connection.messages()) layout.Message(d);
    OdbcRunOptions options;
    options.continueAfterError = true;
    options.fetch = OdbcFetch::BoundArrays;
    size_t errorsSeen = 0;
    BatchRunHooks hooks;
    hooks.starting = [&](size_t batch) { layout.BeginBatch(batches[batch].firstLine); };
    hooks.ran = [&](const OdbcRunResult& result) {
        if (!result.status && !result.cancelled && layout.summary().errors.size() == errorsSeen) {
            // A failure the driver reported without records still shows, and fails the run.
            layout.Error(Diagnostic{"", 0, result.status.message()});
        }
        errorsSeen = layout.summary().errors.size();
    };
    // A SQLite query's REAL values read whole, as the copy reads them.
    hooks.execute = [&](const std::string& text) {
        return ExecuteExact(connection, text, layout, &cancel, options);
    };
    const BatchRunEnd end = RunScriptBatches(connection, batches, layout, &cancel, options, hooks);
    const bool cancelled = end.cancelled;
    if (end.linkLost) layout.LinkLost(LinkLostLine(end, batches));
    summary = layout.Finish();
    summary.cancelled = cancelled;
    return summary;
}

}  // namespace

OdbcGridRun::Work SqlBatchWork(std::string connectionString, int loginTimeoutSeconds, std::string sql) {
    return SqlBatchWork(std::move(connectionString), loginTimeoutSeconds,
                        std::vector<ScriptBatch>{ScriptBatch{{std::move(sql)}, 1}});
}

OdbcGridRun::Work SqlBatchWork(std::string connectionString, int loginTimeoutSeconds,
                               std::vector<ScriptBatch> batches) {
    return [connectionString = std::move(connectionString), loginTimeoutSeconds,
            batches = std::move(batches)](const OdbcGridRun::Hand& hand, OdbcCancel& cancel) {
        return RunSqlBatch(connectionString, loginTimeoutSeconds, batches, hand, cancel);
    };
}
