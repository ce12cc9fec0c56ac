// The load epilogue of the backup window: the copies of a load target's users, aliases and grants made
// before the load, the database brought online and the copies put back after it.
#include "backup/backupload.h"
#include "backup/backupload_parts.h"
#include "common/session/servertype.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"

using namespace backupui;

bool TFBackupLoad::CopyRetained(RunGuard& guard, const std::vector<RetainedTable>& tables) {
    const std::string db = runDatabase_;
    QPointer<TFBackupLoad> self(this);
    retained_.clear();
    for (const RetainedTable& t : tables) {
        Log(DateTimeToStr(Now()) + ": Copying " + db + ".." + t.source);
        // The new copy first; the older one goes only once the new one is there.
        std::optional<ClientRunResult> r =
            RunStep(CopyTableScript(db, t, serverKind_, VersionNumber(Session().Version)), guard);
        if (!self) return false;
        bool copied = r && StepOk(r, "The copy of " + t.source);
        if (copied) {
            r = RunStep(ReplaceCopyScript(db, t), guard);
            if (!self) return false;
            copied = r && StepOk(r, "The copy of " + t.source);
        }
        if (!r) {
            SetStatus(0, "Process Stopped");
            return false;
        }
        if (!copied) {
            retained_.clear();
            if (AppDialogs().MessageBox("The users and grants of " + db +
                                            " could not be copied (an older copy in tempdb stays as it "
                                            "was). Load without keeping them?",
                                        "Confirm", dlg::kYesNo, MsgDlgType::Warning) != DialogButton::Yes) {
                if (self) SetStatus(0, "Process Stopped");
                return false;
            }
            return static_cast<bool>(self);
        }
        retained_.push_back(t);
    }
    return true;
}

bool TFBackupLoad::FinishLoad(RunGuard& guard) {
    if (runOperation_ != "LD" || (serverKind_ != "SYB" && serverKind_ != "SQL")) return true;
    const ClientKind kind = serverKind_ == "SQL" ? ClientKind::SqlServer : ClientKind::Sybase;
    QPointer<TFBackupLoad> self(this);
    std::string failedAt;
    if (onlineAfterLoad_) {
        SetStatus(2, "Bringing Database Online");
        AddGridRow("----- Bringing Database Online");
        const std::optional<ClientRunResult> r =
            RunStep(OnlineDatabaseScript(runDatabase_, VersionNumber(Session().Version)), guard);
        if (!self) return false;
        if (!r || !StepOk(r, "online database")) {
            failedAt = "online database";
        } else {
            for (const std::string& l : r->lines) AddGridRow(l);
            SetStatus(2, "Database is Online");
        }
    }
    if (failedAt.empty() && !retained_.empty()) failedAt = RestoreRetained(guard, kind, retained_);
    if (!self) return false;
    SetStatus(2, "");
    if (failedAt.empty()) return true;
    EndRun("Epilogue failed at " + failedAt, true);
    return false;
}

std::string TFBackupLoad::RestoreRetained(RunGuard& guard, ClientKind kind,
                                          const std::vector<RetainedTable>& tables) {
    const std::string db = runDatabase_;
    QPointer<TFBackupLoad> self(this);
    std::string failedAt;
    const auto run = [&](const std::vector<std::string>& sql, const std::string& what,
                         const std::string& status) -> std::optional<ClientRunResult> {
        SetStatus(2, status);
        AddGridRow("----- " + status);
        std::optional<ClientRunResult> r = RunStep(sql, guard);
        if (!self) return std::nullopt;
        if (!r || !StepOk(r, what)) {
            if (failedAt.empty()) failedAt = what;
            return std::nullopt;
        }
        for (const std::string& l : r->lines) {
            AddGridRow(l);
            Log(l);
        }
        return r;
    };
    std::string oldValue;
    if (const auto r = run(AllowUpdatesQuery(kind), "allow updates", "Reading allow updates")) {
        const auto rows = Rows(*r);
        if (!rows.empty() && !rows[0].empty() && SizeEstimateOf(rows[0][0], false))
            oldValue = rows[0][0];
        else
            failedAt = "allow updates";
    }
    if (!self) return failedAt;
    if (!failedAt.empty() || !run(AllowUpdatesScript("1", kind), "allow updates", "Allowing updates"))
        return self ? failedAt : "";
    for (const RetainedTable& t : tables) {
        const auto exists =
            run(CopyExistsQuery(db, t), "copy of " + t.source, "Checking " + RetainedCopyName(db, t));
        if (!self) return failedAt;
        if (!exists) break;
        const auto rows = Rows(*exists);
        if (rows.empty() || rows[0].empty() || Trim(rows[0][0]) != "1") {
            failedAt = "copy of " + t.source + " (tempdb.." + RetainedCopyName(db, t) + " is missing)";
            break;
        }
        if (!run(RestoreTableScript(db, t, serverKind_, VersionNumber(Session().Version)),
                 "restore of " + t.source, t.restoring))
            break;
        if (!t.restored.empty()) SetStatus(2, t.restored);
    }
    if (!self) return failedAt;
    // Back as it was, failures included.
    const std::string restoreFailed = failedAt;
    failedAt.clear();
    run(AllowUpdatesScript(oldValue, kind), "allow updates", "Setting allow updates back");
    if (!self) return restoreFailed;
    if (!restoreFailed.empty()) return restoreFailed;
    if (!failedAt.empty()) return failedAt;
    // The copies go only once they are back, so a failed step can be put right from them.
    for (const RetainedTable& t : tables) {
        if (!run(DropCopyScript(db, t), "drop of " + RetainedCopyName(db, t),
                 "Dropping " + RetainedCopyName(db, t)))
            break;
        if (!self) return failedAt;
    }
    if (failedAt.empty()) AddGridRow("----- Restored Aliases/Groups/Users/Permissions");
    return failedAt;
}
