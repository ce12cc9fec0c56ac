#include "sqlwindow/clientreader.h"

#include <exception>
#include <mutex>
#include <fstream>

#include "common/client/clientoutput.h"
#include "platform/files/files.h"
#include "platform/process/workers.h"
#include "platform/text/strings.h"

namespace {

bool StartsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }
bool EndsWith(const std::string& s, const std::string& p) {
    return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}
std::string InDir(const std::string& dir, const std::string& name) {
    return dir.empty() || name.empty() || name[0] == '/' ? name : dir + "/" + name;
}
bool IsTimeOfDay(const std::string& cell) {
    std::string upper = UpperCase(cell);
    return HoldsText(cell, ":") && (HoldsText(upper, "AM") || HoldsText(upper, "PM"));
}

std::string DropThroughTab(const std::string& line) {
    size_t tab = line.find('\t');
    return tab == std::string::npos ? line : line.substr(tab + 1);
}

}  // namespace

void SplitOutputLine(const std::string& line, const std::string& separator,
                     std::vector<std::string>& cells) {
    std::string rest = DropThroughTab(line);
    if (!separator.empty()) {
        for (size_t at = rest.find(separator); at != std::string::npos; at = rest.find(separator)) {
            std::string cell = TrimRight(rest.substr(0, at));
            if (IsTimeOfDay(cell)) cell = TrimLeft(cell);
            cells.push_back(cell);
            rest.erase(0, at + separator.size());
        }
    }
    rest = DropThroughTab(rest);
    cells.push_back(IsTimeOfDay(rest) ? Trim(rest) : TrimRight(rest));
}

ClientGridReader::ClientGridReader(ClientKind kind, std::string separator)
    : kind_(kind), sep_(separator.empty() ? std::string("^") : std::move(separator)) {}

void ClientGridReader::SetStartMark(std::string mark) { framing_ = StartMarkGate(std::move(mark)); }

void ClientGridReader::SetBatchMarks(int firstLine, std::vector<BatchMark> marks) {
    marks_ = std::move(marks);
    nextMark_ = 0;
    batchRows_ = {{nextRow_, firstLine}};
}

bool ClientGridReader::IsUnderline(const std::string& line) const {
    std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] != '-') return false;
    // The character at (1-based) position length(line) - 1 of the trimmed text.
    if (line.size() < 2 || line.size() - 2 >= trimmed.size()) return false;
    std::string at(1, trimmed[line.size() - 2]);
    return at == "-" || at == sep_;
}

bool ClientGridReader::Consume(const std::vector<std::string>& lines, StringGrid& grid,
                               const std::function<bool()>& cancelled) {
    return Consume(lines.data(), lines.size(), grid, cancelled);
}

bool ClientGridReader::Consume(const std::string* lines, size_t count, StringGrid& grid,
                               const std::function<bool()>& cancelled) {
    bool sybase = kind_ == ClientKind::Sybase || kind_ == ClientKind::RepServer;
    const std::vector<ErrorRule> errorWords = ClientErrorWords(kind_);
    grid.BeginUpdate();
    for (size_t at = 0; at < count; ++at) {
        const std::string& raw = lines[at];
        if (cancelled && cancelled()) {
            grid.EndUpdate();
            return false;
        }
        ++linesDone_;
        // What the framing prints ahead of the run's start ("Changed database context to 'pubs'.") is
        // no result; only an error there is shown, with the lines that say why.
        if (framing_.Read(raw, IsErrorLine(raw, errorWords)) == StartMarkGate::Line::Framing) continue;
        // A count is the client's own line, whole: a row that holds such words stays a row.
        if (IsRowCountLine(raw)) {
            if (!pending_.empty()) WriteRow(grid);
            countText_ = "Rows Affected: " + RowCountOf(raw) + (kind_ == ClientKind::Oracle ? "" : " ");
            continue;
        }
        if (nextMark_ < marks_.size() && TrimRight(raw) == marks_[nextMark_].text) {
            // Between two batches: a row still waiting for its continuation is whole.
            if (!pending_.empty()) WriteRow(grid);
            batchRows_.push_back({nextRow_, marks_[nextMark_].firstLine});
            ++nextMark_;
            continue;
        }
        std::string line = raw;
        State state = State::Row;
        if (sybase) {
            if (StartsWith(line, sep_) && EndsWith(line, sep_) && line.size() >= 2 * sep_.size()) {
                state = State::Bordered;
                line = line.substr(sep_.size(), line.size() - 2 * sep_.size());
            } else if (EndsWith(line, sep_)) {
                state = State::Bordered;
                line = line.substr(0, line.size() >= sep_.size() + 1 ? line.size() - sep_.size() - 1 : 0);
            } else if (StartsWith(line, sep_)) {
                state = State::Continuation;
                line = line.substr(sep_.size());
            } else {
                state = pending_.empty() ? State::Row : State::Continuation;
            }
            if (IsUnderline(line)) starts_.push_back(nextRow_);
        } else if (IsUnderline(line)) {
            state = State::Underline;
            if (headerSeen_) line.clear();
        }
        std::string text = TrimRight(line);
        // Every line is looked at: an error in a later statement must not pass for success.
        const bool error = IsErrorLine(raw, errorWords);
        if (error) {
            failed_ = true;
            text = "***** Error *** " + text;
        }
        if (state == State::Bordered) {
            std::string trimmed = Trim(text);
            if (!trimmed.empty() && trimmed[0] == '-') {
                state = State::Underline;
                if (headerSeen_) text.clear();
            } else {
                state = State::Row;
            }
        }
        if (state == State::Continuation && !Trim(text).empty()) SplitOutputLine(text, sep_, pending_);
        if (state == State::Underline && !headerSeen_) {
            headerSeen_ = true;
            pending_.clear();
            state = State::Skip;
        }
        if (Trim(text).empty()) state = pending_.empty() ? State::Skip : State::Row;
        if (state == State::Skip || state == State::Continuation) continue;
        SplitOutputLine(text, sep_, pending_);
        WriteRow(grid);
        // The client's error is no row of a result: what copies the rows leaves it out by the mark.
        if (error) {
            grid.SetMark(0, nextRow_ - 1, CellMark::Message);
            grid.SetMark(1, nextRow_ - 1, CellMark::Message);
        }
    }
    grid.EndUpdate();
    return true;
}

void ClientGridReader::WriteRow(StringGrid& grid) {
    int cellCount = static_cast<int>(pending_.size());
    if (cellCount > widest_) {
        widest_ = cellCount;
        if (grid.ColCount() < widest_ + 1) grid.SetColCount(widest_ + 1);
    }
    grid.EnsureRows(nextRow_ + 1);
    grid.SetCells(0, nextRow_, nextRow_ == 0 ? std::string("Sr#") : std::to_string(nextRow_));
    for (int c = cellCount; c < widest_; ++c) grid.SetCells(c + 1, nextRow_, " ");
    for (int i = 0; i < cellCount; ++i) {
        const std::string& cell = pending_[static_cast<size_t>(i)];
        grid.SetCells(i + 1, nextRow_, cell);
        // The client prints a NULL as the word and nothing tells it from the text: its best reading.
        if (nextRow_ > 0 && cell == "NULL") grid.SetMark(i + 1, nextRow_, CellMark::Null);
    }
    ++nextRow_;
    pending_.clear();
}

void ClientGridReader::Finish(StringGrid& grid) {
    for (size_t k = 1; k < starts_.size(); ++k) {
        int titleRow = starts_[k] - 1;
        if (titleRow >= 0) grid.SetCells(0, titleRow, "b@" + std::to_string(k + 1));
    }
    grid.SetRowCount(std::max(nextRow_, 2));
}

void ClientOutputSlices::Reset(const std::string& path) {
    tail_.Reset(path);
    lines_.clear();
    at_ = 0;
    endSeen_ = false;
}

ClientOutputSlices::Slice ClientOutputSlices::Next(bool ended, bool readable, size_t max) {
    if (at_ >= lines_.size() && !endSeen_) {
        lines_.clear();
        at_ = 0;
        if (readable) tail_.Poll(lines_, ended);
        endSeen_ = ended;
    }
    Slice slice{lines_.data() + at_, std::min(max, lines_.size() - at_)};
    at_ += slice.count;
    return slice;
}

NativeClientRun::NativeClientRun(Request request, std::unique_ptr<NativeClientRun> previous)
    : state_(std::make_shared<State>()) {
    // The worker owns its copies: the window may be gone before it ends.
    worker_ = std::thread(Work, state_, std::move(request), std::move(previous), WorkerCount());
}

bool NativeClientRun::WaitForAllWorkers(std::chrono::milliseconds timeout) {
    return WaitForWorkerThreads(timeout);
}

NativeClientRun::~NativeClientRun() {
    state_->cancel = true;
    if (!worker_.joinable()) return;
    if (state_->done)
        worker_.join();
    else
        worker_.detach();
}

void NativeClientRun::Cancel() { state_->cancel = true; }

bool NativeClientRun::Started() const { return state_->started; }

bool NativeClientRun::Done() const { return state_->done; }

const ClientRunResult& NativeClientRun::Result() const { return state_->result; }

void NativeClientRun::Join() {
    if (worker_.joinable()) worker_.join();
}

void NativeClientRun::Work(const std::shared_ptr<State>& state, const Request& request,
                           std::unique_ptr<NativeClientRun> previous, const WorkerCount&) {
    ClientRunResult& result = state->result;
    try {
        // Until the previous client has gone it may still write the output file.
        if (previous) {
            previous->Join();
            previous.reset();
        }
        result.commandLine = CommandLineText(request.invocation);
        if (state->cancel) {
            result.cancelled = true;
            result.status = Status::Error("Unable to Execute: " + result.commandLine +
                                          ", Error: cancelled, the client was stopped");
        } else if (Status removed = DeleteFileIfExists(InDir(request.workDir, request.outputFile));
                   !removed) {
            result.status =
                Status::Error("Unable to Execute: " + result.commandLine + ", Error: " + removed.message());
        } else {
            ClientRunOptions options;
            options.workDir = request.workDir;
            options.cancel = &state->cancel;
            // The user's statements never run in the login's default database.
            ClientRunResult switched =
                RunDatabaseSwitch(request.invocation, options, request.scriptFile, request.outputFile,
                                  request.switchLines, request.switchFilter);
            if (ClientRunFailed(switched)) {
                result = std::move(switched);
                state->started = true;
            } else if (Status saved = WriteTextLines(InDir(request.workDir, request.scriptFile),
                                                     request.script, kSecretFileMode);
                       !saved) {
                result.status = Status::Error(saved.message());
            } else {
                state->started = true;
                result = RunClientCommand(request.invocation, options, request.outputFile);
            }
        }
    } catch (const std::exception& e) {
        // Nothing thrown may end the program from a worker: the run fails with the text.
        result = ClientRunResult();
        result.status = Status::Error(std::string("Unable to Execute: ") + e.what());
    }
    state->done = true;
}
