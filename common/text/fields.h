// Splitting of one result line into its fields: repository and transfer rows ("~"), rows of a DBMS
// client's output ("^") and comma lists. Pure and thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/stringlist.h"
#include "platform/text/strings.h"

// Which fields SplitFields trims of blanks and control characters at both ends.
enum class FieldTrim { All, AllButLast, None };

// Clears fields and adds the pieces of line between separators in order, then the text after the
// last separator: n separators give n + 1 fields, a line ending with the separator an empty last
// field, and an empty line one empty field.
void SplitFields(const std::string& line, const std::string& separator, StringList& fields,
                 FieldTrim trim = FieldTrim::All);
// The same pieces as a vector, for callers that keep no StringList.
std::vector<std::string> SplitFields(const std::string& line, const std::string& separator,
                                     FieldTrim trim = FieldTrim::All);

// How a window's member of SplitResultRow treats the cells of a client output row.
enum class RowCellTrim { Both, Trailing, None };
struct ResultRowOptions {
    // A leading separator is dropped, so "^a^b" gives "a", "b"; when false it gives an empty cell.
    bool dropLeadingSeparator = true;
    RowCellTrim trim = RowCellTrim::Both;
    // A rest after the last separator that, trimmed on both sides, equals one of these is not
    // added ("^" always; the explorer adds "?").
    std::vector<std::string> skippedRests = {"^"};
    std::string separator = "^";
};

// Clears fields and adds the cells of one output row: the text before each separator, then the rest
// (empty when the row ends with the separator), each trimmed as the options say.
void SplitResultRow(const std::string& row, StringList& fields, const ResultRowOptions& options = {});

// Records of a delimited text as the workbench saves them (RFC 4180 quoting where `quoting`): a
// field that starts with '"' runs to the next lone '"', holding separators, line breaks and doubled
// quotes ("" one "); a record ends at CR, LF or CR LF outside quotes. Blanks are kept. A quote closes
// its field only before a separator, a line break or the end: followed by anything else it was no
// closing quote but a stray opening one that took in other records, so the record up to the end of
// that line is broken (Broken(), BrokenText()) and reading goes on at the next line. Fed in pieces
// (a separator within one piece; a "" and a CR LF may be split), so a file is read line by line
// without holding it whole. A byte order mark at the start of the first piece is no text and tells
// the encoding: UTF-8, or UTF-16 LE or BE, which is read as its UTF-8 (its characters and code units
// may be split between pieces); UTF-32 and text that is no UTF-16 stop the read (EncodingError). A blank
// line is a record of no fields. The text after the last separator is a field too; when empty only with
// `emptyLastField`. Quoted() says, per field of the record just completed, whether it was written in
// quotes: an empty field in quotes is an empty text, one without is none. A text that ends inside a
// quoted field has no last record: Finish delivers nothing and Unclosed() tells where that field began.
// The separators the workbench quotes fields with when it writes a delimited file (its ",", ";",
// tab, Excel tab and blank-separated result files).
inline bool QuotesFieldsWith(std::string_view separator) {
    return separator == "," || separator == ";" || separator == "\t" || separator == " ";
}

// DelimitedField (platform/text/strings.h) writes one value of such a file.

class DelimitedRecords {
  public:
    DelimitedRecords(std::string separator, bool quoting, bool emptyLastField);
    // Calls `record` for each record the text completes; false from it stops (Feed returns false).
    template <class F>
    bool Feed(std::string_view text, F&& record) {
        const std::string_view utf8 = Decode(text);
        if (!encodingError_.empty()) return false;
        for (size_t i = 0; i < utf8.size(); ++i)
            if (Step(utf8, i) && !record(fields_)) return false;
        return true;
    }
    // The last record, when the text did not end with a line break.
    template <class F>
    bool Finish(F&& record) {
        if (!EndDecoding()) return false;
        return !FinishRecord() || record(fields_);
    }
    // Why the text cannot be read as its byte order mark says ("" none): Feed and Finish then
    // deliver nothing more.
    const std::string& EncodingError() const { return encodingError_; }
    const std::vector<bool>& Quoted() const { return quotedFields_; }
    // The record just completed is no record but the lines a stray quote joined: it holds no
    // fields, and BrokenText says where.
    bool Broken() const { return broken_; }
    // "line 2, column 24 of people.csv: ..." naming the quote and the lines the record ran over.
    std::string BrokenText(const std::string& file) const;
    // Field i of the record just completed is a NULL: empty and written without quotes in a quoting
    // text (the workbench writes '' as "" and NULL as nothing). Without quoting nothing tells them apart.
    bool Null(size_t i) const { return quoting_ && !quotedFields_[i] && fields_[i].empty(); }
    // The record just completed as the values of a file whose first record (its titles) held `width`
    // fields: each field, NULL where Null(i); in a file of one column the empty line that stands for
    // the NULL the workbench writes as nothing is one NULL. The fields are moved out.
    std::vector<std::optional<std::string>> Values(std::vector<std::string>& fields, size_t width) const;
    // The line (from 1) the record just completed began on.
    size_t RecordLine() const { return completedLine_; }
    // After Finish: the text ended inside a quoted field, which began on UnclosedLine() and held
    // UnclosedLines() lines to the end.
    bool Unclosed() const { return unclosed_; }
    size_t UnclosedLine() const { return fieldLine_; }
    size_t UnclosedLines() const { return line_ - fieldLine_ + (endsInBreak_ ? 0 : 1); }
    // "line 2 of people.csv opens a quoted field that never closes: its 3 lines to the end of the file
    // are no record"
    std::string UnclosedText(const std::string& file) const;

  private:
    // Takes text[i] (and may advance i); true when a record is complete in fields_.
    bool Step(std::string_view text, size_t& i);
    bool FinishRecord();
    // The piece as UTF-8: itself, or its UTF-16 decoded into decoded_.
    std::string_view Decode(std::string_view text);
    bool EndDecoding();
    // Completes the record a stray quote broke, with no fields.
    bool EndBroken();
    void EndField(bool bySeparator);
    void Clear();

    std::string separator_;
    bool quoting_, emptyLastField_;
    std::vector<std::string> fields_;
    std::vector<bool> quotedFields_;
    std::string field_;
    bool quoted_ = false, wasQuoted_ = false, afterCr_ = false, cleared_ = false, first_ = true;
    bool unclosed_ = false, endsInBreak_ = false;
    // A quote closed the field just read: only a separator, a line break, the end or a second quote
    // (a doubled one) may follow.
    bool afterQuote_ = false;
    enum class Encoding { Utf8, Utf16Le, Utf16Be } encoding_ = Encoding::Utf8;
    std::string decoded_, encodingError_;
    std::string pendingBytes_;      // a UTF-16 code unit split between pieces
    unsigned highSurrogate_ = 0;    // the first half of a pair whose second is still to come
    unsigned long long bytesRead_ = 0;
    // A quote was followed by other text: the rest of its line is skipped and the record is broken.
    bool skipping_ = false, broken_ = false;
    // The column (in characters, from 1) of text[i] on its line, and where the breaking quote stood.
    size_t column_ = 0, quoteLine_ = 0, quoteColumn_ = 0, brokenFirst_ = 0, brokenLast_ = 0;
    // The line being read, the line the record being read began on, the line of the record just
    // completed and the line the open quoted field began on (all from 1).
    size_t line_ = 1, recordLine_ = 1, completedLine_ = 1, fieldLine_ = 1;
};
