// The repository file: fixed records of PageSize bytes, each a newline byte, a text, a NUL and filler.
// RecordFile holds one open repository for one engine run: an exclusive lock for the whole run (the job
// front end and the agent both write brisajob.sdb), the file mapped for reading, so a run reads only
// the records it looks at, and the texts it wrote. Flush takes the writes to the file together (the
// new records first, then the records changed in place, neighbours in one write), and Sync makes them
// durable before an answer says they happened.
// One thread.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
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
    // that was replaced (Rewrite of another run) while this run waited is opened again.
    Status Open(const std::string& path);
    void Close();

    int RecordCount() const { return mapped_ + static_cast<int>(appended_.size()); }
    // Record r counted from 0: its text up to the first NUL. Valid until the record is written, a
    // Flush fails or the file is rewritten.
    std::string_view Text(int r) const;
    // Whether record r's text begins with `prefix` (which holds no NUL or line break), read without
    // measuring the whole text.
    bool TextStartsWith(int r, std::string_view prefix) const;
    // Every record's text, in order (the installer's catalogue read, the LIST dump).
    std::vector<std::string> Texts() const;
    // Whether record r's bytes read as a record: the newline byte first, no other newline byte, and
    // behind the text's NUL nothing that reads as index pairs (digits and commas), which a NUL written
    // into an index record would hide. Records this run wrote read.
    bool Reads(int r) const;

    // Rewrites record r in place. Texts over MaxRecordText, or holding a line break or NUL, are
    // refused (EngineError) and change nothing.
    void Write(int r, const std::string& text);
    // Adds a record at the end of the file; returns its position counted from 0.
    int Append(const std::string& text);

    // Writes what Write and Append changed to the file, all of it or nothing: when a write fails,
    // what was written of it is taken back, the records are read again from the file, so what this
    // object answers is what the file holds, and the reason is returned.
    Status Flush();
    // Forgets what Write and Append changed since the last Flush: the records read as the file
    // holds them.
    void DropPending();
    // Flush, then makes the file durable; nothing to do when nothing changed.
    Status Sync();

    // Replaces the whole file, atomically, by the file as this object reads it with `records`
    // (record number from 0: text) written over: written beside it, synced and renamed over it, with
    // its mode and owner, then its folder synced; the lock moves with it. Records not written keep
    // their bytes. On a failure before the rename the file is as it was; a folder that cannot be
    // synced after it fails the call with the new file in place.
    Status Rewrite(const std::unordered_map<int, std::string>& records);

    // The raw bytes of the file, for the LIST dump.
    std::string ReadAll() const;

  private:
    void Map();
    void Unmap();
    Status WriteChanges();
    Status WriteNew();
    // The 254 bytes of record r as the file will hold them.
    std::string BytesOf(int r) const;

    int fd_ = -1;
    std::string path_;
    const char* map_ = nullptr;  // the file's first mapped_ records
    size_t mapSize_ = 0;
    std::string copy_;  // what map_ points to where the file could not be mapped
    int mapped_ = 0;
    bool unsynced_ = false;
    std::unordered_map<int, std::string> written_;  // records before mapped_ given a new text
    std::deque<std::string> appended_;              // records from mapped_ on
    int appendedOnDisk_ = 0;                        // of appended_, those the file holds
    std::vector<int> changed_;                      // records of written_ not yet in the file
};

// Number of index records of a new file: 10000 for the job repository type "BRISABASE", else 500.
int IndexRecordCount(const std::string& header);
// The record texts of a new file with the given header record, in order.
std::vector<std::string> NewRepositoryRecords(const std::string& header);
// Writes a new repository file (mode 0600, it holds a password); refuses to replace an existing one.
Status CreateRepositoryFile(const std::string& path, const std::string& header);

}  // namespace kvo
