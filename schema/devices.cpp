/*
 * Turns rows of master's sysdevices into scripts that create or drop devices. The line writers
 * take a device and return text without touching the host; the routines read the catalogue through
 * a DdlRun, fill the structs and hand each one to a writer. Both schema routines follow one path:
 * read, then list names for SHOW, or walk the devices through MasterObjects for CREATE and DROP.
 * The explorer's paths work on a device passed in and put a guarded drop above it.
 */
#include "schema/devices.h"

#include "platform/text/strings.h"

namespace {

// The test lets the script run on a server that lacks the device: sp_dropdevice is reached only
// when master lists the name. The closing "use master" leaves the session in master for the DISK
// INIT or sp_addumpdevice that callers append.
std::vector<std::string> GuardedDeviceDrop(const std::string& name) {
    return {"IF EXISTS (select * from master..sysdevices Where name = " + QuotedStr(name) + ")",
            "Begin",
            " exec sp_dropdevice " + QuotedStr(name),
            "End",
            "use master",
            "go"};
}

bool HasMirror(const std::string& mirror) {
    std::string m = Trim(mirror);
    return !m.empty() && !SameText(m, "NULL");
}

// The objects of a schema run: "USE master" / "GO" above them, or alone in the pane when each
// object goes to its own file.
template <typename Each>
void MasterObjects(DdlRun& run, size_t count, Each&& each) {
    // EndObject saves what was written since the previous object, so a header written here while
    // saving would land in the first device's file. In that case it is written after the loop,
    // when the last object has already been taken.
    const bool saving = run.host.SavesObjects();
    if (!saving) run.Out({"USE master", "GO"});
    for (size_t i = 0; i < count; ++i) {
        run.CheckStop();
        run.host.Progress(static_cast<int>(i + 1), static_cast<int>(count));
        each(i);
    }
    if (saving) run.Out({"USE master", "GO"});
}

}  // namespace

std::vector<std::string> ExplorerDeviceLines(const DdlServer& server, const DataDevice& device,
                                             const std::vector<long long>& statuses) {
    std::vector<std::string> lines = GuardedDeviceDrop(device.name);
    lines.insert(lines.end(), {"DISK INIT", "  NAME = " + SqlLiteral(server.typeCode, device.name) + ",",
                               "  PHYSNAME = " + QuotedStr(device.physicalName) + ",",
                               "  VDEVNO = " + IntToStr(device.vdevno) + ","});
    // From 125 on the size carries a unit, so 100 megabytes become '100M'. Older servers take a
    // count of 2 KB pages, 512 to the megabyte: 100 * 512 = 51200.
    if (server.Version() >= 125)
        lines.push_back("  SIZE = '" + IntToStr(device.megabytes) + "M'");
    else
        lines.push_back("  SIZE = " + IntToStr(device.megabytes * 512));
    // The leading comma continues the SIZE line, which ends without one. With no status row the
    // loop writes nothing, and the server's own default for DSYNC applies.
    for (long long status : statuses) lines.push_back((status & 16384) ? ",DSYNC=true" : ",DSYNC=false");
    lines.push_back("go");
    if (HasMirror(device.mirror))
        lines.insert(lines.end(),
                     {"Disk Mirror", "  Name = " + SqlLiteral(server.typeCode, device.name) + ",",
                      "  Mirror = " + SqlLiteral(server.typeCode, Trim(device.mirror)), "go"});
    return lines;
}

std::vector<std::string> SchemaDeviceLines(const DdlServer& server, const DataDevice& device) {
    std::vector<std::string> lines{"Disk Init", "Name = " + SqlLiteral(server.typeCode, device.name) + ",",
                                   "PhysName = " + QuotedStr(device.physicalName) + ",",
                                   "VDevNo = " + IntToStr(device.vdevno) + ","};
    if (server.Version() >= 125)
        lines.push_back("Size = '" + IntToStr(device.megabytes) + "M'");
    else
        lines.push_back("Size = " + IntToStr(device.megabytes * 512));
    lines.push_back("GO");
    return lines;
}

std::vector<std::string> DataDevicesSql(const DdlServer& server, const std::string& name) {
    // low and high are page numbers, so a device from 0 to 51199 gives 51200 / 512 = 100
    // megabytes. Up to 125 the device number is the top byte of low: 33554432 / 16777216 = 2.
    // Later versions have a column for it. ScriptDataDevice reads the four columns by position.
    std::vector<std::string> sql{"select d.name, d.phyname, (d.high - d.low + 1) / 512,",
                                 server.Version() > 125 ? "d.vdevno" : "d.low / 16777216",
                                 "from master.dbo.sysdevices d", "where d.cntrltype = 0"};
    if (name != "ALL") sql.push_back("and d.name = " + SqlLiteral(server.typeCode, name));
    sql.push_back("order by d.name");
    return sql;
}

Status ExtractDevice(DdlHost& host, const DataDevice& device) {
    DdlRun run(host);
    if (!run.Ase()) return Status::Ok();
    return RunGenerator([&] {
        DdlResult result =
            run.Read({"select status from master..sysdevices where name = " + QuotedStr(device.name)}, "",
                     "status of device " + device.name);
        std::vector<long long> statuses;
        for (const OdbcRow& row : AllRows(result)) statuses.push_back(CellInt(row, 0));
        run.Out(ExplorerDeviceLines(run.server, device, statuses));
    });
}

Status ScriptDataDevice(DdlHost& host) {
    DdlRun run(host);
    const DdlSelection selection = host.Selection();
    return RunGenerator([&] {
        if (!run.Ase()) return;
        const std::string name = selection.mode == "SHOW" ? "ALL" : selection.name;
        DdlResult result = run.Read(DataDevicesSql(run.server, name), "", "database devices");
        if (!result.status.ok()) return;
        std::vector<DataDevice> devices;
        for (const OdbcRow& row : AllRows(result))
            devices.push_back({CellTrim(row, 0), CellRight(row, 1), CellInt(row, 2), CellInt(row, 3), ""});
        if (selection.mode == "SHOW") {
            std::vector<std::string> names;
            for (const DataDevice& d : devices) names.push_back(d.name);
            if (!names.empty()) host.ShowNames(names);
            run.Out({"USE master", "GO"});
            return;
        }
        if (selection.mode != "CREATE" && selection.mode != "DROP") return;
        MasterObjects(run, devices.size(), [&](size_t i) {
            if (selection.mode == "CREATE")
                run.Out(SchemaDeviceLines(run.server, devices[i]));
            else
                run.Out({"exec sp_dropdevice " + ProcArg(run.server.typeCode, devices[i].name), "GO"});
            run.EndObject("", devices[i].name);
        });
    });
}

std::string DumpDeviceLine(const DumpDevice& device) {
    std::string line = "exec sp_addumpdevice ";
    if (Trim(device.type) == "DISK")
        return line + "'DISK'," + QuotedStr(device.name) + "," + QuotedStr(TrimRight(device.physicalName));
    // The tape form differs by a last argument, the capacity: a device t1 on /dev/rmt0 with
    // capacity 1000 ends in ,1000 after the path.
    return line + "'TAPE'," + QuotedStr(device.name) + "," + QuotedStr(TrimRight(device.physicalName)) +
           "," + IntToStr(device.capacity);
}

std::vector<std::string> DumpDevicesSql(const DdlServer& server, const std::string& kind,
                                        const std::string& name) {
    // An ASE tape's capacity is kept in its page range; tapes have no sysusages rows to join.
    std::string capacity = server.IsAse() && kind == "TAPE" ? "(d.high - d.low) / 32" : "0";
    std::vector<std::string> sql{"select d.name, d.phyname, d.cntrltype, " + capacity,
                                 "from master.dbo.sysdevices d",
                                 std::string("where d.cntrltype = ") + (kind == "DISK" ? "2" : "3")};
    if (name != "ALL") sql.push_back("and d.name = " + SqlLiteral(server.typeCode, name));
    sql.push_back("order by d.name");
    return sql;
}

Status ScriptDumpDevices(DdlHost& host, const std::string& kind, const std::vector<DumpDevice>* given) {
    DdlRun run(host);
    return RunGenerator([&] {
        // A given list is written as it stands with no catalogue read, and an empty one writes
        // nothing. A null pointer means that the host's selection decides.
        if (given) {
            for (const DumpDevice& device : *given) {
                run.Out(GuardedDeviceDrop(device.name));
                run.Out({DumpDeviceLine(device), "go"});
            }
            return;
        }
        const DdlSelection selection = host.Selection();
        const std::string name = selection.mode == "SHOW" ? "ALL" : selection.name;
        DdlResult result = run.Read(DumpDevicesSql(run.server, kind, name), "", "dump devices");
        if (!result.status.ok()) return;
        std::vector<DumpDevice> devices;
        // The type is set from the kind asked for rather than from the third column, a controller
        // number, because DumpDeviceLine compares it with the word DISK.
        for (const OdbcRow& row : AllRows(result))
            devices.push_back({CellTrim(row, 0), CellRight(row, 1), kind, CellInt(row, 3)});
        if (selection.mode == "SHOW") {
            std::vector<std::string> names;
            for (const DumpDevice& d : devices) names.push_back(d.name);
            if (!names.empty()) host.ShowNames(names);
            run.Out({"USE master", "GO"});
            return;
        }
        if (selection.mode != "CREATE" && selection.mode != "DROP") return;
        MasterObjects(run, devices.size(), [&](size_t i) {
            if (selection.mode == "CREATE")
                run.Out({DumpDeviceLine(devices[i]), "GO"});
            else
                run.Out({"exec sp_dropdevice " + ProcArg(run.server.typeCode, devices[i].name), "GO"});
            run.EndObject("", devices[i].name);
        });
    });
}
