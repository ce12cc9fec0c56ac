// The Device and Segment tabs' OK actions of the ASE administration window as pure builders: the
// controls' texts and the server version in, the statements (or the message that stops the action)
// out. Names that a statement inserts bare become literals as procedure arguments only when they are
// no plain identifier, so ordinary names keep their usual text. Pure; thread-safe.
#pragma once

#include <string>

#include "admin/common/adminaction.h"

// A name as a system procedure argument: a plain identifier as it is, any other as a literal.
std::string AseProcArg(const std::string& name);

struct AseDeviceInput {
    std::string type = "0";  // the device class: "0" data, "2" disk dump, "3" tape dump
    std::string action;      // the checked action radio: "Add", "Drop", "Resize", "Modify"; "" none
    std::string name, physicalName, deviceNumber, size, dsync;
    int version = 0;
};

// The Device section: disk init, resize, dsync and drop of data devices, dump devices on disk and
// tape. Every number it inserts is checked first.
AdminAction AseDeviceAction(const AseDeviceInput& in);

struct AseSegmentInput {
    std::string action;  // "Add", "Extend", "Drop"; "" none
    std::string segment, database, device;
};

// The Segment section. The procedures act in the database they run in, so the action runs in the
// chosen database.
AdminAction AseSegmentAction(const AseSegmentInput& in);

// Whether Modify is enabled after the dsync combo changed (`current` its state before): off for a dump
// type, on for a picked data device whose shown value differs from the one recorded, else unchanged.
bool DsyncModifyEnabled(bool dataDevice, const std::string& combo, const std::string& recorded, bool picked,
                        bool current);
