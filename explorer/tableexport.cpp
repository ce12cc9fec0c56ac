#include "explorer/tableexport.h"

#include <cctype>
#include <optional>
#include <set>

#include "common/sqltext/insertgen.h"
#include "common/sqltext/sqlscan.h"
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

namespace {

// The characters past ASCII that XML parsers take in a name: the letters of the scripts (both
// editions of XML 1.0 agree on these ranges), and after the first character the combining marks and
// the middle dot. Symbols ("\xC2\xB2", "\xC2\xB0", "\xE2\x80\x99") are none.
bool XmlNameCodePoint(char32_t c, bool first) {
    if (!first && (c == 0xB7 || (c >= 0x300 && c <= 0x36F))) return true;
    return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD);
}

// The length of the UTF-8 sequence at `at` and its code point; 0 for a byte that starts none.
size_t Utf8At(const std::string& s, size_t at, char32_t& c) {
    const unsigned char b = static_cast<unsigned char>(s[at]);
    const size_t n = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
    if (n == 0 || at + n > s.size()) return 0;
    c = n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
    for (size_t k = 1; k < n; ++k) {
        const unsigned char next = static_cast<unsigned char>(s[at + k]);
        if ((next & 0xC0) != 0x80) return 0;
        c = (c << 6) | (next & 0x3F);
    }
    const bool shortest = (n == 3 && c >= 0x800) || (n == 4 && c >= 0x10000 && c <= 0x10FFFF) || n == 2;
    return shortest && !(c >= 0xD800 && c <= 0xDFFF) ? n : 0;
}

}  // namespace

std::string XmlElementName(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size();) {
        const char c = name[i];
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x80) {
            out += std::isalnum(u) || c == '_' || c == '-' || c == '.' ? c : '_';
            ++i;
            continue;
        }
        // A character past ASCII stays where a name may hold it; any other is replaced as an ASCII
        // one is, one "_" a character (a byte of no character alike).
        char32_t point = 0;
        const size_t n = Utf8At(name, i, point);
        if (n > 0 && XmlNameCodePoint(point, out.empty())) {
            out.append(name, i, n);
        } else {
            out += '_';
        }
        i += n > 0 ? n : 1;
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

std::string NotKeptWhole(const std::string& title, const char* what) {
    return "The value of " + title + " was not kept whole by the load; " + what;
}

// XML and HTML: a row opens, each value is a line, the row closes.
class MarkupFormat : public ExportFormat {
  public:
    using Cell = std::function<std::string(size_t, const ExportValue&)>;
    MarkupFormat(std::vector<std::string> titles, std::vector<std::string> head, std::string rowOpen,
                 std::string rowClose, Cell cell, std::vector<std::string> tail)
        : titles_(std::move(titles)),
          head_(std::move(head)),
          rowOpen_(std::move(rowOpen)),
          rowClose_(std::move(rowClose)),
          cell_(std::move(cell)),
          tail_(std::move(tail)) {}
    std::vector<std::string> Head() const override { return head_; }
    bool Row(const std::vector<ExportValue>& values, std::vector<std::string>& lines,
             std::string& missing) const override {
        lines.push_back(rowOpen_);
        for (size_t j = 0; j < titles_.size(); ++j) {
            static const ExportValue none;
            const ExportValue& v = j < values.size() ? values[j] : none;
            if (v.missing) {
                missing = NotKeptWhole(titles_[j], "nothing was saved");
                return false;
            }
            lines.push_back(cell_(j, v));
        }
        lines.push_back(rowClose_);
        return true;
    }
    std::vector<std::string> Tail() const override { return tail_; }

  private:
    std::vector<std::string> titles_, head_;
    std::string rowOpen_, rowClose_;
    Cell cell_;
    std::vector<std::string> tail_;
};

class InsertFormatImpl : public ExportFormat {
  public:
    std::vector<std::string> Head() const override { return head_; }
    bool Row(const std::vector<ExportValue>& row, std::vector<std::string>& lines,
             std::string& missing) const override {
        ++rowsSeen_;
        std::string values = "values (";
        for (const int j : written_) {
            if (j != written_.front()) values += ',';
            const InsertColumnRule& rule = rules_[static_cast<size_t>(j)];
            static const ExportValue none;
            const ExportValue& v = static_cast<size_t>(j) < row.size() ? row[static_cast<size_t>(j)] : none;
            if (v.missing) {
                // Writing the word the grid shows, or '', would store other data.
                missing = NotKeptWhole(titles_[static_cast<size_t>(j)], "no statements were made");
                return false;
            }
            const Status written = v.null              ? AppendInsertCellLiteral(values, rule, "", true)
                                   : v.Hex()                ? AppendInsertBinaryLiteral(values, rule, v.text)
                                   : v.keep == ValueKeep::AsideText ? AppendInsertTextLiteral(values, rule, v.text)
                                                                    : AppendInsertCellLiteral(values, rule, v.text, false);
            if (!written.ok()) {
                missing = "Row " + std::to_string(rowsSeen_) + ": The value of " + titles_[static_cast<size_t>(j)] + " cannot be written: " +
                          written.message() + "; no statements were made.";
                return false;
            }
        }
        lines.push_back(insert_);
        lines.push_back(values + (type_ == "ORA" ? ");" : ")"));
        return true;
    }
    std::vector<std::string> Tail() const override { return tail_; }

    std::string type_, insert_;
    std::vector<std::string> titles_, head_, tail_;
    std::vector<InsertColumnRule> rules_;  // by grid column
    std::vector<int> written_;             // the grid columns written
    mutable size_t rowsSeen_ = 0;          // rows come one after another: the one refused is named
};

// A whole document of the rows, in memory.
template <class Document>
Document WholeDocument(const ExportFormat& format, const std::vector<ExportRow>& rows, size_t columns) {
    Document doc;
    doc.lines = format.Head();
    for (const ExportRow& r : rows) {
        if (!format.Row(ExportValuesOf(r, columns), doc.lines, doc.missing)) {
            doc.lines.clear();
            return doc;
        }
    }
    const std::vector<std::string> tail = format.Tail();
    doc.lines.insert(doc.lines.end(), tail.begin(), tail.end());
    return doc;
}

}  // namespace

std::vector<ExportValue> ExportValuesOf(const ExportRow& row, size_t columns) {
    std::vector<ExportValue> values;
    values.reserve(columns);
    for (size_t j = 0; j < columns; ++j) values.push_back(ExportValueOf(row, static_cast<int>(j)));
    return values;
}

std::unique_ptr<ExportFormat> XmlFormat(const std::string& table, const std::vector<std::string>& titles) {
    std::vector<std::string> names = XmlElementNames(titles);
    const std::string element = XmlElementName(table);
    return std::make_unique<MarkupFormat>(
        titles,
        std::vector<std::string>{"<?xml version='1.0' ?>",
                                 "<resultset xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"},
        "<" + element + ">", "</" + element + ">",
        [names](size_t j, const ExportValue& v) {
            const std::string& name = names[j];
            if (v.null) return "<" + name + " xsi:nil=\"true\"/>";
            bool hex = false;
            const std::string content = MarkupContent(v, hex);
            return "<" + name + (hex ? " encoding=\"hex\">" : ">") + content + "</" + name + ">";
        },
        std::vector<std::string>{"</resultset>"});
}

std::unique_ptr<ExportFormat> HtmlFormat(const std::vector<std::string>& titles) {
    std::vector<std::string> head = HtmlResultOpening();
    for (const std::string& t : titles) head.push_back("<TD>" + EscapeMarkup(t) + "</TD>");
    head.push_back("</TR>");
    return std::make_unique<MarkupFormat>(
        titles, head, "<TR>", "</TR>",
        [](size_t, const ExportValue& v) {
            if (v.null) return std::string(kHtmlNullCell);
            bool hex = false;
            const std::string content = MarkupContent(v, hex);
            return (hex ? "<TD class=\"hex\">" : "<TD>") + content + "</TD>";
        },
        HtmlResultClosing());
}

MarkupDocument XmlExport(const std::string& table, const std::vector<std::string>& titles,
                         const std::vector<ExportRow>& rows) {
    return WholeDocument<MarkupDocument>(*XmlFormat(table, titles), rows, titles.size());
}

MarkupDocument HtmlExport(const std::vector<std::string>& titles, const std::vector<ExportRow>& rows) {
    return WholeDocument<MarkupDocument>(*HtmlFormat(titles), rows, titles.size());
}

std::unique_ptr<ExportFormat> InsertFormat(const std::string& typeCode, int version,
                                           const std::string& owner, const std::string& table,
                                           const std::vector<std::string>& columnNames,
                                           const std::vector<std::string>& columnTypes,
                                           const std::vector<std::string>& titles,
                                           const std::vector<InsertColumnUse>& uses, std::string& missing,
                                           bool scriptFile) {
    auto f = std::make_unique<InsertFormatImpl>();
    const std::string type = typeCode.substr(0, 3);
    f->type_ = type;
    f->titles_ = titles;
    // Each grid column goes to the table's column of its title.
    std::vector<TargetColumn> listed;
    for (size_t k = 0; k < columnNames.size() && k < columnTypes.size(); ++k) {
        const InsertColumnUse use =
            k < uses.size() ? uses[k] : InsertColumnUseOf(type, {"", columnTypes[k]});
        listed.push_back({columnNames[k], false, use == InsertColumnUse::LeftOut});
    }
    ColumnPairing pairing;
    if (Status paired = PairColumnsByName(titles, listed, table, pairing); !paired.ok()) {
        missing = paired.message() + " No statements were made.";
        return nullptr;
    }
    std::vector<std::string> names = {owner, table};
    std::string columns;
    // Rules by grid column; the columns the server fills are not written.
    bool identity = false;
    for (size_t j = 0; j < titles.size(); ++j) {
        const size_t k = pairing.targetIndex[j];
        f->rules_.push_back(InsertColumnRuleOf(type, columnTypes[k]));
        const InsertColumnUse use =
            k < uses.size() ? uses[k] : InsertColumnUseOf(type, {"", columnTypes[k]});
        if (use == InsertColumnUse::LeftOut) continue;
        identity = identity || use == InsertColumnUse::IdentityValue;
        columns += (f->written_.empty() ? "" : ",") + QuoteIdentifier(type, columnNames[k], version);
        names.push_back(columnNames[k]);
        f->written_.push_back(static_cast<int>(j));
    }
    // Every statement names them: one the client would read a line of as a command of its own makes
    // no file at all.
    for (const std::string& name : names)
        if (Status st = CheckClientScriptName(type, name); !st) {
            missing = st.message() + " No statements were made.";
            return nullptr;
        }
    const SettingsFrame quoted = QuotedIdentifierSettings(type, version, names);
    f->head_ = quoted.before;
    if (scriptFile && type == "ORA") f->head_ = SqlPlusScriptHead();
    const std::string target =
        type == "SQL"
            ? QuoteIdentifier("SQL", owner) + ".[" + StringReplace(table, "]", "]]", ReplaceAll) + "]"
            : QuoteIdentifier(type, owner, version) + "." + QuoteIdentifier(type, table, version);
    f->insert_ = "insert into " + target + " (" + columns + ")";
    if (identity) {
        f->head_.push_back("set identity_insert " + target + " on");
        f->tail_.push_back("set identity_insert " + target + " off");
    }
    for (const std::string& line : FrameClose(quoted, false)) f->tail_.push_back(line);
    return f;
}

InsertExport InsertStatements(const std::string& typeCode, int version, const std::string& owner,
                              const std::string& table, const std::vector<std::string>& columnNames,
                              const std::vector<std::string>& columnTypes,
                              const std::vector<std::string>& titles, const std::vector<ExportRow>& rows,
                              const std::vector<InsertColumnUse>& uses) {
    InsertExport e;
    const std::unique_ptr<ExportFormat> format =
        InsertFormat(typeCode, version, owner, table, columnNames, columnTypes, titles, uses, e.missing);
    if (!format) return e;
    return WholeDocument<InsertExport>(*format, rows, titles.size());
}
