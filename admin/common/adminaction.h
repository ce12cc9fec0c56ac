// What one OK of an administration window hands from the active tab's section to the window's
// frame, and the pure pieces of the frame: the script text a confirmation shows, the context lines
// put in front, the number checks of the sections and the result lines of the message outbox.
// Pure functions of plain values; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

// Where the frame runs a section's statements.
enum class AdminRunner {
    Session,  // over ODBC on the session's server
    Target,   // on the replicate target (looked up by the section)
    Own,      // the section ran its statements itself; the frame runs nothing
};

struct AdminAction {
    // A message that ends the action before anything runs (a missing or bad parameter).
    std::string stop;
    std::vector<std::string> statements;  // without the context line
    std::string caption;                  // "Data Device Add..."
    AdminRunner runner = AdminRunner::Session;
    bool useMaster = true;               // "use master" first; else "use " + database
    std::string database;                // the context database when not master; empty: the session's
    std::vector<std::string> followUps;  // a second list a section prepares for after the main run
    // The follow-ups are a client script of their own, sent only when the main one succeeded.
    bool followUpsApart = false;
    std::string deviceClass;  // Device tab: which device list is reloaded
    // The statements are confirmed first even where the section runs them unconfirmed otherwise:
    // permission changes over more than one object.
    bool confirm = false;
    // What the section left out and why (a grant a DENY keeps away): shown with the confirmation and
    // the outcome.
    std::vector<std::string> notes;

    static AdminAction Stop(const std::string& message) {
        AdminAction a;
        a.stop = message;
        return a;
    }
};

// What a window read of one object (a login, a user, a grantee): its boxes, and the lists it holds
// (roles, grants, commands). Every action compares the controls with it and sends only what the DBA
// changed on that object, never what the window still holds from another; after every run the
// window reads the object again, so the next action starts from what the server holds now. A read
// starts with Begin, which drops everything of the object before; a read that failed leaves the
// snapshot failed, and an action on it is refused (Refusal) until the object is read again.
class AdminSnapshot {
  public:
    AdminSnapshot() = default;
    // Loaded for `object` (what a read that went through leaves).
    explicit AdminSnapshot(std::string object) : object_(std::move(object)), state_(State::Loaded) {}

    // A read of `object` starts: nothing of any object read before stays.
    void Begin(const std::string& object);
    // The read that Begin started went through.
    void Loaded() { state_ = State::Loaded; }
    // It failed: the boxes and lists go, the object stays named so the window can read it again.
    void Failed();
    // An action on the object was stopped before its end (a Cancel, which the server may have
    // carried out late): what it holds now is unknown, so it is refused as after a failed read.
    void Stopped();
    // Nothing is loaded (a typed name, a tab shown again).
    void Clear() { *this = AdminSnapshot(); }

    // Loaded for exactly this object (its name as the catalogue gave it).
    bool For(const std::string& object) const { return state_ == State::Loaded && object == object_; }
    bool ReadFailed() const { return state_ == State::Failed; }
    // Loaded, or failed: an object the window reads again after a run.
    bool Named() const { return state_ != State::None && !object_.empty(); }
    const std::string& Object() const { return object_; }
    // Why an action on `object` may not start: its last read failed, or `what` (e.g. "Login") was
    // not read for it. Empty when the snapshot holds it.
    std::string Refusal(const std::string& what, const std::string& object) const;

    // A box's loaded value; a value read back as NULL is stored as none ("").
    void Set(const std::string& box, const std::string& value);
    std::string Value(const std::string& box) const;
    // The shown text differs from the box's loaded value (blanks around ignored, and case where
    // asked); a box that was never loaded counts as changed once it holds text.
    bool Changed(const std::string& box, const std::string& shown, bool ignoreCase = false) const;

    // A list the object holds ("roles", "grants"), in the order read.
    void SetHeld(const std::string& list, std::vector<std::string> items);
    void AddHeld(const std::string& list, const std::string& item);
    const std::vector<std::string>& Held(const std::string& list) const;
    // The list holds `item`, case ignored as the catalogues compare names.
    bool Holds(const std::string& list, const std::string& item) const;

  private:
    enum class State { None, Reading, Loaded, Failed };
    std::string object_;
    State state_ = State::None;
    bool stopped_ = false;  // failed by a stopped action rather than by a read
    std::vector<std::pair<std::string, std::string>> values_;
    std::vector<std::pair<std::string, std::vector<std::string>>> held_;
};

// The entries of `wanted` that `held` lacks (case ignored), each once, blank ones left out: what a
// grant sends, so nothing held is granted again (a DENY or an admin option it would change).
std::vector<std::string> AddedEntries(const std::vector<std::string>& wanted,
                                      const std::vector<std::string>& held);
// The entries of `wanted` that `held` has (case ignored), each once: what a revoke sends.
std::vector<std::string> HeldEntries(const std::vector<std::string>& wanted,
                                     const std::vector<std::string>& held);

// How an action ended, for the message that closes it: "Completed" only when something ran and all
// of it succeeded. `ran` counts the statements (or batches) sent, `failed` those that failed.
struct AdminOutcome {
    int ran = 0;
    int failed = 0;
    bool Completed() const { return ran > 0 && failed == 0; }
};
// "<caption>... Completed" when something ran and nothing failed; "<caption>... nothing to change"
// when nothing was sent; "<caption>... Error" otherwise, with how many of how many failed when more
// than one was sent. `detail` (what failed where, from ":" on) replaces that count when given.
std::string AdminCompletionText(const std::string& caption, const AdminOutcome& outcome,
                                const std::string& detail = "");
// What an action left out (AdminAction::notes), below what it shows: a blank line and "Left out:" with
// one line each; empty when nothing was.
std::string AdminNotesText(const std::vector<std::string>& notes);

// What a failed run of several statements tells beside the server's own text: which of them ran
// before the one that failed (`ran` of `statements`, the failed one last), so the DBA knows what the
// server now holds. Empty when the first one failed.
std::string AdminRanBeforeText(const std::vector<std::string>& ran, size_t total);

// The statement lines joined with line breaks, trailing blanks and line breaks removed: what a
// confirmation shows, and empty when there is nothing to run.
std::string AdminScriptText(const std::vector<std::string>& statements);

// The statements of several scripts as a confirmation lists them, one after the other: every line
// but the "go" and "use" lines, joined as AdminScriptText joins them.
std::string AdminScriptsText(const std::vector<std::vector<std::string>>& scripts);

// "use master", or "use " + the database as an identifier of the dialect (typeCode "SYB", "SQL").
std::string AdminContextLine(const std::string& typeCode, bool useMaster, const std::string& database);

// The context lines for a server of `version` (ASE: "150" for 15.0): before 15.0 ASE takes no
// brackets, so a database name delimited in double quotes comes after "set quoted_identifier on".
std::vector<std::string> AdminContextLines(const std::string& typeCode, bool useMaster,
                                           const std::string& database, int version);

// The statements with the context line and "go" put first.
std::vector<std::string> WithContextLines(const std::vector<std::string>& statements,
                                          const std::string& contextLine);
std::vector<std::string> WithContextLines(const std::vector<std::string>& statements,
                                          const std::vector<std::string>& contextLines);

// A whole number from a control's text (blanks around it allowed). Without one: nullopt and
// `problem` holds the conversion text ("'abc' is not a valid integer value").
std::optional<long long> WholeNumber(const std::string& text, std::string& problem);

// A size, level or count from the box captioned `field`: a whole number from `low` to `high`. Else
// nullopt and `problem`: the conversion text for no number, "<field> must be from <low> to <high>"
// for one out of range, so nothing the server would misread (a negative size, a zero that drops a
// cache, a value that overflows) is sent.
std::optional<long long> NumberInRange(const std::string& field, const std::string& text, long long low,
                                       long long high, std::string& problem);

// What the message pane gets from a run the window stopped waiting for (a Cancel the server
// ignored) once it ends after all: its trace lines, then, unless `read` or the cancel did stop it,
// a result line saying what became of the statements ("Ran after the cancel: " and the statements
// on one line, masked; "go" and "use" lines left out), so what the server carried out is reported.
std::vector<std::string> AdminLateRunLines(const std::string& stamp,
                                           const std::vector<std::string>& statements, bool read,
                                           bool failed, bool cancelled,
                                           const std::vector<std::string>& resultLines,
                                           const std::vector<std::string>& traceLines);

// The outbox line of an ODBC run: "<stamp>: <caption>...Successful" style on success; a failed run
// starts with "Error:" so the message pane shows it as an error, followed by the run's lines.
std::string AdminResultLine(const std::string& stamp, const std::string& caption, bool failed,
                            const std::vector<std::string>& resultLines);
