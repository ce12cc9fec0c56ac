// A long list of byte strings kept in a nameless scratch file rather than in memory, with one 8-byte
// entry per string: a table of a million long text values costs the process its entries only, and
// the file goes with the process however it ends (it has no name in any folder).
//
// One writer appends (buffered) and flushes; entries handed to another list after a flush may be
// read there by any thread while the writer goes on appending.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text/status.h"

class SpillFile {
  public:
    // A new nameless file in `dir` ("" for the current directory).
    static std::shared_ptr<SpillFile> Open(const std::string& dir, Status& status);
    ~SpillFile();
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    // Appends bytes after everything written so far; returns where they end.
    uint64_t Write(std::string_view bytes);
    // Puts what is buffered into the file. The first failure sticks: later writes are dropped and
    // Failure() tells why.
    void Flush();
    std::string Failure() const;
    bool Read(uint64_t at, uint64_t size, std::string& out) const;

  private:
    explicit SpillFile(int fd) : fd_(fd) {}
    int fd_;
    std::string buffer_;
    uint64_t flushed_ = 0;
    mutable std::mutex failureMutex_;
    std::string failure_;
};

class SpilledStrings {
  public:
    SpilledStrings() = default;
    explicit SpilledStrings(std::shared_ptr<SpillFile> file) : file_(std::move(file)) {}

    // Needs a file (the list's own, or one taken over with TakeAll).
    void Append(std::string_view value);
    // Appends the entries of `other` (written to the same file, right after this list's) and
    // empties it; the writer flushes before it hands its entries over.
    void TakeAll(SpilledStrings& other);

    size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    // A string read back; none when the file could not keep or give it.
    std::optional<std::string> operator[](size_t i) const;
    const std::shared_ptr<SpillFile>& File() const { return file_; }
    // The memory the entries take (the strings themselves are in the file).
    size_t MemoryBytes() const { return ends_.size() * sizeof(uint64_t); }

  private:
    std::shared_ptr<SpillFile> file_;
    uint64_t first_ = 0;  // where the first string starts
    std::deque<uint64_t> ends_;
};
