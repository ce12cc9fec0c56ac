/*
 * Holds text lines in a vector and converts them to and from line-broken text, comma text and
 * files. The bulk loaders split their input first and then pass each piece to Add, which alone
 * decides between appending and the sorted place, so a sorted list stays sorted through a load.
 * Sorting and searching for a place share LessNoCase; the binary search is valid only while the
 * lines are in that order.
 */
#include "platform/text/stringlist.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/text/strings.h"

namespace {

// The cast matters where char is signed: bytes of UTF-8 sequences would otherwise be negative and
// count as blanks.
bool IsItemBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

bool LessNoCase(const std::string& a, const std::string& b) { return CompareText(a, b) < 0; }

// Breaks end a line rather than separate two: "a\r\n\nb" gives "a", "" and "b", "a\n" gives just
// "a", and empty text gives no line.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> out;
    std::string::size_type start = 0;
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        out.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) out.push_back(text.substr(start));
    return out;
}

// An empty item needs no quotes between commas; CommaText deals with the case of the last one
// itself.
bool NeedsQuotes(const std::string& s) {
    return s.empty()
               ? false
               : std::any_of(s.begin(), s.end(), [](char c) { return IsItemBlank(c) || c == ',' || c == '"'; });
}

}  // namespace

ListIndexError::ListIndexError(int index)
    : std::runtime_error("List index out of bounds (" + std::to_string(index) + ")"), index_(index) {}

StringList::StringList(std::initializer_list<std::string> lines) : lines_(lines) {}

const std::string& StringList::operator[](int i) const {
    // The test precedes the cast, which would turn a negative index into a huge one.
    if (i < 0 || i >= Count()) throw ListIndexError(i);
    return lines_[static_cast<size_t>(i)];
}

std::string& StringList::operator[](int i) {
    if (i < 0 || i >= Count()) throw ListIndexError(i);
    return lines_[static_cast<size_t>(i)];
}

void StringList::Set(int i, std::string line) { (*this)[i] = std::move(line); }

std::string StringList::LineOrEmpty(int i) const {
    if (i < 0 || i >= Count()) return {};
    return lines_[static_cast<size_t>(i)];
}

// lower_bound finds the first line not less than the new one: "b" goes to index 1 of "a", "B",
// "c".
int StringList::SortedPlace(const std::string& line) const {
    auto it = std::lower_bound(lines_.begin(), lines_.end(), line, LessNoCase);
    return static_cast<int>(it - lines_.begin());
}

int StringList::Add(std::string line) {
    // The place is worked out before the line is moved from.
    int at = sorted_ ? SortedPlace(line) : Count();
    lines_.insert(lines_.begin() + at, std::move(line));
    return at;
}

void StringList::AddStrings(const StringList& other) {
    for (const auto& line : other.lines_) Add(line);
}

void StringList::Insert(int i, std::string line) {
    // The sorted case comes before the range check, so a sorted list accepts an index that would
    // otherwise throw.
    if (sorted_) {
        Add(std::move(line));
        return;
    }
    if (i < 0 || i > Count()) throw ListIndexError(i);
    lines_.insert(lines_.begin() + i, std::move(line));
}

void StringList::Delete(int i) {
    if (i < 0 || i >= Count()) throw ListIndexError(i);
    lines_.erase(lines_.begin() + i);
}

// Scans from the start in sorted mode too.
int StringList::IndexOf(const std::string& s) const {
    for (int i = 0; i < Count(); ++i) {
        if (SameText(lines_[static_cast<size_t>(i)], s)) return i;
    }
    return -1;
}

void StringList::SetSorted(bool sorted) {
    // Sorts only on the change from off to on; switching off leaves the lines in their present
    // order.
    if (sorted && !sorted_) Sort();
    sorted_ = sorted;
}

void StringList::Sort() { std::stable_sort(lines_.begin(), lines_.end(), LessNoCase); }

// The name ends at the first "=", and lines without one are passed over.
int StringList::IndexOfName(const std::string& name) const {
    for (int i = 0; i < Count(); ++i) {
        const std::string& line = lines_[static_cast<size_t>(i)];
        auto eq = line.find('=');
        if (eq != std::string::npos && SameText(line.substr(0, eq), name)) return i;
    }
    return -1;
}

std::string StringList::Value(const std::string& name) const {
    int i = IndexOfName(name);
    if (i < 0) return {};
    const std::string& line = lines_[static_cast<size_t>(i)];
    // The match guarantees an "=". For "a=b=c" the value is "b=c".
    return line.substr(line.find('=') + 1);
}

void StringList::SetValue(const std::string& name, const std::string& value) {
    int i = IndexOfName(name);
    if (value.empty()) {
        if (i >= 0) Delete(i);
    } else if (i >= 0) {
        // The line keeps its position but takes the caller's spelling of the name.
        lines_[static_cast<size_t>(i)] = name + "=" + value;
    } else {
        Add(name + "=" + value);
    }
}

std::string StringList::Text() const {
    std::string out;
    for (const auto& line : lines_) {
        out += line;
        out += "\r\n";
    }
    return out;
}

void StringList::SetText(const std::string& text) {
    lines_.clear();
    for (auto& line : SplitLines(text)) Add(std::move(line));
}

std::string StringList::CommaText() const {
    std::string out;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0) out += ',';
        const std::string& item = lines_[i];
        // An empty last item is quoted, or reading the text back would drop it.
        bool lastEmpty = item.empty() && i + 1 == lines_.size();
        // The list "a", "" becomes a,"" while "a", "", "b" becomes a,,b. An item with quotes such
        // as say "hi" is written as "say ""hi""".
        if (!NeedsQuotes(item) && !lastEmpty) {
            out += item;
            continue;
        }
        out += '"';
        for (char c : item) {
            if (c == '"') out += '"';
            out += c;
        }
        out += '"';
    }
    return out;
}

// Each pass starts on a non-blank character and takes one item. An unquoted item is empty only
// when it starts at a comma, which is then consumed, so the loop always advances. The comma is
// optional after an item: a b gives two items, and so does "a"b.
std::vector<CommaItem> SplitCommaItems(const std::string& text) {
    std::vector<CommaItem> items;
    const size_t n = text.size();
    size_t p = 0;
    auto skipBlanks = [&] {
        while (p < n && IsItemBlank(text[p])) ++p;
    };
    skipBlanks();
    while (p < n) {
        CommaItem item;
        if (text[p] == '"') {
            item.quoted = true;
            ++p;
            // A doubled quote adds one quote and a single one closes the item; without a closing
            // quote the item runs to the end of the text.
            while (p < n) {
                if (text[p] == '"') {
                    if (p + 1 < n && text[p + 1] == '"') {
                        item.text += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item.text += text[p++];
            }
        } else {
            while (p < n && !IsItemBlank(text[p]) && text[p] != ',') item.text += text[p++];
        }
        items.push_back(std::move(item));
        skipBlanks();
        if (p < n && text[p] == ',') {
            // What follows the comma is the next item, empty when another comma comes first;
            // a comma at the very end adds none.
            ++p;
            skipBlanks();
        }
    }
    return items;
}

void StringList::SetCommaText(const std::string& text) {
    lines_.clear();
    for (CommaItem& item : SplitCommaItems(text)) Add(std::move(item.text));
}

Status StringList::LoadFromFile(const std::string& path) {
    // Binary mode hands over the line breaks as stored and leaves their splitting to SetText. The
    // list is replaced only after the read has succeeded, so on an error it keeps its old lines.
    std::ifstream in(path, std::ios::binary);
    if (!in) return Status::Error("Cannot open file \"" + path + "\".");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return Status::Error("Cannot read file \"" + path + "\".");
    // A byte-order mark from a Windows editor is no part of the first line.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    SetText(text);
    return Status::Ok();
}

Status StringList::SaveToFile(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return Status::Error("Cannot create file \"" + path + "\".");
    out << Text();
    // Closing flushes the buffer, so a write error may show only here; the stream has to be tested
    // afterwards.
    out.close();
    if (!out) return Status::Error("Cannot write file \"" + path + "\".");
    return Status::Ok();
}
