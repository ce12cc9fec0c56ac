// StringList: the ordered list of text lines that most of the program keeps its data in (result
// lines, memos, field lists, settings files). Lines are 0-based. A list is a plain value with no
// locking: share one between threads only behind the owner's own lock.
#pragma once

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/text/status.h"

// Raised by the checked accessors; the message is the one users have always seen:
// "List index out of bounds (N)".
class ListIndexError : public std::runtime_error {
  public:
    explicit ListIndexError(int index);
    int index() const { return index_; }

  private:
    int index_;
};

// One item of a comma text, and whether it was written in double quotes (which it arrives without).
struct CommaItem {
    std::string text;
    bool quoted = false;
};
// The items of a comma text as StringList::SetCommaText splits it.
std::vector<CommaItem> SplitCommaItems(const std::string& text);

class StringList {
  public:
    StringList() = default;
    StringList(std::initializer_list<std::string> lines);

    int Count() const { return static_cast<int>(lines_.size()); }
    bool Empty() const { return lines_.empty(); }

    // Checked access: throws ListIndexError when i is outside 0..Count()-1.
    const std::string& operator[](int i) const;
    std::string& operator[](int i);
    const std::string& Strings(int i) const { return (*this)[i]; }
    void Set(int i, std::string line);

    // Unchecked read: a line outside the list reads as empty.
    std::string LineOrEmpty(int i) const;

    // Adds the entry whole, line feeds included. In a sorted list it goes to its sorted place
    // (case ignored, before equal entries) and the returned index says where.
    int Add(std::string line);
    void AddStrings(const StringList& other);
    // Inserts before line i (i == Count() appends); throws ListIndexError outside 0..Count().
    // A sorted list ignores i and inserts at the sorted place.
    void Insert(int i, std::string line);
    // Throws ListIndexError outside 0..Count()-1.
    void Delete(int i);
    void Clear() { lines_.clear(); }

    // First line equal to s without regard to case, or -1.
    int IndexOf(const std::string& s) const;

    // Sorted mode: switching it on sorts the lines (case ignored, stable; duplicates kept).
    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted);
    void Sort();

    // "name=value" lines: the value of the first line whose name matches without regard to case,
    // empty when there is none. SetValue replaces that line or appends one; an empty value deletes it.
    std::string Value(const std::string& name) const;
    void SetValue(const std::string& name, const std::string& value);
    int IndexOfName(const std::string& name) const;

    // Every line followed by CR LF, the last one too.
    std::string Text() const;
    // Splits at CR LF, LF or CR; a final line break adds no empty line.
    void SetText(const std::string& text);

    // Items separated by commas; items holding blanks, commas, quotes or control characters are
    // double-quoted with inner quotes doubled.
    std::string CommaText() const;
    // Splits at commas and at runs of blanks and control characters. A double-quoted item may hold
    // both, and "" inside it is one quote. An empty item between two commas counts; a trailing
    // comma adds none.
    void SetCommaText(const std::string& text);

    // Loading replaces the list (split as SetText, a UTF-8 byte-order mark dropped); saving writes CR LF
    // after each line.
    Status LoadFromFile(const std::string& path);
    Status SaveToFile(const std::string& path) const;

    const std::vector<std::string>& Lines() const { return lines_; }
    std::vector<std::string>::const_iterator begin() const { return lines_.begin(); }
    std::vector<std::string>::const_iterator end() const { return lines_.end(); }

    friend bool operator==(const StringList& a, const StringList& b) { return a.lines_ == b.lines_; }

  private:
    int SortedPlace(const std::string& line) const;

    std::vector<std::string> lines_;
    bool sorted_ = false;
};
