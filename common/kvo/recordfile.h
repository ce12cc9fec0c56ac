// The repository file: fixed records of PageSize bytes, each a newline byte, a text, a NUL and filler.
// RecordFile holds one open repository for one engine run: an exclusive lock for the whole run (the job
// front end and the agent both write brisajob.sdb), and a copy of every record text so that the
// catalogue and index scans do not reread the file; every write goes to the file at once, and Sync
// makes it durable before an answer says it happened.
// One thread.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/text/status.h"

namespace kvo {

// A failure inside one statement (a malformed record, a number that does not read); the batch runner
// turns it into one message line and goes on with the next statement.
class EngineError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

constexpr int PageSize = 254;
// The longest text a record holds with its newline byte and NUL inside the record.
constexpr int MaxRecordText = PageSize - 2;

class RecordFile {
  public:
    RecordFile() = default;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    ~RecordFile();

    // Opens an existing file for reading and writing (never creates it) and waits for its lock. A file
    // that was replaced (ReplaceAll of another run) while this run waited is opened again.
    Status Open(const std::string& path);
    void Close();

    int RecordCount() const { return static_cast<int>(texts_.size()); }
    // Record r counted from 0; its text up to the first NUL.
    const std::string& Text(int r) const;
    const std::vector<std::string>& Texts() const { return texts_; }

    // Rewrites record r in place. Texts over MaxRecordText are refused before anything is written.
    void Write(int r, const std::string& text);
    // Adds a record at the end of the file; returns its position counted from 0.
    int Append(const std::string& text);

    // Flushes what Write and Append changed to the disk; nothing to do when nothing changed.
    Status Sync();

    // Replaces the whole file by one of `texts`, atomically: written beside it, synced and renamed
    // over it, with its mode and owner; the lock moves with it. On failure the file is as it was.
    Status ReplaceAll(const std::vector<std::string>& texts);

    // The raw bytes of the file, for the LIST dump.
    std::string ReadAll() const;

  private:
    void WriteAt(long long offset, const std::string& text);

    int fd_ = -1;
    std::string path_;
    bool dirty_ = false;
    std::vector<std::string> texts_;
};

// Number of index records of a new file: 10000 for the job repository type "BRISABASE", else 500.
int IndexRecordCount(const std::string& header);
// The record texts of a new file with the given header record, in order.
std::vector<std::string> NewRepositoryRecords(const std::string& header);
// Writes a new repository file (mode 0600, it holds a password); refuses to replace an existing one.
Status CreateRepositoryFile(const std::string& path, const std::string& header);

}  // namespace kvo
