#include "repository/engine.h"

#include <exception>

#include "platform/files/files.h"
#include "repository/enginetext.h"

namespace kvo {

void Engine::reset_lists() {
    colname_.clear();
    coltype_.clear();
    colLen_.clear();
    nulltype_.clear();
    systable_.clear();
    tableId_ = 0;
    collected_.clear();
}

void Engine::parse_sql(const std::string& text) {
    mdata_.clear();
    batches_ = 0;
    countmode_ = false;
    rowsAffected_ = 0;
    trace_.clear();
    batchlist_.clear();
    reset_lists();

    // The first free table slot, in the catalogue after the index; the data rows are no slots,
    // whatever their values hold. A file cut short by another program is said by the statement that
    // reads past its end.
    nextTableId_ = 0;
    try {
        for (int r = IndexEnd(); r < file_.RecordCount(); ++r) {
            const std::string_view t = file_.Text(r);
            if (t == "datarows") break;
            const size_t p = t.find("sysobjid");
            if (p == std::string_view::npos) continue;
            const std::string digits(t.substr(p + 8));
            nextTableId_ = IsInt32(digits) ? std::stoi(digits) : 0;
            break;
        }
    } catch (const EngineError& e) {
        Log("-- the table slots were not read: " + std::string(e.what()));
    }

    static const char* const kKeywords[] = {"drop ", "create ", "insert ", "select ", "update ", "delete "};
    static const Kind kKeywordKinds[] = {kDrop, kCreate, kInsert, kSelect, kUpdate, kDelete};

    // A double quote left open at a line's end: the value goes on in the next line, and keeps the
    // line break, which the value checks then refuse, rather than a blank in its place.
    bool quoteOpen = false;
    for (const std::string& line : SplitTextLines(text)) {
        if (line.empty()) continue;
        if (SameText(Trim(line), "go")) {
            quoteOpen = false;
            RunBatch();
            continue;
        }
        if (quoteOpen) {
            if (!collected_.empty()) collected_.back() = '\n';
            collected_ += line + " ";
            quoteOpen = CountChar(line, '"') % 2 == 0;
            continue;
        }
        const size_t blank = line.find_first_of(" \t");
        const std::string firstWord =
            blank == std::string::npos ? std::string() : LowerCase(line.substr(0, blank)) + " ";
        if (Trim(firstWord) == "repo" || Trim(line) == "repo") {
            ++counters_[kRepo];
            batchlist_.push_back(firstWord);
        }
        // One statement is collected at a time whatever its kind: a keyword line closes the one before,
        // and a continuation line belongs to the open statement only.
        bool started = false;
        for (int k = 0; k < 6; ++k) started = started || counters_[kKeywordKinds[k]] > 0;
        int keyword = -1;
        for (int k = 0; k < 6 && keyword < 0; ++k)
            if (firstWord == kKeywords[k]) keyword = k;
        if (keyword >= 0) {
            if (started) batchlist_.push_back(collected_);
            ++counters_[kKeywordKinds[keyword]];
            collected_ = line + " ";
            quoteOpen = CountChar(line, '"') % 2 == 1;
        } else if (started) {
            collected_ += line + " ";
            quoteOpen = CountChar(line, '"') % 2 == 1;
        }
    }
    // What the answer reports must be on the disk before the caller reads it: once, for the run.
    if (Status s = file_.Sync(); !s.ok())
        mdata_.insert(mdata_.begin(),
                      "-> error: the repository could not be written to disk: " + s.message());
}

std::string Engine::MixedKinds() const {
    static const char* const kNames[kKinds] = {"create", "insert", "delete", "select",
                                               "update", "drop",   "repo"};
    std::string kinds;
    int count = 0;
    for (int k = 0; k < kKinds; ++k) {
        if (counters_[k] == 0) continue;
        kinds += (count++ ? ", " : "") + std::string(kNames[k]);
    }
    return count > 1 ? kinds : std::string();
}

void Engine::RunBatch() {
    ++batches_;
    rowsAffected_ = 0;
    batchlist_.push_back(collected_);
    Kind kind = kKinds;
    for (int k = 0; k < kKinds; ++k) {
        if (counters_[k] > 0) {
            kind = static_cast<Kind>(k);
            break;
        }
    }
    // Each kind's worker reads and answers its own way (a select empties the answer, an insert
    // adds to it), so a batch of several kinds is refused before any of it runs.
    if (const std::string mixed = MixedKinds(); !mixed.empty()) {
        Say("-> syntax error, one batch holds statements of several kinds (" + mixed +
            "): nothing run, end each kind with go");
    } else if (const std::string damage = kind == kKinds ? std::string() : FileDamage(); !damage.empty()) {
        // Every statement reads its table through the catalogue and may write the file the header
        // names: one that does not read whole answers nothing, or rows would read as empty lines and
        // a delete would lose its condition's columns.
        Say("-> error: damaged " + damage);
    } else if (kind != kKinds) {
        for (const std::string& entry : batchlist_) {
            statement_ = entry;
            RunStatement(kind);
        }
        // Said where the agent's history goes in and where the job window opens the repository.
        if ((kind == kInsert && !batchRows_.empty()) || kind == kRepo) {
            try {
                WarnOfIndexRoom(kind == kRepo);
            } catch (const std::exception& e) {
                Log("-- the index room was not read: " + std::string(e.what()));
            }
        }
    }
    // A batch whose writes did not all reach the file reports none of them: the record copy is read
    // again from the file, and with it the catalogue and the index.
    if (Status s = file_.Flush(); !s.ok()) {
        mdata_.insert(mdata_.begin(), "-> error: the repository could not be written to disk: " + s.message());
        rowsAffected_ = 0;
        ForgetCatalogue();
        ForgetIndex();
    }
    batchRows_.clear();
    mdata_.push_back(countmode_ ? std::to_string(rowsAffected_)
                                : "Rows Affected: " + std::to_string(rowsAffected_));
    for (int& c : counters_) c = 0;
    countmode_ = false;
    batchlist_.clear();
    reset_lists();
}

std::string Engine::FileDamage() {
    try {
        return RepositoryDamage(file_, Catalogue());
    } catch (const FileCutShort& e) {
        return std::string("repository: ") + e.what();
    }
}

void Engine::RunStatement(Kind kind) {
    // A malformed record or number ends this statement only; the run still ends with its done file.
    try {
        switch (kind) {
            case kCreate:
                gen_create();
                break;
            case kInsert:
                gen_insert();
                break;
            case kDelete:
                gen_delete();
                break;
            case kSelect:
                gen_select();
                break;
            case kUpdate:
                gen_update();
                break;
            case kDrop:
                gen_drop();
                break;
            case kRepo:
                get_repo();
                break;
            case kKinds:
                break;
        }
    } catch (const FileCutShort& e) {
        Say("-> error: " + std::string(e.what()));
    } catch (const std::exception& e) {
        Say("-> error in statement: " + std::string(e.what()));
    }
}

}  // namespace kvo
