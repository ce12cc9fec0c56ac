#include "sqlwindow/clientreader.h"

#include <exception>
#include <fstream>
#include <mutex>
#include <optional>
#include <utility>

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

}  // namespace

namespace {

// A cell as the grid shows it: trailing blanks gone, a time of day trimmed on both sides.
std::string ShownCell(const std::string& cell) {
    const std::string kept = TrimRight(cell);
    return IsTimeOfDay(kept) ? TrimLeft(kept) : kept;
}

}  // namespace

void SplitOutputLine(const std::string& line, const std::string& separator,
                     std::vector<std::string>& cells) {
    // Every cell as printed: a tab is part of its value.
    std::string rest = line;
    if (!separator.empty()) {
        for (size_t at = rest.find(separator); at != std::string::npos; at = rest.find(separator)) {
            std::string cell = TrimRight(rest.substr(0, at));
            if (IsTimeOfDay(cell)) cell = TrimLeft(cell);
            cells.push_back(cell);
            rest.erase(0, at + separator.size());
        }
    }
    cells.push_back(IsTimeOfDay(rest) ? Trim(rest) : TrimRight(rest));
}

ClientGridReader::ClientGridReader(ClientKind kind, std::string separator)
    : kind_(kind),
      sep_(separator.empty() ? std::string("^") : std::move(separator)),
      reader_(ResultSetReader::ShapeOf(kind, sep_)),
      errorWords_(ClientErrorWords(kind)) {}

void ClientGridReader::SetStartMark(std::string mark) { framing_ = StartMarkGate(std::move(mark)); }

void ClientGridReader::SetBatchMarks(int firstLine, std::vector<BatchMark> marks) {
    marks_ = std::move(marks);
    nextMark_ = 0;
    batchRows_ = {{nextRow_, firstLine}};
}

bool ClientGridReader::Consume(const std::vector<std::string>& lines, StringGrid& grid,
                               const std::function<bool()>& cancelled) {
    return Consume(lines.data(), lines.size(), grid, cancelled);
}

bool ClientGridReader::Consume(const std::string* lines, size_t count, StringGrid& grid,
                               const std::function<bool()>& cancelled) {
    grid.BeginUpdate();
    for (size_t at = 0; at < count; ++at) {
        if (cancelled && cancelled()) {
            grid.EndUpdate();
            return false;
        }
        ++linesDone_;
        if (kind_ != ClientKind::Oracle) {
            Take(lines[at], grid);
            continue;
        }
        // sqlplus wraps a row wider than its line size: the row is read once it is whole.
        joiner_.Add(lines[at], joined_);
        for (const std::string& line : joined_) Take(line, grid);
        joined_.clear();
    }
    grid.EndUpdate();
    return true;
}

void ClientGridReader::Take(const std::string& raw, StringGrid& grid) {
    const bool isql = kind_ == ClientKind::Sybase || kind_ == ClientKind::RepServer;
    // What the framing prints ahead of the run's start ("Changed database context to 'pubs'.") is
    // no result; only an error there is shown, with the lines that say why.
    if (framing_.Read(raw, IsErrorLine(raw, errorWords_)) == StartMarkGate::Line::Framing) return;
    if (nextMark_ < marks_.size() && TrimRight(raw) == marks_[nextMark_].text) {
        // Between two batches: what came before the mark is the batch before's.
        if (!wrapped_.empty()) Feed(std::exchange(wrapped_, std::string()), grid);
        reader_.Finish(decided_);
        Apply(grid);
        batchRows_.push_back({nextRow_, marks_[nextMark_].firstLine});
        ++nextMark_;
        return;
    }
    if (isql) {
        // isql goes on with a row wider than its width on the next lines: the first piece starts
        // with the frame, the last ends with it.
        if (!wrapped_.empty()) {
            if (!Trim(raw).empty() && !IsRowCountLine(raw)) {
                wrapped_ += sep_ + raw;
                if (!EndsWith(raw, sep_)) return;
                Feed(std::exchange(wrapped_, std::string()), grid);
                return;
            }
            Feed(std::exchange(wrapped_, std::string()), grid);
        } else if (StartsWith(raw, sep_) && !EndsWith(raw, sep_)) {
            wrapped_ = raw;
            return;
        }
    }
    Feed(raw, grid);
}

void ClientGridReader::Feed(const std::string& line, StringGrid& grid) {
    const bool framed = StartsWith(line, sep_);
    std::string text = line;
    if ((kind_ == ClientKind::Sybase || kind_ == ClientKind::RepServer) && framed) {
        text = EndsWith(line, sep_) && line.size() >= 2 * sep_.size()
                   ? line.substr(sep_.size(), line.size() - 2 * sep_.size())
                   : line.substr(sep_.size());
    }
    reader_.Read(text, framed, decided_);
    Apply(grid);
}

namespace {

void MarkMessageRow(StringGrid& grid, int row, CellMark mark) {
    grid.SetMark(0, row, mark);
    grid.SetMark(1, row, mark);
}

}  // namespace

void ClientGridReader::Apply(StringGrid& grid) {
    using Kind = ResultSetReader::Kind;
    for (ResultSetReader::Line& line : decided_) {
        const int messageRow = std::exchange(lastMessageRow_, -1);
        const bool headingWritten = std::exchange(lastWrote_, false);
        switch (line.kind) {
            case Kind::Underline: {
                // The heading is the row written before it: a title row, not the run's message. A
                // set without titles (blank ones, or none printed) gets an empty title row.
                if (!headingWritten) {
                    pending_.assign(1, "");
                    WriteRow(grid, false);
                }
                const int titleRow = nextRow_ - 1;
                if (messageRow > 0) MarkMessageRow(grid, messageRow, CellMark::None);
                if (starts_.empty() && titleRow > 0) TitlesFirst(grid, titleRow);
                starts_.push_back(nextRow_);
                underline_ = line.text;
                break;
            }
            case Kind::Count:
                countText_ =
                    "Rows Affected: " + RowCountOf(line.text) + (kind_ == ClientKind::Oracle ? "" : " ");
                if (kind_ == ClientKind::Oracle && !starts_.empty() &&
                    SqlPlusOneValueOverLines(underline_, sep_, line.text,
                                             static_cast<size_t>(nextRow_ - starts_.back())))
                    OneValue(grid, starts_.back());
                underline_.clear();
                break;
            case Kind::Blank:
                break;
            case Kind::Row: {
                // By the set's underline: a value holding the separator stays in its column.
                const std::optional<std::vector<std::string>> cells =
                    underline_.empty() ? std::nullopt : CellsByUnderline(line.text, underline_, sep_);
                if (underline_.empty()) {
                    SplitOutputLine(line.text, sep_, pending_);
                } else if (cells) {
                    for (const std::string& cell : *cells) pending_.push_back(ShownCell(cell));
                } else {
                    // Its cells cannot be told apart: said, never shown under other titles.
                    failed_ = true;
                    pending_.assign(1, "***** Error *** a row could not be read into its columns: " +
                                           TrimRight(line.text));
                    WriteMessageRow(grid);
                    break;
                }
                WriteRow(grid, true);
                lastWrote_ = true;
                break;
            }
            case Kind::Message: {
                std::string text = TrimRight(line.text);
                if (Trim(text).empty()) break;
                if (line.error) {
                    failed_ = true;
                    text = "***** Error *** " + text;
                }
                SplitOutputLine(text, sep_, pending_);
                WriteMessageRow(grid);
                break;
            }
        }
    }
    decided_.clear();
}

void ClientGridReader::WriteMessageRow(StringGrid& grid) {
    WriteRow(grid, false);
    lastWrote_ = true;
    // The client's message is no row of the result: what copies the rows leaves it out by the mark,
    // never by its words.
    if (nextRow_ > 1) {
        lastMessageRow_ = nextRow_ - 1;
        MarkMessageRow(grid, lastMessageRow_, CellMark::Message);
    }
}

void ClientGridReader::OneValue(StringGrid& grid, int first) {
    for (int r = first; r < nextRow_; ++r)
        if (IsMessageRow(grid, r)) return;
    std::string value = grid.Cells(1, first);
    for (int r = first + 1; r < nextRow_; ++r) {
        value += "\n" + grid.Cells(1, r);
        grid.SetMark(1, r, CellMark::None);
    }
    grid.SetCells(1, first, value);
    grid.SetMark(1, first, CellMark::None);
    nextRow_ = first + 1;
}

void ClientGridReader::TitlesFirst(StringGrid& grid, int titleRow) {
    // The first result's titles take row 0 wherever messages (a PRINT, a PROMPT, an error) came
    // ahead of them; those stay marked rows, below it.
    std::vector<int> from{titleRow};
    for (int r = 0; r < titleRow; ++r) from.push_back(r);
    grid.ArrangeRows(0, from);
    grid.SetCells(0, 0, "Sr#");
    for (int r = 1; r <= titleRow; ++r) grid.SetCells(0, r, std::to_string(r));
    MarkMessageRow(grid, 1, CellMark::Message);
    for (GridRunSummary::BatchRow& b : batchRows_)
        if (b.row > 0 && b.row <= titleRow) ++b.row;
}

void ClientGridReader::WriteRow(StringGrid& grid, bool row) {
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
        if (row && nextRow_ > 0 && cell == "NULL") grid.SetMark(i + 1, nextRow_, CellMark::Null);
    }
    ++nextRow_;
    pending_.clear();
}

void ClientGridReader::Finish(StringGrid& grid) {
    joiner_.Finish(joined_);
    for (const std::string& line : joined_) Take(line, grid);
    joined_.clear();
    if (!wrapped_.empty()) Feed(std::exchange(wrapped_, std::string()), grid);
    reader_.Finish(decided_);
    Apply(grid);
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
            options.server = request.server;
            options.serverKind = request.serverKind;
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
