#include "mainwindow/services/resultfiles.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

#include "common/text/fields.h"
#include "common/text/markup.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"

namespace {

std::string SeparatorOf(ResultFormat format) {
    switch (format) {
        case ResultFormat::Tab:
        case ResultFormat::Xls:
            return "\t";
        case ResultFormat::Dlm:
            return ";";
        case ResultFormat::Csv:
            return ",";
        case ResultFormat::Txt:
            return " ";
        case ResultFormat::Htm:
            return "";
    }
    return "";
}

// The delimited formats: a cell holding the separator, a quote or a line break is quoted, RFC 4180
// style, so that a spreadsheet and File > Open read it back as the one cell it is.
bool Quoted(ResultFormat format) { return format != ResultFormat::Htm; }

// One cell of a row: its value, or a NULL.
struct RowCell {
    std::string value;
    bool null = false;
};

// One row's line (or HTML cell lines) of the given columns. A NULL is an empty field: in the
// delimited files unquoted, where an empty value of a data row is written "", and so is a value of
// blanks alone in a file of one column (whose unquoted blank line would read as no value); in HTML
// a marked cell.
void AddRow(StringList& out, const std::vector<RowCell>& cells, ResultFormat format, bool data) {
    const bool quoting = data && Quoted(format);
    auto cellText = [&](const RowCell& c) {
        if (c.null) return std::string();
        if (quoting && (c.value.empty() || (cells.size() == 1 && Trim(c.value).empty())))
            return "\"" + c.value + "\"";
        return ResultCell(c.value, format);
    };
    if (format == ResultFormat::Htm) {
        for (const RowCell& c : cells) out.Add(c.null ? kHtmlNullCell : "<TD>" + cellText(c) + "</TD>");
        return;
    }
    std::string line;
    const std::string sep = SeparatorOf(format);
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) line += sep;
        line += cellText(cells[i]);
    }
    out.Add(line);
}

}  // namespace

ResultFormat ResultFormatOfIndex(int filterIndex) {
    if (filterIndex < 1 || filterIndex > 6) return ResultFormat::Htm;
    return static_cast<ResultFormat>(filterIndex);
}

std::string ResultExtension(ResultFormat format) {
    switch (format) {
        case ResultFormat::Tab:
            return ".tab";
        case ResultFormat::Dlm:
            return ".dlm";
        case ResultFormat::Txt:
            return ".txt";
        case ResultFormat::Htm:
            return ".htm";
        case ResultFormat::Xls:
            return ".xls";
        case ResultFormat::Csv:
            return ".csv";
    }
    return ".htm";
}

std::string ResultFileName(const std::string& chosen, ResultFormat format) {
    const std::string ext = ResultExtension(format);
    if (chosen.size() >= ext.size() && SameText(chosen.substr(chosen.size() - ext.size()), ext))
        return chosen;
    return chosen + ext;
}

SaveSwitches ReadSaveSwitches(const StringList* sqlcust, const std::string& typeCode) {
    SaveSwitches s;
    if (!sqlcust) return s;
    s.headings = false;
    const int at = sqlcust->IndexOf(typeCode);
    if (at < 0) return s;
    StringList items;
    items.SetCommaText(sqlcust->LineOrEmpty(at + 1));
    s.rowNumbers = items.LineOrEmpty(8) == "T";
    s.sqlText = items.LineOrEmpty(9) == "T";
    s.serverInfo = items.LineOrEmpty(10) == "T";
    s.headings = items.LineOrEmpty(11) == "T";
    return s;
}

std::string HtmlEscape(const std::string& text) { return EscapeMarkupText(text, false); }

std::string ResultCell(const std::string& cell, ResultFormat format) {
    if (!Quoted(format)) return HtmlEscape(cell);
    return DelimitedField(cell, SeparatorOf(format));
}

namespace {

std::vector<RowCell> CellsOf(const std::vector<ExportValue>& values) {
    std::vector<RowCell> cells;
    cells.reserve(values.size());
    for (const ExportValue& v : values) cells.push_back({v.text, v.null});
    return cells;
}

class ResultFormatLines : public ExportFormat {
  public:
    ResultFormatLines(ResultFormat format, const SaveSwitches& switches, const ResultInfo& info,
                      const std::vector<ExportValue>& headings)
        : format_(format) {
        const bool html = format == ResultFormat::Htm;
        StringList out;
        if (html)
            for (const std::string& l : HtmlResultOpening()) out.Add(l);
        if (switches.serverInfo) {
            if (html) {
                out.Add("</TR>");
                out.Add("<P>");
            }
            std::string line = "DataSource: " + info.dataSource;
            if (!info.database.empty()) line += "     Database: " + info.database;
            line += "   RunDate:" + info.runDate;
            out.Add(html ? HtmlEscape(line) : line);
            if (html) {
                out.Add("</P>");
                out.Add("<TR>");
            }
            out.Add(" ");
        }
        if (switches.sqlText && !info.sqlText.Empty()) {
            if (html) {
                out.Add("</TR>");
                out.Add("<P>");
            }
            for (const std::string& l : info.sqlText) {
                out.Add(html ? HtmlEscape(l) : l);
                out.Add("");
            }
            if (html) {
                out.Add("</P>");
                out.Add("<TR>");
            }
            out.Add(" ");
        }
        if (switches.headings) {
            AddRow(out, CellsOf(headings), format, false);
            if (html) {
                out.Add("");
                out.Add("</TR>");
            }
        }
        head_ = out.Lines();
        if (html) tail_ = HtmlResultClosing();
    }
    std::vector<std::string> Head() const override { return head_; }
    bool Row(const std::vector<ExportValue>& values, std::vector<std::string>& lines,
             std::string&) const override {
        const bool html = format_ == ResultFormat::Htm;
        StringList out;
        if (html) out.Add("<TR>");
        AddRow(out, CellsOf(values), format_, true);
        if (html) out.Add("</TR>");
        for (const std::string& l : out) lines.push_back(l);
        return true;
    }
    std::vector<std::string> Tail() const override { return tail_; }

  private:
    ResultFormat format_;
    std::vector<std::string> head_, tail_;
};

}  // namespace

std::unique_ptr<ExportFormat> ResultFileFormat(ResultFormat format, const SaveSwitches& switches,
                                               const ResultInfo& info, const std::vector<ExportValue>& headings) {
    return std::make_unique<ResultFormatLines>(format, switches, info, headings);
}

std::vector<ExportValue> ResultRowValues(const StringGrid& grid, int row, const SaveSwitches& switches) {
    std::vector<ExportValue> values;
    const int firstCol = switches.rowNumbers ? 0 : 1;
    for (int c = firstCol; c < grid.ColCount(); ++c) {
        // A hidden column (the object window's load number) is none of the result's.
        if (!IsShownColumn(grid, c)) continue;
        const CellMark mark = row == 0 ? CellMark::None : grid.Mark(c, row);
        ExportValue v;
        v.null = mark == CellMark::Null;
        v.text = ExportedValue(grid.CellView(c, row), mark);
        values.push_back(std::move(v));
    }
    return values;
}

std::vector<int> ResultDataRows(const StringGrid& grid) {
    std::vector<int> rows;
    for (int r = 1; r < grid.RowCount(); ++r)
        // A count, a message or an error the run wrote is no row of the result, nor is the empty row
        // a grid keeps below the titles of a result without rows.
        if (!IsMessageRow(grid, r) && !IsUnwrittenRow(grid, r)) rows.push_back(r);
    return rows;
}

StringList GridResultLines(const StringGrid& grid, ResultFormat format, const SaveSwitches& switches,
                           const ResultInfo& info) {
    const std::unique_ptr<ExportFormat> lines = ResultFileFormat(format, switches, info, ResultRowValues(grid, 0, switches));
    std::vector<std::string> out = lines->Head();
    std::string none;
    for (int r : ResultDataRows(grid)) lines->Row(ResultRowValues(grid, r, switches), out, none);
    const std::vector<std::string> tail = lines->Tail();
    out.insert(out.end(), tail.begin(), tail.end());
    StringList list;
    for (std::string& l : out) list.Add(std::move(l));
    return list;
}

Status WriteResultFile(const std::string& path, const StringList& lines) {
    // Results can hold logins and hashes: a private file stays private, a link to a shared folder
    // stays a link.
    return WriteUserFile(path, JoinCrLf(lines.Lines()));
}

namespace {

// The last four characters of the name, which say the format.
std::string ExtensionOf(const std::string& fileName) {
    return fileName.size() >= 4 ? fileName.substr(fileName.size() - 4) : fileName;
}

}  // namespace

char ImportSeparatorOf(const std::string& fileName) {
    const std::string last = ExtensionOf(fileName);
    if (last == ".dlm") return ';';
    if (last == ".csv") return ',';
    if (last == ".tab" || last == ".xls") return '\t';
    return ' ';
}

Status ImportDelimitedText(const std::string& text, const std::string& fileName, StringGrid& grid,
                           const std::atomic<bool>* stop, const std::function<void(int)>& step) {
    const char sep = ImportSeparatorOf(fileName);
    const std::string extension = ExtensionOf(fileName);
    const bool xls = extension == ".xls";
    const std::string separator(1, sep);
    // Quotes only mean something in the files the workbench writes: there a NULL is an empty field
    // without them, the last one included. Any other text is split at its blanks as it stands.
    const bool quoting = QuotesFieldsWith(separator) && (sep != ' ' || extension == ".txt");

    using Record = std::vector<std::optional<std::string>>;
    std::vector<Record> records;
    std::vector<bool> blank;  // the record's line held nothing
    DelimitedRecords reader(separator, quoting, quoting);
    size_t width = 0;  // the fields of the titles
    std::string broken;
    bool stopped = false;
    auto add = [&](std::vector<std::string>& fields) {
        if (stop && stop->load()) {
            stopped = true;
            return false;
        }
        if (reader.Broken()) {
            broken = reader.BrokenText(fileName);
            return false;
        }
        blank.push_back(fields.empty());
        if (records.empty()) {
            // Row 0 holds the titles, and a title is never NULL.
            width = fields.size();
            records.emplace_back(std::make_move_iterator(fields.begin()), std::make_move_iterator(fields.end()));
        } else {
            records.push_back(reader.Values(fields, width));
        }
        return true;
    };
    // Fed in pieces, so a stop and the progress are looked at as the text is read.
    constexpr size_t kPiece = 1 << 20;
    bool fed = true;
    for (size_t at = 0; fed && at < text.size(); at += kPiece) {
        fed = reader.Feed(std::string_view(text).substr(at, kPiece), add);
        if (step) step(static_cast<int>(900.0 * std::min(text.size(), at + kPiece) / text.size()));
    }
    if (fed) reader.Finish(add);
    if (stopped || (stop && stop->load()))
        return Status::Error("The import of " + fileName + " was stopped.");
    if (!reader.EncodingError().empty())
        return Status::Error(fileName + " cannot be read: " + reader.EncodingError() + ".");
    // The lines an unclosed or stray quote swallowed would be one value made of other records.
    if (!broken.empty()) return Status::Error(broken + ".");
    if (reader.Unclosed()) return Status::Error(reader.UnclosedText(fileName) + ".");
    // An ".xls" file written before put an empty line after every record, the titles too: every
    // second line empty, those lines are none.
    bool spaced = xls && records.size() >= 2 && records.size() % 2 == 0;
    for (size_t i = 1; spaced && i < records.size(); i += 2) spaced = blank[i];
    if (spaced) {
        std::vector<Record> kept;
        for (size_t i = 0; i < records.size(); i += 2) kept.push_back(std::move(records[i]));
        records = std::move(kept);
    }

    grid.BeginUpdate();
    grid.Clear();
    // A row per record and no more; an empty file leaves the one empty row a grid keeps. The
    // titles (row 0) stay fixed wherever rows follow them.
    grid.SetRowCount(std::max(static_cast<int>(records.size()), 1));
    grid.SetFixedRows(1);
    // Rows are filled whole and the columns counted once: cell by cell, a packed row is rebuilt for
    // every field, which a wide line turns into minutes.
    std::vector<std::string_view> cells;
    std::vector<CellMark> marks;
    std::string number;
    for (size_t i = 0; i < records.size(); ++i) {
        if (i % 4096 == 0 && i > 0) {
            if (stop && stop->load()) {
                grid.EndUpdate();
                return Status::Error("The import of " + fileName + " was stopped.");
            }
            if (step) step(900 + static_cast<int>(100.0 * i / records.size()));
        }
        const int row = static_cast<int>(i);
        number = IntToStr(row + 1);
        cells.assign(1, number);
        marks.assign(1, CellMark::None);
        for (const std::optional<std::string>& field : records[i]) {
            // Shown as every result grid shows a NULL.
            cells.push_back(field ? std::string_view(*field) : std::string_view("NULL"));
            marks.push_back(field ? CellMark::None : CellMark::Null);
        }
        if (static_cast<int>(cells.size()) > grid.ColCount())
            grid.SetColCount(static_cast<int>(cells.size()));
        grid.SetRowCells(row, cells.data(), static_cast<int>(cells.size()), marks.data());
    }
    grid.EndUpdate();
    if (step) step(1000);
    return Status::Ok();
}

Status ImportDelimitedFile(const std::string& path, StringGrid& grid, const std::atomic<bool>* stop,
                           const std::function<void(int)>& step) {
    std::string text;
    if (Status read = ReadFileText(path, text); !read.ok()) return read;
    if (step) step(100);
    return ImportDelimitedText(text, path, grid, stop, [&](int p) {
        if (step) step(100 + p * 9 / 10);
    });
}
