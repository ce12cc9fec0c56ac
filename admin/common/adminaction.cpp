/*
 * Keeps what was last read of one server object and builds the texts and statement lists around an
 * admin action. AdminSnapshot is the part with state: Begin names the object and drops everything
 * older, Set, SetHeld and AddHeld store what was read, and Changed and Holds compare the form with
 * it. Refusal is the gate to ask before sending, and it stays shut after a failed read or a
 * stopped action. The free functions share no state and work from their arguments alone.
 */
#include "admin/common/adminaction.h"

#include <algorithm>

#include "common/sqltext/sqltext.h"
#include "common/text/secrets.h"
#include "platform/text/strings.h"

// Assigning a fresh snapshot resets values, lists and flags together, so it has to come before the
// name and state are set.
void AdminSnapshot::Begin(const std::string& object) {
    *this = AdminSnapshot();
    object_ = object;
    state_ = State::Reading;
}

// The values go but object_ stays, since Refusal needs the name to tell which object must be read
// again.
void AdminSnapshot::Failed() {
    values_.clear();
    held_.clear();
    state_ = State::Failed;
    stopped_ = false;
}

void AdminSnapshot::Stopped() {
    // Failed resets stopped_, so the flag can be set only after this call.
    Failed();
    stopped_ = true;
}

// An empty result means go ahead. The failed state is tested first because it has the more exact
// message: after a failed read of sales, asking for sales reports that failure and not just that
// it is not loaded. Names are compared exactly, so callers must pass the spelling given to Begin.
std::string AdminSnapshot::Refusal(const std::string& what, const std::string& object) const {
    if (state_ == State::Failed && object == object_)
        return (stopped_ ? "The action on " + what + " " + object + " was stopped before its end"
                         : "The read of " + what + " " + object + " failed") +
               ": nothing is sent until it is read again (pick it from the list)";
    if (!For(object)) return what + " " + object + " is not loaded: pick it from the list first";
    return "";
}

// Replaces the value of a known box in place, so a name occurs once and Value's first match is the
// latest value.
void AdminSnapshot::Set(const std::string& box, const std::string& value) {
    for (auto& [name, v] : values_)
        if (name == box) {
            v = value;
            return;
        }
    values_.emplace_back(box, value);
}

std::string AdminSnapshot::Value(const std::string& box) const {
    for (const auto& [name, v] : values_)
        if (name == box) return v;
    // A box that was not stored reads as empty. For Changed this means that blank text there
    // counts as unchanged and any other text as changed.
    return {};
}

// Blanks around either text do not count: " 10 " against a stored "10" is no change.
bool AdminSnapshot::Changed(const std::string& box, const std::string& shown, bool ignoreCase) const {
    const std::string a = Trim(Value(box)), b = Trim(shown);
    return ignoreCase ? !SameText(a, b) : a != b;
}

void AdminSnapshot::SetHeld(const std::string& list, std::vector<std::string> items) {
    for (auto& [name, v] : held_)
        if (name == list) {
            v = std::move(items);
            return;
        }
    held_.emplace_back(list, std::move(items));
}

// Adds to the list, or starts it with this item. Duplicates are kept, unlike SetHeld, which
// replaces the whole list.
void AdminSnapshot::AddHeld(const std::string& list, const std::string& item) {
    for (auto& [name, v] : held_)
        if (name == list) {
            v.push_back(item);
            return;
        }
    held_.emplace_back(list, std::vector<std::string>{item});
}

// The static empty list gives an unknown name something that outlives the call to refer to. A
// reference to a stored list holds only until the snapshot is changed, so copy it if it is needed
// longer.
const std::vector<std::string>& AdminSnapshot::Held(const std::string& list) const {
    static const std::vector<std::string> none;
    for (const auto& [name, v] : held_)
        if (name == list) return v;
    return none;
}

bool AdminSnapshot::Holds(const std::string& list, const std::string& item) const {
    for (const std::string& h : Held(list))
        if (SameText(Trim(h), Trim(item))) return true;
    return false;
}

namespace {

bool Listed(const std::vector<std::string>& list, const std::string& item) {
    for (const std::string& l : list)
        if (SameText(Trim(l), Trim(item))) return true;
    return false;
}

// Keeps the wanted entries whose presence in held equals inHeld, without blanks and repeats, in
// the order and spelling of their first appearance. With wanted "a", "A ", "b" and held "B", false
// gives "a" and true gives "b".
std::vector<std::string> Entries(const std::vector<std::string>& wanted,
                                 const std::vector<std::string>& held, bool inHeld) {
    std::vector<std::string> out;
    for (const std::string& w : wanted) {
        if (Trim(w).empty() || Listed(out, w) || Listed(held, w) != inHeld) continue;
        out.push_back(w);
    }
    return out;
}

}  // namespace

std::vector<std::string> AddedEntries(const std::vector<std::string>& wanted,
                                      const std::vector<std::string>& held) {
    return Entries(wanted, held, false);
}

std::vector<std::string> HeldEntries(const std::vector<std::string>& wanted,
                                     const std::vector<std::string>& held) {
    return Entries(wanted, held, true);
}

// The order of the tests sets the wording. A detail text takes precedence over the count, and a
// single statement needs no count; 5 run with 2 failed and no detail ends in "Error: 2 of 5
// statements failed".
std::string AdminCompletionText(const std::string& caption, const AdminOutcome& outcome,
                                const std::string& detail) {
    if (outcome.ran == 0 && outcome.failed == 0) return caption + "... nothing to change" + detail;
    if (outcome.failed == 0) return caption + "... Completed" + detail;
    if (!detail.empty() || outcome.ran <= 1) return caption + "... Error" + detail;
    return caption + "... Error: " + std::to_string(outcome.failed) + " of " + std::to_string(outcome.ran) +
           " statements failed";
}

std::string AdminNotesText(const std::vector<std::string>& notes) {
    if (notes.empty()) return "";
    // Begins with a blank line so that the notes can be appended to another text; without notes
    // nothing is added.
    std::string text = "\n\nLeft out:";
    for (const std::string& note : notes) text += "\n" + note;
    return text;
}

std::string AdminRanBeforeText(const std::vector<std::string>& ran, size_t total) {
    if (ran.empty()) return "";
    std::string text = std::to_string(ran.size()) + " of " + std::to_string(total) +
                       " statements ran before the one that failed:";
    for (const std::string& statement : ran) {
        std::string t = Trim(statement);
        // Line breaks and tabs become spaces one for one, which keeps each statement on a line of
        // its own in the message. The text then goes through MaskSecrets before it is shown.
        std::replace_if(
            t.begin(), t.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
        text += "\n" + MaskSecrets(t);
    }
    return text;
}

std::string AdminScriptText(const std::vector<std::string>& statements) {
    std::string text;
    for (size_t i = 0; i < statements.size(); ++i) {
        if (i) text += '\n';
        text += statements[i];
    }
    // Only the end is trimmed, so the indentation of the first line survives.
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' || text.back() == '\t'))
        text.pop_back();
    return text;
}

std::string AdminScriptsText(const std::vector<std::vector<std::string>>& scripts) {
    std::vector<std::string> lines;
    for (const std::vector<std::string>& script : scripts)
        for (const std::string& line : script) {
            // The test looks at the whole trimmed line in upper case: " go " and "use sales" are
            // dropped, while "goto done" stays.
            const std::string word = UpperCase(Trim(line));
            if (word == "GO" || word.rfind("USE ", 0) == 0) continue;
            lines.push_back(line);
        }
    return AdminScriptText(lines);
}

std::string AdminContextLine(const std::string& typeCode, bool useMaster, const std::string& database) {
    if (useMaster) return "use master";
    return "use " + QuoteIdentifier(typeCode, database);
}

// A name that quoting changed into double quotes is read as an identifier only with
// quoted_identifier on. The option goes in a batch of its own, closed by "go", so that it is in
// force before the server parses the use line.
std::vector<std::string> AdminContextLines(const std::string& typeCode, bool useMaster,
                                           const std::string& database, int version) {
    if (useMaster) return {"use master"};
    const std::string name = QuoteIdentifier(typeCode, database, version);
    if (name != database && QuotesInDoubleQuotes(typeCode, version))
        return {"set quoted_identifier on", "go", "use " + name};
    return {"use " + name};
}

std::vector<std::string> WithContextLines(const std::vector<std::string>& statements,
                                          const std::string& contextLine) {
    return WithContextLines(statements, std::vector<std::string>{contextLine});
}

// The "go" ends the context batch before the first statement. "use master" and one drop statement
// become three entries; no "go" is added at the end.
std::vector<std::string> WithContextLines(const std::vector<std::string>& statements,
                                          const std::vector<std::string>& contextLines) {
    std::vector<std::string> out = contextLines;
    out.reserve(statements.size() + contextLines.size() + 1);
    out.push_back("go");
    out.insert(out.end(), statements.begin(), statements.end());
    return out;
}

// Takes an optional sign and 1 to 18 digits, leading zeros included. A lone "+" has no digit and
// is refused. Eighteen nines still fit a long long, so std::stoll cannot overflow. On success
// problem is cleared, so a message from an earlier call does not linger.
std::optional<long long> WholeNumber(const std::string& text, std::string& problem) {
    const std::string t = Trim(text);
    size_t i = 0;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    bool digits = i < t.size();
    for (size_t j = i; j < t.size(); ++j)
        if (t[j] < '0' || t[j] > '9') digits = false;
    // Beyond 18 digits the value would not fit; no size or number of a server gets near that.
    if (!digits || t.size() - i > 18) {
        problem = "'" + text + "' is not a valid integer value";
        return std::nullopt;
    }
    problem.clear();
    return std::stoll(t);
}

// Both bounds are allowed values. Text that is no number keeps the message of WholeNumber; with
// bounds 1 and 10, "0" gives a message with the field's name and the range.
std::optional<long long> NumberInRange(const std::string& field, const std::string& text, long long low,
                                       long long high, std::string& problem) {
    const std::optional<long long> n = WholeNumber(text, problem);
    if (!n) return std::nullopt;
    if (*n < low || *n > high) {
        problem = field + " must be from " + std::to_string(low) + " to " + std::to_string(high);
        return std::nullopt;
    }
    return n;
}

std::string AdminResultLine(const std::string& stamp, const std::string& caption, bool failed,
                            const std::vector<std::string>& resultLines) {
    if (!failed) return stamp + ": " + caption + "...Successful";
    std::string text;
    for (size_t i = 0; i < resultLines.size(); ++i) {
        if (i) text += '\n';
        text += resultLines[i];
    }
    return "Error:" + stamp + ": " + caption + " " + text;
}

// Reports a run that finished after its cancel. The trace lines are returned in every case; a
// result line is added only for statements that were no read and were not in fact cancelled, as
// those may have changed the server.
std::vector<std::string> AdminLateRunLines(const std::string& stamp,
                                           const std::vector<std::string>& statements, bool read,
                                           bool failed, bool cancelled,
                                           const std::vector<std::string>& resultLines,
                                           const std::vector<std::string>& traceLines) {
    std::vector<std::string> lines = traceLines;
    if (read || cancelled) return lines;
    std::string text;
    for (const std::string& statement : statements) {
        std::string t = Trim(statement);
        std::replace_if(
            t.begin(), t.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
        const std::string upper = UpperCase(t);
        // Batch ends and use lines are left out; if nothing else was sent, no result line is
        // added.
        if (t.empty() || upper == "GO" || upper.rfind("USE ", 0) == 0) continue;
        text += (text.empty() ? "" : " ") + t;
    }
    if (text.empty()) return lines;
    lines.push_back(
        AdminResultLine(stamp, "Ran after the cancel: " + MaskSecrets(text), failed, resultLines));
    return lines;
}
