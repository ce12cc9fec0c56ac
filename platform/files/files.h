// File helpers every program shares: file dates, pattern deletes, text files read with any line end and
// written with CR LF, atomic replacement of hand-off files and taking them once, writes of the user's
// own files that keep what the user set on them, and the private install directory checks.
// All functions are free, hold no state and may be called from any thread; two threads writing the
// same file atomically each leave a whole file, the last rename wins; of two taking one hand-off
// file, one gets it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/status.h"

// Mode of files holding a password or a scrambled password.
inline constexpr mode_t kSecretFileMode = 0600;
// Mode of ordinary files the programs write, before the process's umask takes from it.
inline constexpr mode_t kPlainFileMode = 0666;
// Mode of the install directory and other private directories.
inline constexpr mode_t kPrivateDirMode = 0700;

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);

// One safe path component made of a name from outside (an object's, a user's): "/" and NUL become
// "_"; "", "." and ".." are refused (empty result).
std::string SafeFileComponent(const std::string& name);
// dir + "/" + name; the name alone when no folder is given.
std::string PathInDir(const std::string& dir, const std::string& name);

// Last write time of a file; an error names the file and the system's reason.
Status FileLastWrite(const std::string& path, std::chrono::system_clock::time_point& when);

// What a file on disk is now: which file (device and inode), its size and its last write to the
// nanosecond. A save replaces the file by a new one, so a second save of the same size in the same
// tick still differs. `exists` is false when no regular file is there (or it cannot be looked at).
struct FileStamp {
    bool exists = false;
    unsigned long long device = 0, inode = 0, size = 0;
    long long mtimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};
// The stamp of the file a path names (a symlink is followed).
FileStamp StampOfFile(const std::string& path);

// Deletes the regular files of one directory whose names match a glob ("*.out", "work/kvo?.sql").
// The directory part is taken literally; only the last component is a pattern (case-sensitive).
// `deleted` receives the bare names removed, sorted. A missing directory deletes nothing and is no
// error; a file that cannot be removed is, but the others are still tried.
Status DeleteFiles(const std::string& pattern, std::vector<std::string>& deleted);

// Deletes one file; a file that is not there is no error.
Status DeleteFileIfExists(const std::string& path);

// Splits text at CR LF, LF or a lone CR; a final line break adds no empty line.
std::vector<std::string> SplitTextLines(const std::string& text);

// Joins lines, each followed by CR LF (the last one too).
std::string JoinCrLf(const std::vector<std::string>& lines);

// Reads a whole file as bytes.
Status ReadFileText(const std::string& path, std::string& text);
// Reads at most `count` bytes from the start of a file: enough to tell it can be read, and its kind.
Status ReadFileHead(const std::string& path, size_t count, std::string& head);

// Reads a text file into lines accepting LF, CR LF and CR.
Status ReadTextLines(const std::string& path, std::vector<std::string>& lines);

// What TakeHandoffFile found. `taken`: the file was there and its text is the caller's. `status`: an
// error when a file was there but could not be taken or read (then it is gone, its copy too), or when
// the taken copy could not be deleted (still `taken`). Neither: nothing waits.
struct HandoffTake {
    bool taken = false;
    Status status;
};

// Takes a hand-off file, a request left under a fixed name for one reader to read once and delete.
// Reading and deleting by that name would let two readers both take one request, or delete the next
// one unread; so the file is first renamed to a name of this reader's beside it (pid and a counter),
// made 0600, read and deleted. Of racing readers exactly one gets the file. A missing file is nothing
// waiting, no error; a folder of that name is an error and stays.
HandoffTake TakeHandoffFile(const std::string& path, std::vector<std::string>& lines);
// The same, keeping the file's bytes as written.
HandoffTake TakeHandoffFile(const std::string& path, std::string& bytes);

// Writes lines with CR LF after each, atomically.
Status WriteTextLines(const std::string& path, const std::vector<std::string>& lines,
                      mode_t mode = kPlainFileMode);

// Writes text with its line ends turned into CR LF (LF, CR LF and CR all become CR LF), atomically.
Status WriteTextCrLf(const std::string& path, const std::string& text, mode_t mode = kPlainFileMode);

// The process's umask (read without changing it, so any thread may ask).
mode_t CurrentUmask();
// The programs make their own files private: at their start they keep the umask they were started
// with and set 077. The user's own programs and the new files the user names (a saved result, a
// job's named report, a download, a document) take the kept one, as with any program the user starts.
void UsePrivateUmask();
// The umask kept by UsePrivateUmask; the current one when none was kept.
mode_t StartingUmask();
// Forgets the kept umask (a test that set one).
void ForgetStartingUmask();
// The mode a file written to `path` gets: kSecretFileMode as it is; otherwise an existing file
// keeps its mode and a new one gets `mode` less the umask.
mode_t ModeForWrite(const std::string& path, mode_t mode = kPlainFileMode);

// Writes all `size` bytes at the open file's position, again after a signal; false with errno set.
bool WriteAll(int fd, const char* data, size_t size);
// Writes bytes under a temporary name in the same directory, flushes them, renames the file into
// place and flushes the folder, so a reader sees the old file or the whole new one, and once it has
// answered OK a crash keeps the new one. The file gets ModeForWrite(path, mode). For the programs'
// own work files and for files holding secrets.
Status WriteFileAtomic(const std::string& path, const std::string& bytes, mode_t mode = kPlainFileMode);
// Writes bytes under `temp` (whatever a stopped writer left there) and renames the file into place,
// not synced: a reader sees the old file or the whole new one, but a crash may take either. For an
// answer its reader takes at once and nobody needs after a crash. The file gets `mode` (less the
// umask unless kSecretFileMode).
Status PutFileInPlace(const std::string& path, const std::string& temp, const std::string& bytes,
                      mode_t mode = kPlainFileMode);
// The same through the temporary name `temp` of the caller's, so that whoever cleans up after the
// writer knows it: a writer stopped midway leaves that name, which the next write replaces. Without
// `syncFolder` the new name is not flushed: the caller does that once for the files it puts in place
// together (SyncFolderOf).
Status WriteFileAtomicVia(const std::string& path, const std::string& temp, const std::string& bytes,
                          mode_t mode = kPlainFileMode, bool syncFolder = true);

// Puts a file written whole under another name of the same folder (a download's part file) in place
// of the user's file `target`: an existing target's mode, else 0666 less StartingUmask(); flushed,
// renamed, the folder flushed. On a failure the written file is removed and the target left as it
// was.
Status MoveFileIntoPlace(const std::string& written, const std::string& target);

// Flushes the folder holding `path`, so that a rename or a new name in it survives a crash. A file
// system that has no folder to flush is no error.
Status SyncFolderOf(const std::string& path);

// Writes a scratch file that only this run reads and that goes with it: in place, not synced, with
// `mode` (kSecretFileMode as it is, any other less the umask). Nobody keeps such a file across a crash, so paying for durability would only slow the
// run (a table of pictures writes one a row). A file cut short by an error is removed.
Status WriteScratchFile(const std::string& path, std::string_view bytes, mode_t mode = kSecretFileMode);

// Appends bytes to the end of a file, creating it (`mode` less the umask; kSecretFileMode as it is,
// also on a file that was there) when missing: a log that grows costs only what is added. The bytes
// start on a line of their own: after a file whose last line has no line break (an append cut short),
// one comes first (CR LF when the bytes hold CR LF). A write that fails is taken back whole, the file
// left at the size it was found at. Appenders of one file take turns (flock).
Status AppendToFile(const std::string& path, const std::string& bytes, mode_t mode = kPlainFileMode);

// The file a write of the user's file `path` goes to: symlinks are followed, except that in a
// folder other users can write (group or other write bits, sticky or not, or another user's folder)
// a link is followed only when it is the user's own, and a file there that is not the user's or
// that has other names (hard links) is refused. The error names the link or file. A name not there
// yet is its own target.
Status ResolveUserFile(const std::string& path, std::string& target);

// Writes a file the user keeps and edits (a client configuration file, an editor document). A
// symlink is followed and the file it names is written, as ResolveUserFile allows. An existing file
// keeps its mode, owner, group, access lists, extended attributes and hard links: it is replaced
// through a temporary file beside it when that keeps them all, else (a folder the user may not
// write, a file owned by someone else, a file with several names, attributes that cannot be copied)
// it is rewritten in place once the whole text is in memory, with the space reserved first. A new
// file gets `newFileMode` less StartingUmask() (kSecretFileMode as it is).
Status WriteUserFile(const std::string& path, const std::string& bytes,
                     mode_t newFileMode = kPlainFileMode);
// The same with the bytes of the file `source` (not followed if a link), read as they are written:
// a large file needs no room in memory.
Status CopyToUserFile(const std::string& path, const std::string& source,
                      mode_t newFileMode = kPlainFileMode);

// Creates an empty 0600 file of a new, unique name in the folder of `beside`, for work that moves it
// there once it is complete.
Status CreateTempFile(const std::string& beside, std::string& tempName);

// What is written beside a file before it replaces it (the temporary of an atomic or user write, the
// private folder of a client's work) is named "." + the start of the file's name + this mark + the
// writer's process id + "-" + six letters or digits (".sales.dmp.velmora-4711-Ab12Cd"), so that what a
// killed writer left is told from the user's files and from a writer still at work.
inline constexpr const char* kBesideWorkMark = ".velmora-";
// The process id of such a name; none for any other name.
std::optional<pid_t> BesideWorkPid(const std::string& name);

// Where this process notes each folder it writes such a name in, the first time (one line: its id,
// a tab, the folder), so that a program started after a kill finds what it left (SweepWorkPlaces).
// Empty: nothing is noted. Set once at the start of a program, before its writes.
void SetWorkPlaceRecord(const std::string& recordFile);
// At a program's start: in every folder the record names, removes the names written beside files
// (BesideWorkPid) of processes gone, that are the user's own (a private folder with what it holds);
// then keeps in the record only the lines of processes still running. `removed` gets the paths. A
// folder that is not there or cannot be read is passed over.
Status SweepWorkPlaces(const std::string& recordFile, std::vector<std::string>* removed = nullptr);

// What a client writes in place of the user's file, or reads for it: a private folder (0700) of this
// process beside the file (its link followed as ResolveUserFile allows), holding the work under the
// file's own name, on the file's own disk. The folder is held open: its descriptor reaches the work
// whatever another user does to the names around it, so a client that opens nothing another user can
// swap is given "/dev/fd/<descriptor>/<name>" with the descriptor kept open for it where the folder
// lies where others can change it. The folder goes with the object, with what it still holds.
class BesideWork {
  public:
    static Status Make(const std::string& path, std::unique_ptr<BesideWork>& work);
    ~BesideWork();
    BesideWork(const BesideWork&) = delete;
    BesideWork& operator=(const BesideWork&) = delete;

    const std::string& Path() const { return path_; }  // the user's file, as named
    std::string WorkPath() const { return folder_ + "/" + name_; }
    int FolderFd() const { return fd_; }
    // What a client is given: WorkPath() where no other user can change the way to it, else the path
    // through the held folder (then FolderFd() must stay open in the client).
    std::string ClientPath() const;
    bool ThroughFolderFd() const { return through_; }
    // Whether the work file is there (a client made it).
    bool Written() const;
    // Puts the work file in place of the user's file, as WriteUserFile would put bytes there: an
    // existing file keeps its mode, owner, group, attributes and links (the work is renamed over it
    // where that keeps them all, else its bytes are written into the file in place), a new one gets
    // `newFileMode` less StartingUmask() (kSecretFileMode as it is). A failure leaves the user's file
    // as it was.
    Status Place(mode_t newFileMode = kPlainFileMode);
    // An input: the open file `fd`, the one the caller checked, becomes the work file: a second name
    // of it where the system allows, else a copy.
    Status Fill(int fd);

  private:
    BesideWork() = default;
    std::string path_, target_, folder_, name_;
    int fd_ = -1;
    bool through_ = false;
};

// Creates the directory (and its parents) when missing and makes it 0700.
Status MakePrivateDirectory(const std::string& path);

// True when the directory exists, is ours and only we can enter it (no group or other bits).
bool IsPrivateDirectory(const std::string& path);

// True when a user other than the owner of this process may create or replace files in the
// directory: group or other write bits, or the directory belongs to someone else.
bool OthersCanWrite(const std::string& path);

// A place on the way from a path up to "/" that another user could change.
struct UnsafePlace {
    std::string path;
    bool anotherOwner = false;  // it belongs to a user other than us and root; else others may write it
};
// The first such place of an existing `path`: the path itself or a folder above it that group or
// others may write (a sticky folder passes an entry below it that is ours), or that belongs to a
// user other than us and root. Links are followed: the folders holding a link are walked, and
// those of what it names. None for a path that does not exist.
std::optional<UnsafePlace> FindUnsafePlace(const std::string& path);
// The check before a program is run with a secret (a client fed a password, a job's program): an
// error naming the place FindUnsafePlace finds.
Status CheckProgramPath(const std::string& program);
// The same check of a file a program run with a secret is fed (a job's script run with the job's
// stored login): an error naming the place.
Status CheckClientInput(const std::string& file);

// The check a program makes before it works in its install directory: an error with a clear
// message when the directory is missing, others can write it, or a folder above it is such a place.
Status CheckInstallDirectory(const std::string& path);
