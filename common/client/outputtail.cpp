#include "common/client/outputtail.h"

#include <fstream>

#include "platform/text/strings.h"

void OutputTail::Reset(const std::string& path) {
    path_ = path;
    offset_ = 0;
    partial_.clear();
}

bool OutputTail::Poll(std::vector<std::string>& lines, bool final) {
    std::ifstream in(path_, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    std::uint64_t size = static_cast<std::uint64_t>(in.tellg());
    if (size < offset_) {
        // The file was replaced by a shorter one: start again.
        offset_ = 0;
        partial_.clear();
    }
    std::string chunk(static_cast<size_t>(size - offset_), '\0');
    in.seekg(static_cast<std::streamoff>(offset_));
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    chunk.resize(static_cast<size_t>(in.gcount()));
    offset_ += chunk.size();
    partial_ += chunk;
    size_t start = 0;
    auto take = [&](std::string line) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
        if (Trim(line).empty()) {
            if (keepBlank_) lines.emplace_back();
            return;
        }
        lines.push_back(std::move(line));
    };
    for (;;) {
        size_t end = partial_.find('\n', start);
        if (end == std::string::npos) break;
        take(partial_.substr(start, end - start));
        start = end + 1;
    }
    partial_.erase(0, start);
    if (final && !partial_.empty()) {
        take(partial_);
        partial_.clear();
    }
    return true;
}
