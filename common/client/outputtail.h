// Follows a text file another process is still writing (a client's output or console file): each
// look reads only what was added since the last one and gives its complete lines.
//
// Threading: an OutputTail belongs to one thread at a time; the file is only read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads a growing text file line by line. Lines lose their trailing blanks (and a CR); blank lines
// are left out, or kept as empty lines with `keepBlank`; a last line without its line end waits
// until `final`. A file that turns shorter than what was read is read again from its start.
class OutputTail {
  public:
    explicit OutputTail(std::string path = "", bool keepBlank = false)
        : path_(std::move(path)), keepBlank_(keepBlank) {}
    // Follows another file from its start; the blank-line choice stays.
    void Reset(const std::string& path);
    // Appends the complete lines added since the last call. false when the file cannot be read (it
    // may not exist yet).
    bool Poll(std::vector<std::string>& lines, bool final = false);

  private:
    std::string path_;
    bool keepBlank_ = false;
    std::uint64_t offset_ = 0;
    std::string partial_;
};
