// A file written from rows a batch at a time on a worker of its own, while the window reads the next
// rows between its events: what is held is a few batches, whatever the number of rows. The rows are
// values (ExportValue) the format (ExportFormat) turns into lines: the object action window's table
// exports, the main window's Save Result. The file is written beside its name (0600: the rows may
// hold passwords) and put in its place only whole; a cancel, a failure or a value the load did not
// keep whole leaves the file that was there as it was, and no part of the new one.
//
// Threading: the methods on the thread that made the run (the window's); the writing on the worker,
// which holds only the run's own state, so a window that goes lets it end on its own.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/files.h"
#include "platform/text/status.h"

// Where a value of a row was kept: in the grid cell as the value's text, in the cell as the hex
// digits of its bytes, or set aside beside the grid (a TEXT value whole, an IMAGE value's bytes)
// with a word in the cell. Only the load says which: the type's name does not.
enum class ValueKeep { Cell, HexCell, AsideText, AsideBytes };

// One value of a row as its export reads it: NULL, its text, or the hex digits of its bytes;
// `missing` when a value set aside could not be read back.
struct ExportValue {
    ValueKeep keep = ValueKeep::Cell;
    bool null = false;
    bool missing = false;
    std::string text;  // the text, or the hex digits where Hex()

    bool Hex() const { return keep == ValueKeep::HexCell || keep == ValueKeep::AsideBytes; }
};

// An export made a row at a time: its opening lines, each row's lines, its closing lines. A document
// is its head, its rows and its tail; a file is written that way (ExportRun) without holding all
// the rows.
class ExportFormat {
  public:
    virtual ~ExportFormat() = default;
    virtual std::vector<std::string> Head() const = 0;
    // Appends the row's lines to `lines`; false, with the message in `missing` and nothing appended
    // but its opening, when a value was not kept whole.
    virtual bool Row(const std::vector<ExportValue>& values, std::vector<std::string>& lines,
                     std::string& missing) const = 0;
    virtual std::vector<std::string> Tail() const = 0;
};

// Puts a file written whole under a temporary name (`written`, 0600) in the place of the user's file
// `path`, as the user's own file is written (CopyToUserFile): a link is followed, a file that was
// there keeps its mode, owner and links, a new one gets `newFileMode` less the user's umask
// (kSecretFileMode as it is). `written` stays.
Status PlaceWrittenFile(const std::string& written, const std::string& path,
                        mode_t newFileMode = kPlainFileMode);

class ExportRun {
  public:
    // The file is written whole under a temporary name beside `path`, then put in its place on the
    // worker (PlaceWrittenFile); a new file gets `newFileMode` (private by default: the rows may hold
    // passwords).
    ExportRun(std::unique_ptr<ExportFormat> format, std::string path, mode_t newFileMode = kSecretFileMode);
    // Asks the worker to stop; it ends on its own, leaving no part of the file.
    ~ExportRun();
    ExportRun(const ExportRun&) = delete;
    ExportRun& operator=(const ExportRun&) = delete;

    // Starts the worker. False, with the reason, when the file cannot be begun.
    bool Start(std::string& failure);
    // Whether the worker takes another batch now: it holds a few at most.
    bool WantsRows() const;
    void Give(std::vector<std::vector<ExportValue>> batch);
    // Every row has been given: the worker writes the file's end and puts it in place.
    void Finish();
    void Cancel();
    // The worker has ended: the file is in place, or nothing was written.
    bool Ended() const;
    // Waits at most `ms` milliseconds for the worker to end; whether it has.
    bool WaitEnded(int ms) const;
    long long Written() const;  // rows written so far
    bool Cancelled() const;
    // Once ended: ok when the file is in place, else why not (a cancel gives an error too).
    Status Outcome() const;

    struct State;

  private:
    std::shared_ptr<State> state_;
};

// A file written on a worker a piece at a time under a temporary name beside `path` (0600: the rows
// may hold passwords) and put in its place only by Commit, whole and flushed, as PlaceWrittenFile
// puts it (a new file 0600); dropped otherwise (a cancel, a failure, the writer destroyed first), leaving
// the file that was there as it was. Threading: one thread at a time.
class FileWrittenWhole {
  public:
    explicit FileWrittenWhole(std::string path) : path_(std::move(path)) {}
    ~FileWrittenWhole();
    FileWrittenWhole(const FileWrittenWhole&) = delete;
    FileWrittenWhole& operator=(const FileWrittenWhole&) = delete;

    Status Begin();
    Status Append(std::string_view bytes);
    Status Commit();
    const std::string& Path() const { return path_; }

  private:
    Status Failed();
    std::string path_, temp_;
    int fd_ = -1;
};

// The name of an export file: path separators and other unsafe characters become "_", a leading
// "." too; never empty.
std::string SafeExportFileName(const std::string& name);

// How many rows the window reads into one batch.
inline constexpr int kExportBatchRows = 1000;

// Gives the run rows `next` to `last`, read by `read`, a batch at a time while it wants more and at
// most for `budget`: what the window does between its events. `next` moves past the rows given; once
// it is past `last` the run is told every row has come (Finish).
void FeedExport(ExportRun& run, int& next, int last,
                const std::function<std::vector<ExportValue>(int row)>& read,
                std::chrono::milliseconds budget);
