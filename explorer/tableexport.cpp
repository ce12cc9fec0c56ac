#include "explorer/tableexport.h"

#include <cctype>
#include <optional>
#include <set>

#include "common/sqltext/insertgen.h"
#include "common/sqltext/sqltext.h"
#include "common/text/markup.h"
#include "common/transfer/columnpairing.h"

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

ValueKeep ExportRow::KeepOf(int column) const {
    return column >= 0 && column < static_cast<int>(keeps.size()) ? keeps[static_cast<size_t>(column)]
                                                                  : ValueKeep::Cell;
}

ExportValue ExportValueOf(const ExportRow& row, int column) {
    ExportValue v;
    const size_t j = static_cast<size_t>(column);
    v.null = j < row.nulls.size() && row.nulls[j];
    if (v.null) return v;
    v.keep = row.KeepOf(column);
    std::optional<std::string> value = j < row.cells.size() ? row.cells[j] : std::string();
    if (v.keep == ValueKeep::AsideText) value = row.text ? row.text(column) : std::nullopt;
    if (v.keep == ValueKeep::AsideBytes) {
        value = row.bytes ? row.bytes(column) : std::nullopt;
        if (value) value = HexText(*value);
    }
    v.missing = !value;
    if (value) v.text = std::move(*value);
    return v;
}

namespace {

// A value as markup content: escaped text, or the hex digits of its bytes where it is binary or a
// text markup cannot carry (a CR as &#13;, so it comes back a CR).
std::string MarkupContent(const ExportValue& v, bool& hex) {
    std::string content;
    hex = v.Hex() || !EscapeXmlText(v.text, content);
    if (!hex) return content;
    return v.Hex() ? v.text : HexText(v.text);
}

// The rows' values, in order, as `cell` makes each into lines; a value set aside that cannot be
// read back stops the export with nothing written.
MarkupDocument MarkupRows(const std::vector<std::string>& titles, const std::vector<ExportRow>& rows,
                          MarkupDocument doc, const std::string& rowOpen, const std::string& rowClose,
                          const std::function<std::string(size_t, const ExportValue&)>& cell) {
    for (const ExportRow& r : rows) {
        doc.lines.push_back(rowOpen);
        for (size_t j = 0; j < titles.size(); ++j) {
            const ExportValue v = ExportValueOf(r, static_cast<int>(j));
            if (v.missing) {
                doc.lines.clear();
                doc.missing =
                    "The value of " + titles[j] + " was not kept whole by the load; nothing was saved";
                return doc;
            }
            doc.lines.push_back(cell(j, v));
        }
        doc.lines.push_back(rowClose);
    }
    return doc;
}

}  // namespace

MarkupDocument XmlExport(const std::string& table, const std::vector<std::string>& titles,
                         const std::vector<ExportRow>& rows) {
    MarkupDocument doc;
    doc.lines = {"<?xml version='1.0' ?>",
                 "<resultset xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"};
    const std::string element = XmlElementName(table);
    const std::vector<std::string> names = XmlElementNames(titles);
    doc =
        MarkupRows(titles, rows, std::move(doc), "<" + element + ">", "</" + element + ">",
                   [&names](size_t j, const ExportValue& v) {
                       const std::string& name = names[j];
                       if (v.null) return "<" + name + " xsi:nil=\"true\"/>";
                       bool hex = false;
                       const std::string content = MarkupContent(v, hex);
                       return "<" + name + (hex ? " encoding=\"hex\">" : ">") + content + "</" + name + ">";
                   });
    if (doc.missing.empty()) doc.lines.push_back("</resultset>");
    return doc;
}

MarkupDocument HtmlExport(const std::vector<std::string>& titles, const std::vector<ExportRow>& rows) {
    MarkupDocument doc;
    doc.lines = HtmlResultOpening();
    for (const std::string& t : titles) doc.lines.push_back("<TD>" + EscapeMarkup(t) + "</TD>");
    doc.lines.push_back("</TR>");
    doc = MarkupRows(titles, rows, std::move(doc), "<TR>", "</TR>", [](size_t, const ExportValue& v) {
        if (v.null) return std::string(kHtmlNullCell);
        bool hex = false;
        const std::string content = MarkupContent(v, hex);
        return (hex ? "<TD class=\"hex\">" : "<TD>") + content + "</TD>";
    });
    if (doc.missing.empty())
        for (const std::string& l : HtmlResultClosing()) doc.lines.push_back(l);
    return doc;
}

InsertExport InsertStatements(const std::string& typeCode, int version, const std::string& owner,
                              const std::string& table, const std::vector<std::string>& columnNames,
                              const std::vector<std::string>& columnTypes,
                              const std::vector<std::string>& titles, const std::vector<ExportRow>& rows,
                              const std::vector<InsertColumnUse>& uses) {
    InsertExport e;
    const std::string type = typeCode.substr(0, 3);
    // Each grid column goes to the table's column of its title.
    std::vector<TargetColumn> listed;
    for (size_t k = 0; k < columnNames.size() && k < columnTypes.size(); ++k) {
        const InsertColumnUse use =
            k < uses.size() ? uses[k] : InsertColumnUseOf(type, {"", columnTypes[k]});
        listed.push_back({columnNames[k], false, use == InsertColumnUse::LeftOut});
    }
    ColumnPairing pairing;
    if (Status paired = PairColumnsByName(titles, listed, table, pairing); !paired.ok()) {
        e.missing = paired.message() + " No statements were made.";
        return e;
    }
    std::vector<std::string> names = {owner, table};
    std::string columns;
    // Rules by grid column; the columns the server fills are not written.
    std::vector<InsertColumnRule> rules;
    std::vector<int> written;
    bool identity = false;
    for (size_t j = 0; j < titles.size(); ++j) {
        const size_t k = pairing.targetIndex[j];
        rules.push_back(InsertColumnRuleOf(type, columnTypes[k]));
        const InsertColumnUse use =
            k < uses.size() ? uses[k] : InsertColumnUseOf(type, {"", columnTypes[k]});
        if (use == InsertColumnUse::LeftOut) continue;
        identity = identity || use == InsertColumnUse::IdentityValue;
        columns += (written.empty() ? "" : ",") + QuoteIdentifier(type, columnNames[k], version);
        names.push_back(columnNames[k]);
        written.push_back(static_cast<int>(j));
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
            const InsertColumnRule& rule = rules[static_cast<size_t>(j)];
            const ExportValue v = ExportValueOf(r, j);
            if (v.missing) {
                // Writing the word the grid shows, or '', would store other data.
                e.lines.clear();
                e.missing = "The value of " + titles[static_cast<size_t>(j)] +
                            " was not kept whole by the load; no statements were made";
                return e;
            }
            if (v.Hex())
                values += BinaryLiteral(type, v.text);
            else if (v.keep == ValueKeep::AsideText)
                AppendInsertQuotedLiteral(values, rule, v.text);
            else
                AppendInsertCellLiteral(values, rule, v.text, v.null);
        }
        e.lines.push_back(values + (type == "ORA" ? ");" : ")"));
    }
    if (identity) e.lines.push_back("set identity_insert " + target + " off");
    return e;
}
