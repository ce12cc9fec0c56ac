// The Database tab of the ASE administration window as pure pieces: the Add, Alter and Drop actions
// from the size grid's rows, the device drop that follows a drop with "Including Devices", and the
// catalogue reads of the tab (status, layout, free space of a device). Sizes of usages come in
// megabytes of the server's page size from 12.5 on; device ranges stay pages of 2 KB. Pure;
// thread-safe.
#pragma once

#include <string>
#include <vector>

#include "admin/common/adminaction.h"

// One row of the size grid: device, size in MB, use ("Data", "Log" or empty).
struct AseSizeRow {
    std::string device, size, use;
};

struct AseDatabaseInput {
    std::string action;  // "Add", "Alter", "Drop"; "" none
    std::string name;
    std::vector<AseSizeRow> rows;  // grid rows 1 and down
    bool forLoad = false;          // CheckBox1
    int version = 0;               // the server's ("150" for 15.0): names are quoted as it takes them
};

// The Database section for Add, Alter and Drop (Drop's devices come from AseDeviceDropLines).
AdminAction AseDatabaseAction(const AseDatabaseInput& in);

// The data devices that hold part of a database.
std::vector<std::string> AseDatabaseDevicesSql(int version, const std::string& database);
// "use master", "go", then "exec sp_dropdevice" and "go" for each device.
std::vector<std::string> AseDeviceDropLines(const std::vector<std::string>& devices);

std::vector<std::string> AseDatabaseStatusSql(const std::string& database);
// The database's usages: device, size in MB, segment map.
std::vector<std::string> AseDatabaseLayoutSql(int version, const std::string& database);
// The devices a database may be put on.
std::vector<std::string> AseLayoutDevicesSql();
// Free megabytes of a device that holds usages, and its whole size for one that holds none.
std::vector<std::string> AseDeviceFreeSql(int version, const std::string& device);
std::vector<std::string> AseDeviceSizeSql(const std::string& device);

// The use a device is proposed for: "Log" when its name holds "log" in any case.
std::string ProposedUse(const std::string& device);
// "Log" for a usage whose segment map is exactly 4, else "Data".
std::string UseOfSegmap(const std::string& segmap);
// True when `device` is among the layout pairs (device, use, device, use ...) with another use.
bool MixesSegments(const std::vector<std::string>& layoutPairs, const std::string& device,
                   const std::string& use);
