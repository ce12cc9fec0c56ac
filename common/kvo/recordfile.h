// The repository file: fixed records of PageSize bytes, each a newline byte, a text, a NUL and filler.
// RecordFile holds one open repository for one engine run: an exclusive lock for the whole run (the job
// front end and the agent both write brisajob.sdb), taken within a bound; the records read a block at
// a time as they are looked at, so a run reads only what it needs and a file another program shortens
// meanwhile is said to be cut short, never read past its end; and the texts it wrote. Flush takes the
// writes to the file together, all or nothing whatever stops the program (a signal, a crash, a power
// cut): the records go first into the journal beside the file (JournalOf), made durable, and only then
// into the file; Open finishes a journal a stopped run left whole and drops one it left cut. Sync makes
// the writes durable before an answer says they happened, and removes the journal.
//
// Each record this layer writes carries a check value of its bytes in the last bytes of its filler,
// so it takes texts of up to MaxCheckedText characters: a record whose check value does not hold,
// whatever byte changed, does not read (Intact). Records without one (written by earlier engines,
// some of them longer) read as before, by their form alone. The records of a block are
// checked together when it is read. A RecordPass reads many records once each without keeping them.
// One thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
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

// The file is shorter than when the run opened it: another program cut or replaced it meanwhile.
class FileCutShort : public EngineError {
  public:
    using EngineError::EngineError;
};

constexpr int PageSize = 254;
// The longest text a record holds with its newline byte and NUL inside the record.
constexpr int MaxRecordText = PageSize - 2;
// Where a record's check value begins, and the longest text that leaves room for it: the longest
// text this layer writes, and so the longest row a table stores.
constexpr int kCheckAt = PageSize - 6;
constexpr int MaxCheckedText = kCheckAt - 2;

// How long a taker of a repository's lock waits for another program that holds it: the bound the
// callers give a whole engine run.
constexpr std::chrono::milliseconds kLockWait{60000};

// Records read from the file at once, each checked (RecordIntact) as it arrives.
struct RecordBlock {
    // Records a block: 127 KB read at once, which a pass's buffer keeps in the processor's cache.
    static constexpr int kRecords = 500;
    std::unique_ptr<char[]> bytes;
    int records = 0;               // the whole records it could be read of
    std::vector<uint8_t> lengths;  // of each, its text's length when it reads, else kUnreadable
    std::vector<uint8_t> sealed;   // of each, 1 when it reads by its check value
    static constexpr uint8_t kUnreadable = 0xFF;
};

class RecordPass;

class RecordFile {
  public:
    RecordFile() = default;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    ~RecordFile();

    // Opens an existing file for reading and writing (never creates it) and waits for its lock, at
    // most `lockWait`: then an error naming the file as locked by another program. A file that was
    // replaced (Rewrite of another run) while this run waited is opened again.
    Status Open(const std::string& path, std::chrono::milliseconds lockWait = kLockWait);
    void Close();

    int RecordCount() const { return onDisk_ + static_cast<int>(appended_.size()); }
    // The file itself (links resolved).
    const std::string& Path() const { return path_; }
    // Record r counted from 0: its text up to the first NUL. Valid until the record is written, a
    // Flush fails or the file is rewritten. FileCutShort when the file no longer holds the record.
    std::string_view Text(int r) const;
    // Whether record r's text begins with `prefix` (which holds no NUL or line break), read without
    // measuring the whole text.
    bool TextStartsWith(int r, std::string_view prefix) const;
    // Every record's text, in order (the installer's catalogue read, the LIST dump).
    std::vector<std::string> Texts() const;
    // Record r's text when the record is intact (Intact), else none: one look at its bytes for both.
    // `sealed`, when given, says whether it read by its check value: its bytes are as this layer wrote
    // them, where a record without one reads by its form alone.
    std::optional<std::string_view> IntactText(int r, bool* sealed = nullptr) const;
    // Whether record r's bytes read as a record: its check value holds where it carries one; where
    // not, the newline byte first, no other newline byte, and behind the text's NUL nothing that
    // reads as index pairs (digits and commas), which a NUL written into an index record would hide.
    // Records this run wrote read.
    bool Intact(int r) const;

    // Rewrites record r in place. Texts over MaxCheckedText, or holding a line break or NUL, are
    // refused (EngineError) and change nothing.
    void Write(int r, const std::string& text);
    // Adds a record at the end of the file; returns its position counted from 0.
    int Append(const std::string& text);

    // Takes what Write and Append changed since the last Flush as one batch, all of it or nothing:
    // its new records written behind the file's end and the batch put into the journal, the records
    // it changed in place kept for Sync. When a write fails, or the file was cut short by another
    // program meanwhile, the batch is taken back (its new records cut off, its changes forgotten),
    // so what this object answers is what the batches before it left, and the reason is returned.
    Status Flush();
    // Forgets what Write and Append changed since the last Flush.
    void DropPending();
    // Flush, then the run's batches made durable: the journal marked done and synced, the records
    // changed in place written, the file synced and the journal removed. A stop on the way leaves what
    // Open finishes. Close does the same for a run that did not.
    Status Sync();
    // Whether this run wrote anything into the file.
    bool Wrote() const { return wrote_; }
    // FileCutShort when the file no longer holds every record this run read or wrote: what a record
    // added now would be written behind.
    void CheckNotCutShort() const;
    // The records read from the file so far (a block counts its records): what a statement costs.
    long RecordsRead() const { return recordsRead_; }

    // Replaces the whole file, atomically, by the file as this object reads it with `records`
    // (record number from 0: text) written over: written beside it, synced and renamed over it, with
    // its mode and owner, then its folder synced; the lock moves with it. Records not written keep
    // their bytes. On a failure before the rename the file is as it was; a folder that cannot be
    // synced after it fails the call with the new file in place.
    Status Rewrite(const std::unordered_map<int, std::string>& records);
    // The same, the new file made of `head` (its records from 0) followed by this file's records from
    // `from` on, those that `records` names with its texts: the records after `from` move by the
    // difference between the head's size and `from`.
    Status Rewrite(const std::vector<std::string>& head, int from,
                   const std::unordered_map<int, std::string>& records = {});

    // The raw bytes of the file, for the LIST dump.
    std::string ReadAll() const;

  private:
    friend class RecordPass;

    void Reload();
    void Forget();
    Status WriteChanges();
    // The 254 bytes of on-disk record r (r < onDisk_), its block read when it is first looked at.
    const char* Bytes(int r) const;
    // Reads block b into `block`, reusing its buffer, and checks its records.
    void ReadBlock(size_t b, RecordBlock& block) const;
    // Record r of the block read of its records: FileCutShort when it could not be read.
    const char* BytesIn(const RecordBlock& block, int r) const;
    // Record r's text when its bytes in `block` read, else none.
    static std::optional<std::string_view> IntactIn(const RecordBlock& block, const char* bytes, int r,
                                                    bool* sealed = nullptr);
    // The 254 bytes of record r as the file will hold them.
    std::string BytesOf(int r) const;
    bool Ours(int r) const { return r >= onDisk_ || written_.count(r) != 0; }

    // Finishes the batches of a journal its run marked done (it was stopped while it wrote them in
    // place), then removes it; one not marked done is removed.
    Status FinishJournal();
    // Puts one batch's runs of records into the journal.
    Status Journal(const std::vector<std::pair<int, std::string>>& runs, int before, int after);
    // Marks the journal done and makes it durable, writes the records the batches changed in place,
    // makes the file durable and removes the journal.
    Status SettleJournal();
    void DropJournal();
    // Forgets what the batch not yet flushed changed.
    void UndoBatch();

    int fd_ = -1;
    std::string path_;
    int journalFd_ = -1;
    long long journalSize_ = 0;  // what the batches of this run put into it
    // Of the records this run changed: before the batch not yet flushed, their texts (none: the
    // file's); and those the batches flushed changed in place, to be written at the end of the run.
    std::unordered_map<int, std::optional<std::string>> undo_;
    std::vector<int> deferred_;
    int onDisk_ = 0;                                       // whole records the file held when read
    mutable std::vector<RecordBlock> blocks_;              // the blocks read so far
    bool unsynced_ = false;
    bool wrote_ = false;
    std::unordered_map<int, std::string> written_;  // records before onDisk_ given a new text
    std::deque<std::string> appended_;              // records from onDisk_ on
    int appendedOnDisk_ = 0;                        // of appended_, those the file holds
    std::vector<int> changed_;                      // records of written_ not yet in the file
    mutable long recordsRead_ = 0;
};

// A pass over records the caller does not keep, in ascending order (a whole table checked, its rows
// counted): their blocks read into one buffer, each in turn, where the file keeps every block it read
// for the run. A record of a block the file already holds, or behind the pass, is the file's own.
class RecordPass {
  public:
    explicit RecordPass(const RecordFile& file) : file_(file) {}
    // RecordFile::IntactText; the text valid until the next call.
    std::optional<std::string_view> IntactText(int r, bool* sealed = nullptr) {
        // The record read with the one before it, in the file as it was read.
        if (r >= 0 && r / RecordBlock::kRecords == block_ && r < file_.onDisk_ && file_.written_.empty()) {
            const size_t i = static_cast<size_t>(r % RecordBlock::kRecords);
            if (i < static_cast<size_t>(buffer_.records)) {
                const uint8_t length = buffer_.lengths[i];
                if (sealed) *sealed = buffer_.sealed[i] != 0;
                if (length == RecordBlock::kUnreadable) return std::nullopt;
                return std::string_view(buffer_.bytes.get() + i * PageSize + 1, length);
            }
        }
        return Read(r, sealed);
    }

  private:
    std::optional<std::string_view> Read(int r, bool* sealed);

    const RecordFile& file_;
    long block_ = -1;  // the block the buffer holds
    RecordBlock buffer_;
};

// The bytes of one record holding `text`, with its check value where the text leaves room for it.
// EngineError for a text the record cannot hold.
std::string RecordBytes(const std::string& text);
// Whether the 254 bytes of a record read as a record (RecordFile::Intact).
bool RecordIntact(const char* record);

// The journal of the repository `path`: its own name and ".journal". It holds the batches of a run
// not yet made durable in the file, each checked as a whole.
std::string JournalOf(const std::string& path);

// The name a rewrite writes the new file under before it takes the repository's name: the file's
// own name and ".reorganise".
std::string TempOfRewrite(const std::string& path);

// Number of index records of a new file: 10000 for the job repository type "BRISABASE", else 500.
int IndexRecordCount(const std::string& header);
// The record texts of a new file with the given header record, in order.
std::vector<std::string> NewRepositoryRecords(const std::string& header);
// Writes a new repository file (mode 0600, it holds a password); refuses to replace an existing one.
Status CreateRepositoryFile(const std::string& path, const std::string& header);

}  // namespace kvo
