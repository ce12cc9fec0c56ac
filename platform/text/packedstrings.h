// A growing list of byte strings kept in a few large blocks with one small entry per string, for
// lists of millions of short values where a std::string each would cost more than the text itself.
// Blocks never move once written, so a view stays valid while the list grows.
//
// Threading: none of its own; one owner at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

class PackedStrings {
  public:
    PackedStrings() = default;
    PackedStrings(PackedStrings&&) noexcept = default;
    PackedStrings& operator=(PackedStrings&&) noexcept = default;

    void Append(std::string_view value);
    // Appends every string of `other` to this list and empties `other`.
    void TakeAll(PackedStrings& other);

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    std::string_view operator[](size_t i) const;
    void clear();

    // Bytes held: blocks (as allocated) and entries.
    size_t MemoryBytes() const;

  private:
    struct Block {
        std::unique_ptr<char[]> data;
        size_t used = 0;
        size_t capacity = 0;
    };
    // A string's start; it ends where the next one of its block starts, or at the block's end.
    struct Entry {
        uint32_t block;
        uint32_t offset;
    };
    std::vector<Block> blocks_;
    // A deque: it grows without the moment a doubling vector holds its old and new copy at once.
    std::deque<Entry> entries_;
};
