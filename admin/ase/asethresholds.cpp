#include "admin/ase/asethresholds.h"

#include "admin/ase/asedevices.h"
#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"

long long AsePagesOf(long long megabytes, long long pageBytes) {
    if (pageBytes <= 0) pageBytes = 2048;
    return megabytes * (1048576 / pageBytes);
}

AdminAction AseThresholdAction(const AseThresholdInput& in) {
    if (Trim(in.newLevel).empty()) return AdminAction::Stop("Missing new Size");
    if (Trim(in.procedure).empty()) return AdminAction::Stop("Missing Proc Name");
    const std::string segment = Trim(in.segment);
    if (segment.empty()) return AdminAction::Stop("Missing Segment");
    AdminAction a;
    a.useMaster = false;
    if (in.action.empty()) return a;
    // Levels go to the server as 32-bit page counts, and a level of no pages is none.
    const long long perMegabyte = AsePagesOf(1, in.pageBytes);
    auto pages = [&](const char* field, const std::string& text, std::string& out) {
        std::string problem;
        const auto mb = NumberInRange(field, text, 1, 2147483647LL / perMegabyte, problem);
        if (!mb) {
            a = AdminAction::Stop(problem);
            return false;
        }
        out = IntToStr(AsePagesOf(*mb, in.pageBytes));
        return true;
    };
    auto chosen = [&](std::string& out) {
        if (!in.levelPages) return pages("Size_MB", in.level, out);
        out = IntToStr(*in.levelPages);
        return true;
    };
    const std::string head = AseProcArg(Trim(in.database)) + "," + QuotedStr(segment) + ",";
    std::string level, newLevel;
    if (in.action == "Add") {
        if (!pages("New Size_MB", in.newLevel, newLevel)) return a;
        a.caption = "Threshold Add...";
        a.statements = {"exec sp_addthreshold " + head + newLevel + "," + AseProcArg(Trim(in.procedure))};
    } else if (in.action == "Modify") {
        if (!chosen(level) || !pages("New Size_MB", in.newLevel, newLevel)) return a;
        a.caption = "Threshold Modify...";
        a.statements = {"exec sp_modifythreshold " + head + level + ",NULL," + newLevel};
    } else if (in.action == "Drop") {
        if (!chosen(level)) return a;
        a.caption = "Threshold Drop...";
        a.statements = {"exec sp_dropthreshold " + head + level};
    }
    return a;
}

std::vector<std::string> AsePageSizeSql() { return {"select @@maxpagesize"}; }

std::vector<std::string> AseThresholdProceduresSql() {
    return {"select name from sybsystemprocs..sysobjects where type ='P' order by 1"};
}

std::vector<std::string> AseThresholdSegmentsSql() {
    return {"select s.name", "from syssegments s order by 1   "};
}

std::vector<std::string> AseThresholdLevelsSql(int version, const std::string& procedure,
                                               const std::string& segment) {
    return {"select 'free_mb'=t.free_space/" + AsePagesPerMegabyteSql(version) + ",t.free_space",
            "from syssegments s, systhresholds t              ",
            "where s.segment = t.segment  and t.status != 1   ",
            "and t.proc_name = " + QuotedStr(procedure), "and s.name = " + QuotedStr(segment)};
}

std::vector<std::string> AseProcedureHiddenSql(const std::string& procedure) {
    return {"select sc.status ",
            "from sybsystemprocs..sysobjects so,sybsystemprocs..syscomments sc",
            "where so.type = 'P' and sc.id = so.id",
            "and   so.name = " + QuotedStr(procedure),
            "and   user_name(so.uid) ='dbo'",
            "ORDER BY 1"};
}

std::vector<std::string> AseProcedureTextSql(const std::string& procedure) {
    return {"select 'sctext'=convert(varchar(255),sc.text),sc.colid into #temp1",
            "from sybsystemprocs..sysobjects so,sybsystemprocs..syscomments sc",
            "where so.type = 'P' and sc.id = so.id",
            "and   so.name = " + QuotedStr(procedure),
            "and user_name(so.uid) ='dbo'",
            "ORDER BY sc.colid",
            "select sctext from #temp1"};
}

std::vector<std::string> RebuildProcedureText(const std::vector<std::string>& outputLines) {
    std::vector<std::string> out;
    std::string pending, prefix;
    for (const std::string& line : outputLines) {
        std::string rest = !line.empty() && line[0] == '^' ? line.substr(1) : line;
        std::string piece = TrimRight(rest.substr(0, rest.find('^')));
        const size_t caret = line.find('^');
        if (caret != std::string::npos && !piece.empty()) {
            if (caret != 0 && prefix.empty() && line.back() != '^') prefix = line.substr(0, caret);
            if (pending.empty()) {
                pending = piece;
            } else {
                out.push_back(prefix + pending + piece);
                pending.clear();
                prefix.clear();
            }
        } else if (!pending.empty()) {
            out.push_back(pending);
            if (!piece.empty()) out.push_back(piece);
            pending.clear();
            prefix.clear();
        } else if (!piece.empty()) {
            out.push_back(piece);
            prefix.clear();
        }
    }
    if (!pending.empty()) out.push_back(pending);
    return out;
}

ThresholdActions ThresholdActionsFor(const std::string& chosenLevel, const std::string& newLevel) {
    const std::string chosen = Trim(chosenLevel);
    if (chosen.empty() || chosen == "0") {
        if (chosenLevel == newLevel) return {false, true, true};
        return {true, false, false};
    }
    return {false, true, true};
}
