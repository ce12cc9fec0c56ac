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

XmlDocument XmlExport(const std::string& table, const std::vector<std::string>& titles,
                      const std::vector<ExportRow>& rows) {
    XmlDocument doc;
    std::vector<std::string>& out = doc.lines;
    out = {"<?xml version='1.0' ?>", "<resultset xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"};
    const std::string element = XmlElementName(table);
    const std::vector<std::string> names = XmlElementNames(titles);
    for (const ExportRow& r : rows) {
        out.push_back("<" + element + ">");
        for (size_t j = 0; j < titles.size(); ++j) {
            const std::string& name = names[j];
            const int column = static_cast<int>(j);
            if (j < r.nulls.size() && r.nulls[j]) {
                out.push_back("<" + name + " xsi:nil=\"true\"/>");
                continue;
            }
            const ValueKeep keep = r.KeepOf(column);
            std::optional<std::string> value = j < r.cells.size() ? r.cells[j] : std::string();
            if (keep == ValueKeep::AsideText) value = r.text ? r.text(column) : std::nullopt;
            if (keep == ValueKeep::AsideBytes) value = r.bytes ? r.bytes(column) : std::nullopt;
            if (!value) {
                doc.lines.clear();
                doc.missing =
                    "The value of " + titles[j] + " was not kept whole by the load; nothing was saved";
                return doc;
            }
            std::string line = "<" + name + ">";
            const bool bytes = keep == ValueKeep::AsideBytes || keep == ValueKeep::HexCell;
            if (bytes || !EscapeXmlText(*value, line)) {
                // Bytes, or a text XML cannot carry, as the hex digits of its bytes.
                line = "<" + name + " encoding=\"hex\">" +
                       (keep == ValueKeep::HexCell ? *value : HexText(*value));
            }
            out.push_back(line + "</" + name + ">");
        }
        out.push_back("</" + element + ">");
    }
    out.push_back("</resultset>");
    return doc;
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
            const bool isNull = j < static_cast<int>(r.nulls.size()) && r.nulls[j];
            const std::string cell = j < static_cast<int>(r.cells.size()) ? r.cells[j] : "";
            const InsertColumnRule& rule = rules[static_cast<size_t>(j)];
            // The load says where it kept the value: the type's name does not.
            const ValueKeep keep = isNull ? ValueKeep::Cell : r.KeepOf(j);
            std::optional<std::string> aside;
            if (keep == ValueKeep::AsideText) aside = r.text ? r.text(j) : std::nullopt;
            if (keep == ValueKeep::AsideBytes) aside = r.bytes ? r.bytes(j) : std::nullopt;
            if ((keep == ValueKeep::AsideText || keep == ValueKeep::AsideBytes) && !aside) {
                // Writing the word the grid shows, or '', would store other data.
                e.lines.clear();
                e.missing = "The value of " + titles[static_cast<size_t>(j)] +
                            " was not kept whole by the load; no statements were made";
                return e;
            }
            if (keep == ValueKeep::AsideText) {
                AppendInsertQuotedLiteral(values, rule, *aside);
            } else if (keep == ValueKeep::AsideBytes) {
                values += BinaryLiteral(type, HexText(*aside));
            } else if (keep == ValueKeep::HexCell) {
                values += BinaryLiteral(type, cell);
            } else {
                AppendInsertCellLiteral(values, rule, cell, isNull);
            }
        }
        e.lines.push_back(values + (type == "ORA" ? ");" : ")"));
    }
    if (identity) e.lines.push_back("set identity_insert " + target + " off");
    return e;
}
