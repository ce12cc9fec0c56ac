// The explorer's Replication Server folders: finding the Replication Server's system database (RSSD)
// and its login, showing the 21 folders in SG1, writing the RCL of the selected rows for Extract, and
// the object actions of the pprepobj items. Installed into the explorer through
// SetReplicationFolders (InstallReplicationFolders).
//
// A folder's rows are kept beside the grid as fetched: the grid shows passwords masked, Extract and
// the actions read the kept rows. Credentials never reach another server: an RSSD or data server
// that is not registered clears the login taken for the previous one and stops with a message.
//
// Threading: user-interface thread, like the explorer; every run waits through the explorer's
// runners, which keep the event loop going.
#pragma once

#include <string>
#include <vector>

#include "explorer/host.h"
#include "explorer/repfolders.h"

class RepServerFolders : public ReplicationFolders {
  public:
    bool ConnectRssd(ExplorerHost& host) override;
    void ShowRsFolder(ExplorerHost& host, const std::string& folder, const std::string& mode) override;
    void DropObject(ExplorerHost& host, int item) override;
    bool ExtractRows(ExplorerHost& host, const StringList& rows, StringList& script) override;

    // The registered login of a data server the Replication Server names; false (and the values
    // emptied) when it is not registered.
    struct Login {
        std::string server, database, login, password;
    };
    bool LookupDataServerLogin(ExplorerHost& host, const std::string& name, Login& out) const;

    // The folder shown last and its rows as fetched (column 0 the row number, row 0 the headings).
    const std::string& Folder() const { return folder_; }
    const std::vector<std::vector<std::string>>& FetchedRows() const { return fetched_; }
    bool RssdConnected() const { return rssdOk_; }
    const std::string& RssdConnectionString() const { return connString_; }

  private:
    void ClearRssd(ExplorerHost& host);
    // The place in fetched_ of the kept row shown in grid row `gridRow` (found by its row number);
    // 0 (the headings) when none.
    size_t KeptIndex(ExplorerHost& host, int gridRow) const;
    // The kept row shown in grid row `gridRow`; empty when none.
    std::vector<std::string> KeptRow(ExplorerHost& host, int gridRow) const;
    bool RunOnClient(ExplorerHost& host, const Login& target, bool headings, const std::string& database,
                     std::vector<std::string> script) const;
    void RunAction(ExplorerHost& host, int item, RsAction action);

    // The queue dump shown: its queue (number and type cell), the segment it starts looking from
    // and the one shown; a Refresh shows that one again, Next Segment the next active one.
    struct QueueDump {
        std::string number, type, from = "0", segment;
    };
    // The dump's segment found from `dump_.from` on (in.segment); false, with the reason shown, when
    // none is found or the RSSD is not read.
    bool FindDumpSegment(ExplorerHost& host, RsFolderInput& in);

    std::string folder_;
    QueueDump dump_;
    std::vector<std::vector<std::string>> fetched_;
    // fetched_'s NULL marks, row for row, column 0 included; empty where the route has none.
    std::vector<std::vector<bool>> fetchedNulls_;
    bool rssdOk_ = false;
    std::string connString_;
};

// Makes the explorer use RepServerFolders and registers the "REP" extractor.
void InstallReplicationFolders();
