/*
 * Builds the statement lines for adding, dropping, resizing and modifying devices and for changing
 * segments, from texts typed in a window. AseDeviceAction trims the boxes, checks that the
 * required ones are filled and branches on the device class; data devices go on to DataDevice,
 * dump devices are built in place. Numbers pass through Number or Size, which return the text to
 * insert or fill a stop action that the caller hands back at once. Nothing is executed here.
 */
#include "admin/ase/asedevices.h"

#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"

// The quoting serves only as a test: a name it returns unchanged is a plain identifier and stays
// bare, and any other becomes a string literal, not a delimited name.
std::string AseProcArg(const std::string& name) {
    return QuoteIdentifier("SYB", name) == name ? name : QuotedStr(name);
}

namespace {

// The number as text, or the conversion text in `stop`.
bool Number(const std::string& text, std::string& out, AdminAction& stop) {
    std::string problem;
    const auto n = WholeNumber(text, problem);
    if (!n) {
        stop = AdminAction::Stop(problem);
        return false;
    }
    out = IntToStr(*n);
    return true;
}

// A size in megabytes from the box `field`: at least one, and within what the statement carries (a
// 32-bit count of 2 KB pages before 12.5, of megabytes after).
bool Size(const std::string& field, const std::string& text, int version, std::string& out,
          AdminAction& stop) {
    std::string problem;
    // Before 12.5 the limit is divided by 512 because the result is multiplied by 512 below:
    // 4194303 MB becomes 2147483136 pages, which still fits in 32 bits.
    const auto n =
        NumberInRange(field, text, 1, version >= 125 ? 2147483647LL : 2147483647LL / 512, problem);
    if (!n) {
        stop = AdminAction::Stop(problem);
        return false;
    }
    // "10" becomes "5120" for version 120 and stays "10" from 125 on.
    out = IntToStr(version >= 125 ? *n : *n * 512);
    return true;
}

AdminAction Built(const std::string& caption, std::vector<std::string> statements,
                  const std::string& deviceClass) {
    AdminAction a;
    a.caption = caption;
    a.statements = std::move(statements);
    a.deviceClass = deviceClass;
    return a;
}

AdminAction DataDevice(const AseDeviceInput& in, const std::string& name, const std::string& phys,
                       const std::string& number, const std::string& sizeText) {
    AdminAction stop;
    if (in.action == "Add") {
        std::vector<std::string> s{"Disk Init", "Name = " + QuotedStr(name) + " ,",
                                   "Physname = " + QuotedStr(phys) + " ,"};
        // An empty number leaves the Vdevno line out. That happens only from version 125 on, since
        // AseDeviceAction stops earlier versions without one.
        if (!number.empty()) {
            std::string n;
            if (!Number(number, n, stop)) return stop;
            s.push_back("Vdevno = " + n + " ,");
        }
        std::string size;
        if (!Size("Size (MB)", sizeText, in.version, size, stop)) return stop;
        // Before 12.5 the size is in pages of 2 KB, the only page size those servers have.
        if (in.version >= 125)
            s.push_back("Size = '" + size + "M'");
        else
            s.push_back("Size = " + size);
        // The comma leads because the size line above ends without one. Any dsync text other than
        // "ON" or "OFF" adds no clause, which leaves the choice to the server.
        if (in.dsync == "ON") s.push_back(",dsync = 'true'");
        if (in.dsync == "OFF") s.push_back(",dsync = 'false'");
        return Built("Data Device Add...", s, "0");
    }
    if (in.action == "Drop")
        return Built("Data Device Drop...", {"exec sp_dropdevice " + AseProcArg(name)}, "0");
    if (in.action == "Resize") {
        std::string size;
        // Passes 125 whatever the server's version, so the number stays in megabytes to match the
        // "M" suffix written below.
        if (!Size("AddSize(MB)", sizeText, 125, size, stop)) return stop;
        return Built("Data Device Resize...",
                     {"Disk resize", "Name = " + QuotedStr(name) + " ,", "Size = '" + size + "M'"}, "0");
    }
    if (in.action == "Modify")
        return Built("dsync setting change...",
                     {"exec sp_deviceattr " + AseProcArg(name) +
                      (in.dsync == "ON" ? ",dsync,true" : ",dsync,false")},
                     "0");
    // With no known action the result has no caption and no statements, but still names the data
    // class.
    return Built("", {}, "0");
}

}  // namespace

AdminAction AseDeviceAction(const AseDeviceInput& in) {
    const std::string name = Trim(in.name), phys = Trim(in.physicalName), number = Trim(in.deviceNumber),
                      size = Trim(in.size);
    // Puts the device class on the message of a missing box, so the caller can tell which kind of
    // device it concerns.
    auto stopped = [&](const std::string& message) {
        AdminAction a = AdminAction::Stop(message);
        a.deviceClass = in.type;
        return a;
    };
    if (name.empty()) return stopped("No Logical Device Name");
    if (phys.empty()) return stopped("No Physical Device Name");
    if (in.type == "2") {
        if (in.action == "Add")
            return Built("Dump Device Add...",
                         {"exec sp_addumpdevice 'disk'," + AseProcArg(name) + "," + QuotedStr(phys)}, "2");
        return Built("Dump Device Drop...", {"exec sp_dropdevice " + AseProcArg(name)}, "2");
    }
    if (in.type == "3") {
        // Tape devices need a size for Drop as well, although only Add puts it in a statement.
        if (size.empty()) return stopped("No Size");
        if (in.action == "Add") {
            AdminAction stop;
            std::string capacity;
            // The fixed 125 keeps the tape capacity in megabytes on every server version instead
            // of turning it into pages.
            if (!Size("Size (MB)", size, 125, capacity, stop)) return stop;
            return Built(
                "Tape Device Add...",
                {"exec sp_addumpdevice 'tape',", AseProcArg(name) + "," + QuotedStr(phys), "," + capacity},
                "3");
        }
        return Built("Tape Device Drop...", {"exec sp_dropdevice " + AseProcArg(name)}, "3");
    }
    // From version 125 on the number may be left blank; DataDevice then omits it.
    if (in.version < 125 && number.empty()) return stopped("No Virtual Device Number");
    if (size.empty()) return stopped("No Size");
    return DataDevice(in, name, phys, number, size);
}

AdminAction AseSegmentAction(const AseSegmentInput& in) {
    const std::string segment = Trim(in.segment), database = Trim(in.database), device = Trim(in.device);
    if (segment.empty()) return AdminAction::Stop("No Segment Name ");
    if (database.empty()) return AdminAction::Stop("No Database Name ");
    if (device.empty()) return AdminAction::Stop("No Device Name ");
    AdminAction a;
    // The default of running in master is switched off along with naming the database; both are
    // needed for the procedure to act on the chosen one.
    a.useMaster = false;
    a.database = database;
    std::string proc;
    if (in.action == "Add") {
        proc = "exec sp_addsegment ";
        a.caption = "Segment Add...";
    } else if (in.action == "Extend") {
        proc = "exec sp_extendsegment ";
        a.caption = "Segment Extend...";
    } else if (in.action == "Drop") {
        proc = "exec sp_dropsegment ";
        a.caption = "Segment Drop...";
    } else {
        // An unknown action returns without statements or caption, though the database is already
        // set.
        return a;
    }
    // One call spread over two lines: "exec sp_addsegment seg1," and then "db1,dev1". Each name is
    // turned into an argument separately, so one odd name does not change how the others are
    // written.
    a.statements = {proc + AseProcArg(segment) + ",", AseProcArg(database) + "," + AseProcArg(device)};
    return a;
}

bool DsyncModifyEnabled(bool dataDevice, const std::string& combo, const std::string& recorded, bool picked,
                        bool current) {
    if (!dataDevice) return false;
    // Going back to the recorded value does not switch Modify off: with `current` true and both
    // texts "ON", the result stays true.
    if (combo != recorded && picked) return true;
    return current;
}
