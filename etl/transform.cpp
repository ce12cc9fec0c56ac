#include "etl/transform.h"

#include <algorithm>
#include <fstream>

#include "common/sqltext/sqltext.h"
#include "common/text/fields.h"
#include "etl/etlreaders.h"
#include "etl/etlrun.h"
#include "platform/text/strings.h"

namespace {

std::vector<std::string> Listed(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (size_t i = 0; i < lines.size(); ++i)
        out.push_back("  " + lines[i] + (i + 1 < lines.size() ? "," : ""));
    return out;
}

// A stored FROM item ("owner.table A") with owner and table as the source server reads them. The
// layout stores catalogue names as they are, and "user.order" is no table to any of the servers.
std::string SourceFromItem(const std::string& entry, const std::string& sourceType, int version) {
    const std::string t = Trim(entry);
    const size_t blank = t.find_last_of(' ');
    if ((sourceType != "SYB" && sourceType != "SQL" && sourceType != "ORA") || t.rfind("FF->", 0) == 0 ||
        blank == std::string::npos)
        return entry;
    const std::string name = TrimRight(t.substr(0, blank));
    // A name stored delimited stays as it is.
    auto part = [&](const std::string& p) {
        return p.empty() || p[0] == '"' || p[0] == '[' ? p : EtlName(sourceType, p, version);
    };
    const size_t dot = name.find('.');
    const std::string qualified = dot == std::string::npos
                                      ? part(name)
                                      : part(name.substr(0, dot)) + "." + part(name.substr(dot + 1));
    return qualified + " " + t.substr(blank + 1);
}

}  // namespace

std::vector<std::string> DelimiterWords() { return {",", ":", ";", "space", "tab"}; }

std::vector<std::string> ConditionOperators() { return {"=", "!=", ">", ">=", "<", "<="}; }

Status BuildFlatFileRecords(const std::string& ffname, const std::string& fname,
                            const std::string& delimiter, const std::vector<FlatFileColumn>& columns,
                            std::vector<FlatFileRecord>& records) {
    records.clear();
    if (ffname.empty()) return Status::Error("no ffname ");
    if (fname.empty()) return Status::Error("no fname ");
    if (delimiter.empty()) return Status::Error("no Delimeter ");
    for (const FlatFileColumn& c : columns) {
        const std::string name = Trim(c.name);
        if (name.empty()) continue;
        records.push_back({ffname, fname, delimiter, name, Trim(c.type)});
    }
    return Status::Ok();
}

std::vector<ConditionRecord> BuildConditionRecords(const std::string& colmapname,
                                                   const DefinitionScope& scope,
                                                   const std::vector<std::string>& lines) {
    std::vector<ConditionRecord> records;
    for (const std::string& line : lines) records.push_back({colmapname, scope, line});
    return records;
}

std::vector<TransformRecord> BuildTransformRecords(const std::string& tfname, const DefinitionScope& scope,
                                                   const std::vector<std::string>& mappings,
                                                   const RunParameters& p) {
    std::vector<TransformRecord> records;
    for (const std::string& m : mappings)
        records.push_back({tfname, m, scope, p.rowCount, p.truncate, p.del, p.constraints});
    return records;
}

void ReadTransform(const std::vector<TransformRecord>& records, std::vector<std::string>& mappings,
                   RunParameters& parameters) {
    mappings.clear();
    for (const TransformRecord& r : records) {
        mappings.push_back(r.colmapname);
        parameters = {r.rowcount, r.truncate, r.del, r.constraints};
    }
}

Status BatchSizeOf(const RunParameters& parameters, long long& batchSize) {
    const std::string text = Trim(parameters.rowCount);
    bool digits = !text.empty() && text.size() < 10;
    for (char c : text) digits = digits && c >= '0' && c <= '9';
    if (!digits || std::stoll(text) < 1) {
        return Status::Error("The Row Count \"" + parameters.rowCount +
                             "\" is not a whole number of rows from 1: nothing was run.");
    }
    batchSize = std::stoll(text);
    return Status::Ok();
}

std::string BuildConditionLine(const std::string& column1, const std::string& op,
                               const std::string& column2, const std::vector<std::string>& conditionColumns,
                               const std::vector<std::string>& pickableColumns) {
    if (column1.empty() || op.empty() || column2.empty()) return {};
    std::string type;
    for (size_t i = 0; i + 1 < conditionColumns.size(); i += 2) {
        if (conditionColumns[i] == column1) {
            type = UpperCase(conditionColumns[i + 1]);
            break;
        }
    }
    bool isColumn = false;
    for (const std::string& c : pickableColumns) isColumn = isColumn || c == column2;
    const bool quoted = !isColumn && (HoldsText(type, "CHAR") || HoldsText(type, "DATE"));
    return column1 + " " + op + " " + (quoted ? QuotedStr(column2) : column2);
}

SplitConditions SplitStoredConditions(const std::vector<std::string>& conditions) {
    SplitConditions out;
    for (const std::string& c : conditions) {
        if (IsLookupReference(c)) {
            out.lookupLines.push_back(c);
            const size_t a = c.find(' ');
            const size_t b = a == std::string::npos ? a : c.find(' ', a + 1);
            const std::string first = c.substr(0, a);
            const std::string second = a == std::string::npos ? std::string() : c.substr(a + 1, b - a - 1);
            const std::string rest = b == std::string::npos ? std::string() : c.substr(b + 1);
            out.lookupJoinTerms.push_back(IsLookupReference(first) ? first + "," + second + "," + rest
                                                                   : rest + "," + second + "," + first);
            continue;
        }
        if (!TrimRight(c).empty()) out.where.push_back(c);
    }
    return out;
}

std::vector<std::string> BuildSourceSelect(const LoadedColumnMapping& mapping,
                                           const std::vector<std::string>& where,
                                           const std::string& sourceType, int version) {
    std::vector<std::string> items, tables, lines{"SELECT"};
    for (const SelectItem& item : mapping.items) items.push_back(item.text);
    for (std::string& l : Listed(items)) lines.push_back(std::move(l));
    lines.push_back("FROM");
    bool quoted = false;  // a name this select delimits in double quotes (ASE before 15.0)
    for (const std::string& t : mapping.sourceTables) {
        tables.push_back(SourceFromItem(t, sourceType, version));
        quoted = quoted || (QuotesInDoubleQuotes(sourceType, version) && tables.back() != t &&
                            tables.back().find('"') != std::string::npos);
    }
    if (quoted) lines.insert(lines.begin(), "set quoted_identifier on");
    for (std::string& l : Listed(tables)) lines.push_back(std::move(l));
    for (size_t i = 0; i < where.size(); ++i) lines.push_back((i == 0 ? "WHERE " : "AND ") + where[i]);
    return lines;
}

std::string FlatFileNameOf(const std::string& fromEntry) {
    const std::string t = Trim(fromEntry);
    if (t.rfind("FF->", 0) != 0) return {};
    std::string name = t.substr(4);
    const size_t blank = name.find_last_of(' ');
    if (blank != std::string::npos) name = name.substr(0, blank);
    return Trim(name);
}

std::vector<std::string> MappingTreeTables(const std::vector<ColumnMapRecord>& records) {
    std::vector<std::string> sources, targets;
    for (const ColumnMapRecord& r : records) {
        if (!r.srccol.empty() && r.srctype.empty()) sources.push_back(r.srccol + "<");
        if (!r.tgtcol.empty() && r.tgttype.empty()) targets.push_back(r.tgtcol + ">");
    }
    sources.insert(sources.end(), targets.begin(), targets.end());
    return sources;
}

std::vector<std::pair<std::string, std::string>> MappingTreeColumns(
    const std::vector<ColumnMapRecord>& records, const std::string& tableNode) {
    std::vector<std::pair<std::string, std::string>> columns;
    if (tableNode.empty()) return columns;
    const bool source = tableNode.back() == '<';
    const std::string table = tableNode.substr(0, tableNode.size() - 1);
    bool inTable = false;
    std::string alias;
    for (const ColumnMapRecord& r : records) {
        std::string entry = source ? r.srccol : r.tgtcol;
        const std::string type = source ? r.srctype : r.tgttype;
        if (source) {
            if (entry == table) {
                alias = TrimLeft(entry.size() >= 2 ? entry.substr(entry.size() - 2) : entry);
                entry.clear();
                inTable = true;
            }
            const size_t dot = entry.find('.');
            if (dot == std::string::npos || entry.substr(0, dot) != alias) entry.clear();
        } else {
            if (type.empty()) inTable = false;
            if (entry == table) {
                entry.clear();
                inTable = true;
            }
        }
        if (!entry.empty() && inTable) columns.emplace_back(entry, type);
    }
    return columns;
}

Status ReadDelimitedFile(const std::string& path, const std::string& delimiter,
                         const std::function<bool(const std::vector<std::string>& titles)>& header,
                         const std::function<bool(const OdbcRow& values, size_t line)>& row,
                         const std::function<void(const std::string& why)>& unclosed) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Status::Error("File Does Not Exists " + path);
    const std::string separator = DelimiterFromWord(delimiter);
    if (separator.empty()) return Status::Error("The flat file " + path + " has no delimiter.");
    // The workbench writes its delimited files with quotes where a value holds the separator, a
    // quote or a line break: read back, a record may run over several lines. Values keep their blanks.
    DelimitedRecords reader(separator, QuotesFieldsWith(separator), true);
    bool inHeader = true;
    size_t width = 0;  // the header's fields
    bool stopped = false;
    std::string broken;  // why the read stops at a broken record
    auto take = [&](std::vector<std::string>& fields) {
        if (reader.Broken()) {
            if (inHeader || !unclosed) {
                broken = reader.BrokenText(path);
                stopped = true;
                return false;
            }
            unclosed(reader.BrokenText(path));
            return true;
        }
        const std::vector<bool>& quoted = reader.Quoted();
        const bool blank = fields.empty() || (fields.size() == 1 && !quoted[0] && Trim(fields[0]).empty());
        if (inHeader) {
            if (blank) return true;
            inHeader = false;
            width = fields.size();
            stopped = header && !header(fields);
            return !stopped;
        }
        // In a file of one column every line is its row: an empty one the NULL the workbench writes
        // as nothing, blanks the text they are. In a wider one a blank line is no row.
        if (blank && width > 1) return true;
        if (!row(reader.Values(fields, width), reader.RecordLine())) stopped = true;
        return !stopped;
    };
    std::string text;
    // The pieces are the file's bytes as they are: a UTF-16 file's line break is two bytes.
    while (!stopped && std::getline(in, text)) {
        if (!in.eof()) text += '\n';
        if (!reader.Feed(text, take) && !reader.EncodingError().empty()) stopped = true;
    }
    if (!stopped && !reader.Finish(take) && !reader.EncodingError().empty()) stopped = true;
    if (!reader.EncodingError().empty())
        return Status::Error("The flat file " + path + " cannot be read: " + reader.EncodingError() + ".");
    if (in.bad()) return Status::Error("The flat file " + path + " could not be read to its end.");
    if (!broken.empty()) return Status::Error("The flat file " + path + " cannot be read: " + broken + ".");
    if (!stopped && reader.Unclosed()) {
        if (inHeader || !unclosed)
            return Status::Error("The flat file " + path + " cannot be read: " + reader.UnclosedText(path) + ".");
        unclosed(reader.UnclosedText(path));
    }
    return Status::Ok();
}

Status ReadDelimitedFile(const std::string& path, const std::string& delimiter,
                         const std::function<bool(const OdbcRow&)>& row) {
    return ReadDelimitedFile(path, delimiter, {},
                             [&](const OdbcRow& values, size_t) { return row(values); });
}

Status ReadDelimitedTitles(const std::string& path, const std::string& delimiter,
                           std::vector<std::string>& titles) {
    titles.clear();
    return ReadDelimitedFile(
        path, delimiter,
        [&](const std::vector<std::string>& read) {
            titles = read;
            return false;
        },
        [](const OdbcRow&, size_t) { return false; });
}
