#include "common/text/fields.h"

#include "platform/text/textformat.h"

#include <algorithm>

#include "platform/text/strings.h"

namespace {

// Calls add(piece, last) for each piece of line between separators, in order.
template <class Add>
void ForEachField(const std::string& line, const std::string& separator, FieldTrim trim, Add add) {
    auto piece = [&](std::string text, bool last) {
        const bool trimIt = trim == FieldTrim::All || (trim == FieldTrim::AllButLast && !last);
        add(trimIt ? Trim(text) : std::move(text));
    };
    if (separator.empty()) {
        piece(line, true);
        return;
    }
    std::string::size_type start = 0;
    for (auto at = line.find(separator); at != std::string::npos; at = line.find(separator, start)) {
        piece(line.substr(start, at - start), false);
        start = at + separator.size();
    }
    piece(line.substr(start), true);
}

}  // namespace

void SplitFields(const std::string& line, const std::string& separator, StringList& fields,
                 FieldTrim trim) {
    fields.Clear();
    ForEachField(line, separator, trim, [&](std::string field) { fields.Add(std::move(field)); });
}

std::vector<std::string> SplitFields(const std::string& line, const std::string& separator,
                                     FieldTrim trim) {
    std::vector<std::string> fields;
    ForEachField(line, separator, trim, [&](std::string field) { fields.push_back(std::move(field)); });
    return fields;
}

namespace {

std::string TrimCell(const std::string& cell, RowCellTrim trim) {
    switch (trim) {
        case RowCellTrim::Both:
            return Trim(cell);
        case RowCellTrim::Trailing:
            return TrimRight(cell);
        case RowCellTrim::None:
            break;
    }
    return cell;
}

}  // namespace

void SplitResultRow(const std::string& row, StringList& fields, const ResultRowOptions& options) {
    fields.Clear();
    const std::string& sep = options.separator;
    std::string::size_type start = 0;
    if (sep.empty()) {
        fields.Add(TrimCell(row, options.trim));
        return;
    }
    if (options.dropLeadingSeparator && row.compare(0, sep.size(), sep) == 0) start = sep.size();
    for (auto at = row.find(sep, start); at != std::string::npos; at = row.find(sep, start)) {
        fields.Add(TrimCell(row.substr(start, at - start), options.trim));
        start = at + sep.size();
    }
    std::string rest = row.substr(start);
    const auto& skipped = options.skippedRests;
    if (std::find(skipped.begin(), skipped.end(), Trim(rest)) != skipped.end()) return;
    fields.Add(TrimCell(rest, options.trim));
}

DelimitedRecords::DelimitedRecords(std::string separator, bool quoting, bool emptyLastField)
    : separator_(std::move(separator)), quoting_(quoting), emptyLastField_(emptyLastField) {}

void DelimitedRecords::EndField(bool bySeparator) {
    if (bySeparator || !field_.empty() || wasQuoted_ || (emptyLastField_ && !fields_.empty())) {
        fields_.push_back(std::move(field_));
        quotedFields_.push_back(wasQuoted_);
    }
    field_.clear();
    wasQuoted_ = false;
}

std::string_view DelimitedRecords::Decode(std::string_view text) {
    if (!encodingError_.empty()) return {};
    if (first_) {
        first_ = false;
        if (text.substr(0, 3) == "\xEF\xBB\xBF") {
            text.remove_prefix(3);
        } else if (text.substr(0, 4) == std::string_view("\xFF\xFE\0\0", 4) ||
                   text.substr(0, 4) == std::string_view("\0\0\xFE\xFF", 4)) {
            encodingError_ = "its byte order mark says UTF-32, which is not read: save it as UTF-8 or UTF-16";
            return {};
        } else if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF") {
            encoding_ = text[0] == '\xFF' ? Encoding::Utf16Le : Encoding::Utf16Be;
            text.remove_prefix(2);
            bytesRead_ = 2;
        }
    }
    if (encoding_ == Encoding::Utf8) return text;
    decoded_.clear();
    const bool le = encoding_ == Encoding::Utf16Le;
    size_t i = 0;
    auto unit = [&](unsigned char a, unsigned char b) { return le ? a | (b << 8) : (a << 8) | b; };
    auto take = [&](unsigned u) {
        if (highSurrogate_) {
            if (u < 0xDC00 || u > 0xDFFF) return false;
            AppendUtf8(decoded_, 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (u - 0xDC00));
            highSurrogate_ = 0;
            return true;
        }
        if (u >= 0xD800 && u <= 0xDBFF) {
            highSurrogate_ = u;
            return true;
        }
        if (u >= 0xDC00 && u <= 0xDFFF) return false;
        AppendUtf8(decoded_, u);
        return true;
    };
    auto fail = [&](unsigned long long at) {
        encodingError_ = std::string("it is UTF-16 ") + (le ? "LE" : "BE") +
                         " by its byte order mark, but byte " + std::to_string(at + 1) +
                         " is half of a surrogate pair without its other half";
        return std::string_view();
    };
    if (!pendingBytes_.empty() && !text.empty()) {
        const unsigned u = unit(static_cast<unsigned char>(pendingBytes_[0]), static_cast<unsigned char>(text[0]));
        pendingBytes_.clear();
        i = 1;
        if (!take(u)) return fail(bytesRead_ - 1);
    }
    for (; i + 1 < text.size(); i += 2)
        if (!take(unit(static_cast<unsigned char>(text[i]), static_cast<unsigned char>(text[i + 1]))))
            return fail(bytesRead_ + i);
    if (i < text.size()) pendingBytes_.assign(1, text[i]);
    bytesRead_ += text.size();
    return decoded_;
}

bool DelimitedRecords::EndDecoding() {
    if (!encodingError_.empty()) return false;
    if (encoding_ != Encoding::Utf8 && (!pendingBytes_.empty() || highSurrogate_)) {
        encodingError_ = std::string("it is UTF-16 ") + (encoding_ == Encoding::Utf16Le ? "LE" : "BE") +
                         " by its byte order mark, but ends inside a character";
        return false;
    }
    return true;
}

void DelimitedRecords::Clear() {
    fields_.clear();
    quotedFields_.clear();
    cleared_ = false;
    broken_ = false;
}

bool DelimitedRecords::EndBroken() {
    fields_.clear();
    quotedFields_.clear();
    field_.clear();
    wasQuoted_ = skipping_ = false;
    broken_ = true;
    cleared_ = true;
    completedLine_ = recordLine_;
    recordLine_ = line_;
    return true;
}

bool DelimitedRecords::Step(std::string_view text, size_t& i) {
    if (cleared_) Clear();
    const char c = text[i];
    const bool lf = c == '\n' && afterCr_;
    const bool lineBreak = c == '\r' || c == '\n';
    afterCr_ = c == '\r';
    endsInBreak_ = lineBreak;
    if (lineBreak && !lf) ++line_;
    if (lineBreak)
        column_ = 0;
    else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
        ++column_;
    if (skipping_) return lineBreak && EndBroken();
    if (quoted_) {
        if (c == '"') {
            quoted_ = false;
            afterQuote_ = true;
        } else {
            field_ += c;
        }
        return false;
    }
    if (afterQuote_) {
        afterQuote_ = false;
        if (c == '"') {  // the second of a doubled quote
            field_ += '"';
            quoted_ = true;
            return false;
        }
        const bool separator = !separator_.empty() && text.compare(i, separator_.size(), separator_) == 0;
        if (!separator && !lineBreak) {
            quoteLine_ = line_;
            quoteColumn_ = column_ - 1;
            skipping_ = true;
            return false;
        }
    }
    if (lf) return false;  // the LF of a CR LF
    if (quoting_ && c == '"' && field_.empty() && !wasQuoted_) {
        quoted_ = wasQuoted_ = true;
        fieldLine_ = line_;
        return false;
    }
    if (!separator_.empty() && text.compare(i, separator_.size(), separator_) == 0) {
        EndField(true);
        i += separator_.size() - 1;
        for (size_t k = 1; k < separator_.size(); ++k)
            if ((static_cast<unsigned char>(separator_[k]) & 0xC0) != 0x80) ++column_;
        return false;
    }
    if (lineBreak) {
        EndField(false);
        cleared_ = true;
        completedLine_ = recordLine_;
        recordLine_ = line_;
        return true;
    }
    field_ += c;
    return false;
}

bool DelimitedRecords::FinishRecord() {
    if (cleared_) Clear();
    afterQuote_ = false;
    if (skipping_) return EndBroken();
    if (quoted_) {
        // Whatever followed the open quote is no value: other records would be made one.
        unclosed_ = true;
        quoted_ = wasQuoted_ = false;
        field_.clear();
        Clear();
        return false;
    }
    if (field_.empty() && !wasQuoted_ && fields_.empty()) return false;
    EndField(false);
    cleared_ = true;
    completedLine_ = recordLine_;
    return true;
}

std::vector<std::optional<std::string>> DelimitedRecords::Values(std::vector<std::string>& fields,
                                                                 size_t width) const {
    std::vector<std::optional<std::string>> values;
    if (fields.empty()) {
        if (width == 1) values.emplace_back();
        return values;
    }
    values.reserve(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        if (quoting_ && i < quotedFields_.size() && !quotedFields_[i] && fields[i].empty())
            values.emplace_back();
        else
            values.emplace_back(std::move(fields[i]));
    }
    return values;
}

std::string DelimitedRecords::UnclosedText(const std::string& file) const {
    const size_t lines = UnclosedLines();
    return "line " + std::to_string(UnclosedLine()) + " of " + file +
           " opens a quoted value that never closes: " +
           (lines == 1 ? std::string("that line") : "its " + std::to_string(lines) + " lines") +
           " to the end of the file " + (lines == 1 ? "is" : "are") + " no row";
}

std::string DelimitedRecords::BrokenText(const std::string& file) const {
    const std::string at = "line " + std::to_string(quoteLine_) + ", column " + std::to_string(quoteColumn_) +
                           " of " + file + ": ";
    const bool oneLine = completedLine_ == quoteLine_;
    const std::string opened =
        fieldLine_ == quoteLine_ ? std::string("on that line") : "on line " + std::to_string(fieldLine_);
    return at + "the quote there closes a value opened " + opened +
           " but text follows it where a separator or the line's end must: " +
           (oneLine ? std::string("that line is") :
                      "lines " + std::to_string(completedLine_) + " to " + std::to_string(quoteLine_) + " are") +
           " no row";
}
