// Devices as scripts: ASE database devices (DISK INIT) and the dump devices of ASE and SQL Server
// (sp_addumpdevice). Line writers are pure; the routines read master through a DdlHost.
#pragma once

#include <string>
#include <vector>

#include "schema/ddlframe.h"

// A database device as the explorer's grid row or the catalogue gives it.
struct DataDevice {
    std::string name;
    std::string physicalName;
    long long megabytes = 0;
    long long vdevno = 0;
    std::string mirror;  // empty or "NULL": none
};

// The explorer's DISK INIT of one device: the guarded drop, the size as "'NM'" from 12.5 on and in
// 2 KB pages before, the DSYNC setting from the status (bit 16384) when it was read, the mirror.
std::vector<std::string> ExplorerDeviceLines(const DdlServer& server, const DataDevice& device,
                                             const std::vector<long long>& statuses);
// The schema window's DISK INIT of one device.
std::vector<std::string> SchemaDeviceLines(const DdlServer& server, const DataDevice& device);

// The database devices ("ALL": every one), whole paths: name, phyname, megabytes, vdevno.
std::vector<std::string> DataDevicesSql(const DdlServer& server, const std::string& name);

// The explorer's script of the device of a grid row (nothing on SQL Server).
Status ExtractDevice(DdlHost& host, const DataDevice& device);
// The schema window's devices of its selection: SHOW, CREATE, DROP; "USE master" / "GO" head the
// output left in the pane.
Status ScriptDataDevice(DdlHost& host);

struct DumpDevice {
    std::string name;
    std::string physicalName;
    std::string type;  // "DISK"; any other type word is written as a tape
    long long capacity = 0;
};

// sp_addumpdevice of one device.
std::string DumpDeviceLine(const DumpDevice& device);
// The dump devices of a kind ("DISK": controller type 2, "TAPE": 3), one by name unless "ALL".
std::vector<std::string> DumpDevicesSql(const DdlServer& server, const std::string& kind,
                                        const std::string& name);

// Dump devices: the explorer passes the device of its row (CREATE, with a guarded drop); the schema
// window passes none and the devices of `kind` named by its selection are read, in its mode.
Status ScriptDumpDevices(DdlHost& host, const std::string& kind,
                         const std::vector<DumpDevice>* given = nullptr);
