#include "explorer/tableexport.h"

#include <cctype>

#include "common/sqltext/insertgen.h"
#include "common/sqltext/sqltext.h"
#include "common/text/markup.h"

std::string EscapeMarkup(const std::string& text) { return EscapeMarkupText(text, true); }

std::string XmlElementName(const std::string& name) {
    std::string out;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        out += (std::isalnum(u) || c == '_' || c == '-' || c == '.') ? c : '_';
    }
    if (out.empty() || !(std::isalpha(static_cast<unsigned char>(out[0])) || out[0] == '_'))
        out = "_" + out;
    return out;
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
    for (const ExportRow& r : rows) {
        out.push_back("<" + element + ">");
        for (size_t j = 0; j < titles.size(); ++j) {
            const std::string name = XmlElementName(titles[j]);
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
    std::vector<std::string> out = {"<HTML>",  "<HEAD>", "<TITLE> Query Result </TITLE>",
                                    "</HEAD>", "<BODY>", "<TABLE BORDER=1 CELLSPACING=2 CELLPADDING=0 >"};
    out.push_back("<TR>");
    for (const std::string& t : titles) out.push_back("<TD>" + EscapeMarkup(t) + "</TD>");
    out.push_back("</TR>");
    for (const ExportRow& r : rows) {
        out.push_back("<TR>");
        for (size_t j = 0; j < titles.size(); ++j)
            out.push_back("<TD>" + EscapeMarkup(j < r.cells.size() ? r.cells[j] : "") + "</TD>");
        out.push_back("</TR>");
    }
    out.insert(out.end(), {"</TABLE>", "</BODY>", "</HTML>"});
    return out;
}

InsertExport InsertStatements(const std::string& typeCode, const std::string& owner,
                              const std::string& table, const std::vector<std::string>& columnNames,
                              const std::vector<std::string>& columnTypes, int gridDataColumns,
                              const std::vector<ExportRow>& rows) {
    InsertExport e;
    const int listed = static_cast<int>(std::min(columnNames.size(), columnTypes.size()));
    if (listed < gridDataColumns) {
        e.missing = "The table " + table + " lists " + std::to_string(listed) +
                    " columns, the grid holds " + std::to_string(gridDataColumns) +
                    "; no statements were made";
        return e;
    }
    const std::string type = typeCode.substr(0, 3);
    std::string columns;
    for (int j = 0; j < gridDataColumns; ++j) columns += (j ? "," : "") + columnNames[j];
    const std::string target =
        type == "SQL"
            ? QuoteIdentifier("SQL", owner) + ".[" + StringReplace(table, "]", "]]", ReplaceAll) + "]"
            : QuoteIdentifier(type, owner) + "." + QuoteIdentifier(type, table);
    for (const ExportRow& r : rows) {
        e.lines.push_back("insert into " + target + " (" + columns + ")");
        std::string values;
        for (int j = 0; j < gridDataColumns; ++j) {
            const std::string t = UpperCase(columnTypes[j]);
            const bool isNull = j < static_cast<int>(r.nulls.size()) && r.nulls[j];
            const std::string cell = j < static_cast<int>(r.cells.size()) ? r.cells[j] : "";
            std::string item;
            if (!isNull && t.find("TEXT") != std::string::npos) {
                item = InsertQuotedLiteral(type, columnTypes[j], r.text ? r.text(j) : cell);
            } else if (!isNull && t.find("IMAGE") != std::string::npos) {
                item = "''";
            } else if (isNull) {
                item = "NULL";
            } else if (InsertValueClassOf(type, columnTypes[j]) == InsertValueClass::Quoted) {
                // The grid flags its NULLs: a character cell is kept as it is, blanks and the word NULL
                // too.
                item = InsertQuotedLiteral(type, columnTypes[j], cell);
            } else {
                item = InsertCellLiteral(type, columnTypes[j], cell);
            }
            values += (j ? "," : "") + item;
        }
        e.lines.push_back("values (" + values + (type == "ORA" ? ");" : ")"));
    }
    return e;
}
