/*
 * Turns the rows of a size grid into the lines of create, alter or drop database statements, and
 * builds the catalogue reads that fill such a grid. The action builder checks the first row, then
 * walks the rows and sends each through the type and size checks; the first bad cell discards what
 * was built and returns a stop message instead. One name quoter serves the whole action, so its
 * flag can decide at the end whether a quoting preamble goes in front. The reads join devices to
 * usages by device number above version 125 and by page range up to it.
 */
#include "admin/ase/asedatabases.h"

#include <optional>

#include "admin/ase/asedevices.h"
#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"

namespace {

// Names as the server of `version` takes them; `doubleQuoted` learns whether one needs
// "set quoted_identifier on" (before 15.0 a delimited name stands in double quotes).
struct Names {
    int version = 0;
    bool doubleQuoted = false;
    std::string operator()(const std::string& name) {
        const std::string n = Trim(name);
        const std::string q = QuoteIdentifier("SYB", n, version);
        // Set but never cleared, so one delimited name among many is enough; a name that comes
        // back unchanged from the quoting leaves the flag alone.
        if (q != n && QuotesInDoubleQuotes("SYB", version)) doubleQuoted = true;
        return q;
    }
};

// "device = size", the size a whole number of megabytes the server takes.
bool Entry(const AseSizeRow& row, Names& name, std::string& out, AdminAction& stop) {
    std::string problem;
    // Zero, negative or non-numeric sizes end here with the range check's own text as the stop
    // message, and `out` keeps its old value.
    const auto size = NumberInRange("Size", row.size, 1, 2147483647LL, problem);
    if (!size) {
        stop = AdminAction::Stop(problem);
        return false;
    }
    // Quoting the device here may also raise the quoter's flag. Device "data1" with size "100"
    // gives "data1 = 100".
    out = name(row.device) + " = " + IntToStr(*size);
    return true;
}

// The use a row's type cell names, in any case ("log" is "Log"); "" for an empty cell, and
// nullopt for any other text, which no statement may take for data.
std::optional<std::string> UseOf(const std::string& cell) {
    const std::string use = Trim(cell);
    if (use.empty()) return std::string();
    if (SameText(use, "Log")) return std::string("Log");
    if (SameText(use, "Data")) return std::string("Data");
    return std::nullopt;
}

AdminAction BadUse(const AseSizeRow& row) {
    return AdminAction::Stop("Type " + Trim(row.use) + " of device " + Trim(row.device) +
                             " must be Data or Log");
}

// Version 125 itself still takes the page range; 150 joins on the device number. `lead` is the
// text put before the condition, such as "and ".
std::string DeviceJoin(int version, const std::string& lead) {
    return lead + (version > 125 ? "u.vdevno = d.vdevno" : "u.vstart between d.low and d.high");
}

}  // namespace

AdminAction AseDatabaseAction(const AseDatabaseInput& in) {
    const std::string name = Trim(in.name);
    if (name.empty()) return AdminAction::Stop("No Database Name");
    // An empty grid is read as one blank row, so it stops at the device check below instead of
    // indexing past the end. These checks come before the action is looked at, so Drop needs a
    // filled first row as well.
    const AseSizeRow first = in.rows.empty() ? AseSizeRow{} : in.rows[0];
    if (first.device.empty()) return AdminAction::Stop("No Device Name");
    if (first.size.empty()) return AdminAction::Stop("No Size");
    if (first.use.empty()) return AdminAction::Stop("No Type");
    AdminAction a;
    // One quoter for the database and the devices: the test after the branches relies on its flag
    // having seen every name.
    Names quoted{in.version};
    const std::string db = quoted(name);
    std::vector<std::string>& s = a.statements;
    AdminAction stop;
    std::string entry;
    if (in.action == "Add") {
        a.caption = "Database Add...";
        // Whatever the row order, data rows go into "on" and log rows into "log on". The create
        // statement takes the first run of rows of each use; a row whose use comes back after the
        // other one's run keeps its place in the layout as an alter statement of its own.
        std::vector<std::string> dataEntries, logEntries, alters;
        std::string previous;
        bool runsClosed = false;
        for (const AseSizeRow& row : in.rows) {
            const std::optional<std::string> read = UseOf(row.use);
            if (!read) return BadUse(row);
            const std::string use = *read;
            // A row without a type ends the list; rows below it are neither checked nor used.
            if (use.empty()) break;
            if (!Entry(row, quoted, entry, stop)) return stop;
            const bool log = use == "Log";
            // A change of use closes the runs only when the use coming back already has entries.
            // Data d1, Log l1, Data d2: l1 finds no log entries and joins the create statement, d2
            // finds d1 there and becomes an alter. The flag is not reset, so the rows after d2
            // become alters too, in grid order.
            if (!previous.empty() && use != previous && !(log ? logEntries : dataEntries).empty())
                runsClosed = true;
            previous = use;
            if (runsClosed) {
                alters.push_back("alter database " + db + (log ? " log on " : " on ") + entry);
                continue;
            }
            std::vector<std::string>& group = log ? logEntries : dataEntries;
            // The first entry of a group carries the keyword and later ones a comma: "on d1 =
            // 100", then ",d2 = 50".
            group.push_back((group.empty() ? (log ? "log on " : "on ") : ",") + entry);
        }
        // Data entries go in before log entries, so a grid that starts with a log row still yields
        // "on" ahead of "log on".
        s.push_back("create database " + db);
        s.insert(s.end(), dataEntries.begin(), dataEntries.end());
        s.insert(s.end(), logEntries.begin(), logEntries.end());
        for (const std::string& alter : alters) {
            // This "for load" closes the statement before the alter, not the alter itself; the one
            // after the loop closes the last statement. With one alter the order is create, for
            // load, alter, for load.
            if (in.forLoad) s.push_back("for load");
            s.push_back(alter);
        }
        if (in.forLoad) s.push_back("for load");
    } else if (in.action == "Alter") {
        a.caption = "Database Alter...";
        int counter = -99;
        for (const AseSizeRow& row : in.rows) {
            // The row whose device cell reads "Alter" is a marker between the existing layout and
            // the new rows. It sets the counter to 0 and is itself skipped; the increment at the
            // loop's end makes the next row 1, the first one taken.
            if (TrimRight(row.device) == "Alter") counter = 0;
            // Unlike in Add, a row without a type is passed over and the rows below it are still
            // read.
            if (counter > 0 && !Trim(row.use).empty()) {
                const std::optional<std::string> use = UseOf(row.use);
                if (!use) return BadUse(row);
                if (!Entry(row, quoted, entry, stop)) return stop;
                // Each row becomes an alter statement of its own, with its own "for load".
                s.push_back("alter database " + db);
                s.push_back((*use == "Log" ? "log on " : "on ") + entry);
                if (in.forLoad) s.push_back("for load");
            }
            ++counter;
        }
    } else if (in.action == "Drop") {
        a.caption = "Database Drop...";
        s.push_back("drop database " + db);
    }
    // Done last because the flag is known only once the names have been quoted. The "go" puts the
    // setting in an earlier batch than the statements that depend on it. An action that built no
    // statement gets no preamble.
    if (quoted.doubleQuoted && !s.empty()) s.insert(s.begin(), {"set quoted_identifier on", "go"});
    return a;
}

// A database can have several usages on one device; "distinct" lists that device once.
std::vector<std::string> AseDatabaseDevicesSql(int version, const std::string& database) {
    return {"select distinct 'devname'=d.name", "from master..sysdevices d,master..sysusages u",
            "where d.cntrltype = 0 ", DeviceJoin(version, "and "),
            "and db_name(u.dbid) =" + QuotedStr(Trim(database))};
}

// An empty list still yields "use master" and "go".
std::vector<std::string> AseDeviceDropLines(const std::vector<std::string>& devices) {
    std::vector<std::string> lines{"use master", "go"};
    for (const std::string& device : devices) {
        lines.push_back("exec sp_dropdevice " + AseProcArg(Trim(device)));
        lines.push_back("go");
    }
    return lines;
}

std::vector<std::string> AseDatabaseStatusSql(const std::string& database) {
    return {"Select status from master..sysdatabases where name = " + QuotedStr(Trim(database))};
}

// One row per usage, so a device repeats when the database holds several pieces of it. The segment
// map column is the text UseOfSegmap reads.
std::vector<std::string> AseDatabaseLayoutSql(int version, const std::string& database) {
    return {"select 'Device'=d.name,'SizeMB'=u.size/" + AsePagesPerMegabyteSql(version) + ",u.segmap",
            "from master..sysdevices d, master..sysusages u,master..sysdatabases b",
            version > 125 ? "where d.vdevno = u.vdevno" : "where u.vstart between d.low and d.high",
            "and u.dbid = b.dbid and d.status&2 = 2", "and b.name = " + QuotedStr(Trim(database))};
}

std::vector<std::string> AseLayoutDevicesSql() {
    return {"select 'name'=" + WholeNameSql("SYB", "name") + " from master..sysdevices",
            "where name != 'master' and cntrltype = 0 "};
}

// 512 pages of 2 KB make a megabyte: low 0 and high 51199 give 51200/512 = 100, less the megabytes
// in use. The join needs a matching usage, so a device without one returns no row;
// AseDeviceSizeSql covers that case.
std::vector<std::string> AseDeviceFreeSql(int version, const std::string& device) {
    // Device ranges count 2 KB pages whatever the server's page size; usages count its own pages.
    return {"select (high-low+1)/512-isnull(sum(u.size)/" + AsePagesPerMegabyteSql(version) + ",0)",
            "from master..sysdevices d, master..sysusages u", "where d.name =" + QuotedStr(Trim(device)),
            DeviceJoin(version, "and "), "group by d.name"};
}

std::vector<std::string> AseDeviceSizeSql(const std::string& device) {
    return {"select (high-low+1)/512", "from master..sysdevices d",
            "where d.name =" + QuotedStr(Trim(device)), "group by d.name"};
}

// The letters count anywhere in the name, so "catalog1" is proposed as "Log" just as "dev_log" is.
std::string ProposedUse(const std::string& device) {
    return Pos("LOG", UpperCase(device)) > 0 ? "Log" : "Data";
}

// A map that combines the log with other segments, such as 7, reads as "Data".
std::string UseOfSegmap(const std::string& segmap) { return Trim(segmap) == "4" ? "Log" : "Data"; }

bool MixesSegments(const std::vector<std::string>& layoutPairs, const std::string& device,
                   const std::string& use) {
    // Steps over whole pairs; a device left at the end without its use is ignored. Device names
    // must match in case, uses need not: the pair d1, Data against d1, "log" is a mix, against
    // "DATA" it is not.
    for (size_t i = 0; i + 1 < layoutPairs.size(); i += 2)
        if (Trim(layoutPairs[i]) == Trim(device) && !SameText(Trim(layoutPairs[i + 1]), Trim(use)))
            return true;
    return false;
}
