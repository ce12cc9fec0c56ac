#include "explorer/repactions.h"

#include <algorithm>
#include <map>

#include "schema/rsdefinition.h"

namespace {

using Row = std::vector<std::string>;

std::string C(const Row& row, size_t k) { return k < row.size() ? row[k] : std::string(); }

// Collects the lines of one action and the first refused name.
struct Builder {
    RsActionPlan plan;
    RsCommandRun* run = nullptr;

    // Cell k of the row as a name; a refused name is remembered and gives an empty text.
    std::string N(const Row& row, size_t k) {
        const std::string v = C(row, k);
        if (!IsRsName(v) && plan.error.empty())
            plan.error = "\"" + v + "\" is not a plain name; the action was not run";
        return v;
    }
    // Cell k as a name of a Replication Server command: a plain name, delimited where it is a word
    // of the commands or of the data server.
    std::string R(const Row& row, size_t k) { return RsName(N(row, k)); }
    // A function string is named [repdef.]function[;name]: each part a plain name.
    std::string FunctionStringName(const Row& row, size_t k) {
        const std::string v = C(row, k);
        bool ok = !v.empty();
        size_t start = 0;
        while (ok && start <= v.size()) {
            size_t end = v.find_first_of(".;", start);
            if (end == std::string::npos) end = v.size();
            ok = IsRsName(v.substr(start, end - start));
            start = end + 1;
        }
        if (!ok && plan.error.empty())
            plan.error = "\"" + v + "\" is not a plain name; the action was not run";
        return RsFunctionStringName(v);
    }
    std::string Number(const Row& row, size_t k) {
        const std::string v = C(row, k);
        if (!IsDigits(v) && plan.error.empty()) plan.error = "\"" + v + "\" is not a queue number";
        return v;
    }
    RsCommandRun& Run(RsTarget target, const std::string& server = "", const std::string& db = "") {
        for (RsCommandRun& r : plan.runs)
            if (r.target == target && r.dataServer == server && r.database == db) return r;
        plan.runs.push_back({target, server, db, {}});
        return plan.runs.back();
    }
    void Add(std::initializer_list<std::string> lines, RsTarget target = RsTarget::RepServer) {
        RsCommandRun& r = Run(target);
        r.lines.insert(r.lines.end(), lines);
    }
};

void Drop(Builder& b, const std::string& f, const Row& r) {
    if (f == "Articles") {
        b.Add({"drop article " + b.R(r, 1), "for " + b.R(r, 2),
               "with primary at " + b.R(r, 3) + "." + b.R(r, 4)});
    } else if (f == "Classes") {
        if (C(r, 2) == "Error") b.Add({"drop error class " + b.R(r, 1)});
        if (C(r, 2) == "Function String") b.Add({"drop function string class " + b.R(r, 1)});
    } else if (f == "Connections") {
        b.Add({"drop connection to " + b.R(r, 1) + "." + b.R(r, 2)});
    } else if (f == "Database Replication Definitions") {
        b.Add({"drop database replication definition " + b.R(r, 1),
               "with primary at " + b.R(r, 2) + "." + b.R(r, 3)});
    } else if (f == "Function Replication Definitions") {
        b.Add({"drop function replication definition " + b.R(r, 1)});
    } else if (f == "Function Strings") {
        b.Add({"drop function string " + b.FunctionStringName(r, 1), "for " + b.R(r, 2)});
    } else if (f == "Logical Connections") {
        b.Add({"drop logical connection to " + b.R(r, 1) + "." + b.R(r, 2)});
    } else if (f == "Maintenance Users") {
        const std::string line = "sp_droplogin " + b.N(r, 1);
        b.Run(RsTarget::DataServer, b.N(r, 4), b.N(r, 5)).lines.push_back(line);
    } else if (f == "Publications") {
        b.Add({"drop publication " + b.R(r, 1), "with primary at " + b.R(r, 2) + "." + b.R(r, 3)});
    } else if (f == "Replication Definitions") {
        b.Add({"drop replication definition " + b.R(r, 1)});
    } else if (f == "Routes") {
        b.Add({"drop route to " + b.R(r, 1)});
    } else if (f == "Stable Devices") {
        b.Add({"drop partition " + b.R(r, 2)});
    } else if (f == "Users") {
        b.Add({"drop user " + b.R(r, 1)});
    }
}

void DropSubscription(Builder& b, const std::string& f, const Row& r, const std::string& purge) {
    if (f == "Subscriptions") {
        b.Add({"drop subscription " + b.R(r, 1) + " for " + b.R(r, 3),
               "with replicate at " + b.R(r, 5) + "." + b.R(r, 6), purge});
    } else if (f == "Database Subscriptions") {
        b.Add({"drop subscription " + b.R(r, 1), "for database replication definition " + b.R(r, 6),
               "with primary at " + b.R(r, 7) + "." + b.R(r, 8),
               "with replicate at " + b.R(r, 2) + "." + b.R(r, 3), purge});
    }
}

}  // namespace

RsAction RsActionOf(int item, const std::string& caption) {
    static const std::map<std::pair<int, std::string>, RsAction> actions = {
        {{1, "Drop"}, RsAction::Drop},
        {{1, "Drop without purge"}, RsAction::DropWithoutPurge},
        {{1, "Modify"}, RsAction::Modify},
        {{1, "Detail"}, RsAction::Detail},
        {{1, "ShowAll"}, RsAction::ShowAll},
        {{1, "View Dump_Queue"}, RsAction::ViewDump},
        {{2, "Drop with purge"}, RsAction::DropWithPurge},
        {{2, "Delete"}, RsAction::Delete},
        {{2, "purge_first_open"}, RsAction::PurgeFirstOpen},
        {{2, "Suspend"}, RsAction::Suspend},
        {{2, "Resume"}, RsAction::Resume},
        {{2, "ShowDetail"}, RsAction::ShowDetail},
        {{2, "ShowAll"}, RsAction::ShowAll},
        {{2, "Next Segment"}, RsAction::NextSegment},
        {{3, "purge Queue"}, RsAction::PurgeQueue},
    };
    auto it = actions.find({item, caption});
    return it == actions.end() ? RsAction::None : it->second;
}

RsActionPlan PlanRsAction(const std::string& f, RsAction action, const std::vector<Row>& rows) {
    Builder b;
    for (const Row& r : rows) {
        switch (action) {
            case RsAction::Drop:
                Drop(b, f, r);
                break;
            case RsAction::DropWithoutPurge:
                DropSubscription(b, f, r, "without purge");
                break;
            case RsAction::DropWithPurge:
                DropSubscription(b, f, r, "with purge");
                break;
            case RsAction::PurgeFirstOpen: {
                if (f != "Queues") break;
                // Only an inbound queue has a first open transaction to purge: the command names the
                // inbound queue of the number, so an outbound row would purge its inbound namesake.
                const std::string queue = b.Number(r, 1);
                if (C(r, 2) != "inbound") {
                    b.plan.notes.push_back("Queue " + queue + " (" + C(r, 2) +
                                           ") skipped: purge_first_open acts on inbound queues only");
                    break;
                }
                const std::string line = "sysadmin purge_first_open," + queue + ",1";
                bool again = false;
                for (const RsCommandRun& run : b.plan.runs)
                    again = again || std::find(run.lines.begin(), run.lines.end(), line) != run.lines.end();
                if (!again) b.Add({line});
                break;
            }
            case RsAction::Delete:
                if (f == "Exception Log") {
                    const std::string x = C(r, 1);
                    if (!IsDigits(x.size() > 1 && x[0] == '-' ? x.substr(1) : x) && b.plan.error.empty())
                        b.plan.error = "\"" + x + "\" is not a transaction number";
                    b.Add({"rs_delexception " + x}, RsTarget::Rssd);
                }
                break;
            case RsAction::Suspend:
            case RsAction::Resume: {
                const std::string verb = action == RsAction::Suspend ? "suspend" : "resume";
                if (f == "Routes") b.Add({verb + " route to " + b.R(r, 1)});
                if (f == "Connections") b.Add({verb + " connection to " + b.R(r, 1) + "." + b.R(r, 2)});
                break;
            }
            case RsAction::PurgeQueue:
                if (f != "Queues") break;
                if (b.plan.runs.empty()) b.Add({"sysadmin hibernate_on"});
                b.Add(
                    {"sysadmin sqm_purge_queue," + b.Number(r, 1) + (C(r, 2) == "inbound" ? ",1" : ",0")});
                break;
            default:
                break;
        }
        // The second item's commands each end their own batch.
        const bool ownBatch = action == RsAction::DropWithPurge || action == RsAction::PurgeFirstOpen ||
                              action == RsAction::Delete || action == RsAction::Suspend ||
                              action == RsAction::Resume;
        if (ownBatch)
            for (RsCommandRun& run : b.plan.runs)
                if (!run.lines.empty() && run.lines.back() != "go") run.lines.push_back("go");
    }
    if (!b.plan.error.empty()) return RsActionPlan{{}, b.plan.error};
    for (RsCommandRun& r : b.plan.runs)
        if (r.lines.empty() || r.lines.back() != "go") r.lines.push_back("go");
    if (action == RsAction::PurgeQueue && !b.plan.runs.empty())
        b.plan.runs.push_back({RsTarget::RepServer, "", "", {"sysadmin hibernate_off", "go"}});
    return b.plan;
}

std::vector<std::string> RsConfigRequest(const std::vector<std::string>& row, const std::string& rssdServer,
                                         const std::string& rssdLogin, const std::string& rssdPassword,
                                         const std::string& rssdDatabase) {
    return {C(row, 1),  C(row, 2), C(row, 3), "unknown",    C(row, 4),   "REP",
            rssdServer, "Config",  rssdLogin, rssdPassword, rssdDatabase};
}
