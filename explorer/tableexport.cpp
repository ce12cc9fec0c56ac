#include "explorer/tableexport.h"

#include <cctype>
#include <optional>
#include <set>

#include "common/sqltext/insertgen.h"
#include "common/sqltext/sqltext.h"
#include "common/text/markup.h"

std::string HexText(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

std::string EscapeMarkup(const std::string& text) { return EscapeMarkupText(text, true); }

std::string XmlElementName(const std::string& name) {
    std::string out;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Bytes of non-ASCII characters stay: XML names take letters of any script.
        out += (u >= 0x80 || std::isalnum(u) || c == '_' || c == '-' || c == '.') ? c : '_';
    }
    const unsigned char first = out.empty() ? 0 : static_cast<unsigned char>(out[0]);
    if (out.empty() || !(std::isalpha(first) || first >= 0x80 || out[0] == '_'))
        out = "_" + out;
    return out;
}

std::vector<std::string> XmlElementNames(const std::vector<std::string>& titles) {
    std::vector<std::string> names;
    std::set<std::string> taken;
    for (const std::string& title : titles) {
        const std::string base = XmlElementName(title);
        std::string name = base;
        for (int n = 2; taken.count(name); ++n) name = base + "_" + std::to_string(n);
        taken.insert(name);
        names.push_back(name);
    }
    return names;
}

std::string SafeExportFileName(const std::string& name) {
    std::string out;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        out += (std::isalnum(u) || c == '_' || c == '-' || c == '.' || c == '[' || c == ']' || c == ' ')
                   ? c
                   : '_';
    }
    if (out.empty()) out = "_";
    if (out[0] == '.') out[0] = '_';
    return out;
}

std::vector<std::string> XmlExport(const std::string& table, const std::vector<std::string>& titles,
                                   const std::vector<ExportRow>& rows) {
    std::vector<std::string> out = {"<?xml version='1.0' ?>", "<resultset>"};
    const std::string element = XmlElementName(table);
    const std::vector<std::string> names = XmlElementNames(titles);
    for (const ExportRow& r : rows) {
        out.push_back("<" + element + ">");
        for (size_t j = 0; j < titles.size(); ++j) {
            const std::string& name = names[j];
            const std::string value = j < r.cells.size() ? r.cells[j] : "";
            out.push_back("<" + name + ">" + EscapeMarkup(value) + "</" + name + ">");
        }
        out.push_back("</" + element + ">");
    }
    out.push_back("</resultset>");
    return out;
}

std::vector<std::string> HtmlExport(const std::vector<std::string>& titles,
                                    const std::vector<ExportRow>& rows) {
    std::vector<std::string> out = HtmlResultOpening();
    for (const std::string& t : titles) out.push_back("<TD>" + EscapeMarkup(t) + "</TD>");
    out.push_back("</TR>");
    for (const ExportRow& r : rows) {
        out.push_back("<TR>");
        for (size_t j = 0; j < titles.size(); ++j)
            out.push_back("<TD>" + EscapeMarkup(j < r.cells.size() ? r.cells[j] : "") + "</TD>");
        out.push_back("</TR>");
    }
    for (const std::string& l : HtmlResultClosing()) out.push_back(l);
    return out;
}

InsertExport InsertStatements(const std::string& typeCode, int version, const std::string& owner,
                              const std::string& table, const std::vector<std::string>& columnNames,
                              const std::vector<std::string>& columnTypes, int gridDataColumns,
                              const std::vector<ExportRow>& rows, const std::vector<InsertColumnUse>& uses) {
    InsertExport e;
    const int listed = static_cast<int>(std::min(columnNames.size(), columnTypes.size()));
    if (listed < gridDataColumns) {
        e.missing = "The table " + table + " lists " + std::to_string(listed) +
                    " columns, the grid holds " + std::to_string(gridDataColumns) +
                    "; no statements were made";
        return e;
    }
    const std::string type = typeCode.substr(0, 3);
    std::vector<std::string> names = {owner, table};
    std::string columns;
    // Rules by grid column; the columns the server fills are not written.
    std::vector<InsertColumnRule> rules;
    std::vector<int> written;
    bool identity = false;
    for (int j = 0; j < gridDataColumns; ++j) {
        rules.push_back(InsertColumnRuleOf(type, columnTypes[j]));
        const size_t k = static_cast<size_t>(j);
        const InsertColumnUse use = k < uses.size() ? uses[k] : InsertColumnUseOf(type, {"", columnTypes[j]});
        if (use == InsertColumnUse::LeftOut) continue;
        identity = identity || use == InsertColumnUse::IdentityValue;
        columns += (written.empty() ? "" : ",") + QuoteIdentifier(type, columnNames[j], version);
        names.push_back(columnNames[j]);
        written.push_back(j);
    }
    e.lines = QuotedIdentifierPreamble(type, version, names);
    const std::string target =
        type == "SQL"
            ? QuoteIdentifier("SQL", owner) + ".[" + StringReplace(table, "]", "]]", ReplaceAll) + "]"
            : QuoteIdentifier(type, owner, version) + "." + QuoteIdentifier(type, table, version);
    const std::string head = "insert into " + target + " (" + columns + ")";
    if (identity) e.lines.push_back("set identity_insert " + target + " on");
    for (const ExportRow& r : rows) {
        e.lines.push_back(head);
        std::string values = "values (";
        for (const int j : written) {
            if (j != written.front()) values += ',';
            const std::string t = UpperCase(columnTypes[j]);
            const bool isNull = j < static_cast<int>(r.nulls.size()) && r.nulls[j];
            const std::string cell = j < static_cast<int>(r.cells.size()) ? r.cells[j] : "";
            const InsertColumnRule& rule = rules[static_cast<size_t>(j)];
            const std::optional<std::string> bytes = !isNull && r.bytes ? r.bytes(j) : std::nullopt;
            if (!isNull && (t.find("TEXT") != std::string::npos || t.find("CLOB") != std::string::npos)) {
                AppendInsertQuotedLiteral(values, rule, r.text ? r.text(j) : cell);
            } else if (bytes) {
                values += BinaryLiteral(type, HexText(*bytes));
            } else if (!isNull && (t.find("IMAGE") != std::string::npos || t.find("BLOB") != std::string::npos ||
                                   t == "BYTEA" || t == "LONG RAW")) {
                // The grid shows a word for it: writing that, or '', would store other data.
                e.lines.clear();
                e.missing = "The value of " + columnNames[static_cast<size_t>(j)] +
                            " was not kept whole by the load; no statements were made";
                return e;
            } else {
                AppendInsertCellLiteral(values, rule, cell, isNull);
            }
        }
        e.lines.push_back(values + (type == "ORA" ? ");" : ")"));
    }
    if (identity) e.lines.push_back("set identity_insert " + target + " off");
    return e;
}
