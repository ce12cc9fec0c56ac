#include "platform/text/packedstrings.h"

#include <algorithm>
#include <cstring>

namespace {
// Large enough that the blocks' own overhead vanishes, small enough that the last, partly used
// block wastes little; a longer value gets a block of its own size.
constexpr size_t kBlockBytes = 1 << 20;
}  // namespace

void PackedStrings::Append(std::string_view value) {
    // A block holds strings up to 4 GB in offset; one longer value gets a block of its own.
    if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < value.size() ||
        blocks_.back().used > UINT32_MAX) {
        Block b;
        b.capacity = std::max(kBlockBytes, value.size());
        b.data.reset(new char[b.capacity]);
        blocks_.push_back(std::move(b));
    }
    Block& b = blocks_.back();
    if (!value.empty()) std::memcpy(b.data.get() + b.used, value.data(), value.size());
    entries_.push_back({static_cast<uint32_t>(blocks_.size() - 1), static_cast<uint32_t>(b.used)});
    b.used += value.size();
}

std::string_view PackedStrings::operator[](size_t i) const {
    const Entry& e = entries_[i];
    const Block& b = blocks_[e.block];
    const size_t end =
        i + 1 < entries_.size() && entries_[i + 1].block == e.block ? entries_[i + 1].offset : b.used;
    return {b.data.get() + e.offset, end - e.offset};
}

void PackedStrings::TakeAll(PackedStrings& other) {
    // Copied rather than moved by block: the giver is usually a small batch whose partly used block
    // would otherwise stay behind half empty in this list.
    for (size_t i = 0; i < other.size(); ++i) Append(other[i]);
    other.clear();
}

void PackedStrings::clear() {
    // The first block is kept for the next fill: a batch list is filled and emptied again and again.
    entries_.clear();
    if (blocks_.size() > 1) blocks_.erase(blocks_.begin() + 1, blocks_.end());
    if (!blocks_.empty()) {
        if (blocks_.front().capacity > kBlockBytes) blocks_.clear();
        else blocks_.front().used = 0;
    }
}

size_t PackedStrings::MemoryBytes() const {
    size_t bytes = entries_.size() * sizeof(Entry) + blocks_.capacity() * sizeof(Block);
    for (const Block& b : blocks_) bytes += b.capacity;
    return bytes;
}
