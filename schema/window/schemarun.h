// One run of the schema window, away from its widgets: the DdlHost its generators run against (the
// window's kept connection, lines, names, notes, files, progress and stop), and the compares that read
// the current and the compare server through that connection and return the grid's rows.
//
// Threading: a run happens on a worker thread. The window reads the host's lines, progress and
// messages from the user-interface thread meanwhile (they are guarded), and asks it to stop through
// the run's stop flag and cancel (or RequestStop); nothing else is shared.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "common/odbc/scriptrunner.h"
#include "schema/ddlhost.h"
#include "schema/window/schemacompare.h"

// What OK hands to the run, copied from the controls when it starts.
struct SchemaRunRequest {
    std::string mode;  // "CREATE", "DROP", "GRANT", "REVOKE", "COMPARE", "COMPAREDDL"
    DdlServer server;  // session kind, version and database
    DdlSelection selection;
    bool includeRowCount = false;  // Compare TABLE
    bool replicatedOnly = false;   // Compare TABLE on ASE
    std::string saveFolder;        // one file per object when set
    std::string saveExtension;
    std::string connection;         // the session's, ";database=" included
    std::string compareConnection;  // the compare server's, its database included
    std::string compareVersion;     // normalised
    std::string compareDatabase;
    std::string workSuffix;
    int loginTimeout = 30;
};

class SchemaRunHost : public DdlHost {
  public:
    // `stopFlag`, when given, stops the run as RequestStop does once it is set (the window's run
    // stop, whose cancel goes to `cancel`).
    SchemaRunHost(SchemaRunRequest request, OdbcScriptRunner& runner, OdbcCancel& cancel,
                  const std::atomic<bool>* stopFlag = nullptr);

    DdlServer Server() const override { return request_.server; }
    const DdlSettings& Settings() const override { return settings_; }
    DdlSelection Selection() const override { return request_.selection; }
    DdlResult Run(const std::vector<std::string>& batch, const std::string& database) override;
    void Write(const std::string& line) override;
    bool SavesObjects() const override { return !request_.saveFolder.empty(); }
    Status EndObject(const std::string& fileName) override { return Save(fileName, false); }
    Status EndSecretObject(const std::string& fileName) override { return Save(fileName, true); }
    void ShowNames(const std::vector<std::string>& names) override;
    void Note(const std::string& line) override;
    void WorkFile(const std::string& name, const std::vector<std::string>& lines) override;
    void Progress(int position, int maximum) override;
    bool StopRequested() override;

    // A read on the compare server (compareSide) or on the current one, rows of every result set.
    ScriptRunResult RunOn(bool compareSide, const std::vector<std::string>& batch);
    const SchemaRunRequest& Request() const { return request_; }
    // A clean-up read that runs even after a stop (a work table dropped); its outcome is not looked at.
    void RunCleanup(bool compareSide, const std::vector<std::string>& batch);
    // The end of a script run: lines written after the last saved object (a generator's closing
    // "USE master" and "GO") go to the pane.
    void KeepUnsavedLines();

    // From the user-interface thread.
    void RequestStop();
    // Lines written since the last call (the pane's), names, notes and the message boxes to show.
    std::vector<std::string> TakeLines();
    std::vector<std::string> TakeMessages();
    std::vector<std::string> Names();
    std::vector<std::string> Notes();
    std::pair<int, int> CurrentProgress() const { return {position_, maximum_}; }
    // Where work files go (the install directory); empty keeps none.
    std::string workDir;

  private:
    Status Save(const std::string& fileName, bool secret);
    bool Stopping() const { return stop_ || (stopFlag_ && stopFlag_->load()); }
    SchemaRunRequest request_;
    DdlSettings settings_;
    OdbcScriptRunner& runner_;
    OdbcCancel& cancel_;
    std::atomic<bool> stop_{false};
    const std::atomic<bool>* stopFlag_;
    // The generator has seen the stop: what it still reads is its clean-up (worker thread only).
    bool stopSeen_ = false;
    std::atomic<int> position_{0}, maximum_{0};
    std::mutex mutex_;
    std::vector<std::string> lines_;     // for the pane
    std::vector<std::string> object_;    // the object being saved
    std::vector<std::string> messages_;  // modal boxes
    std::vector<std::string> names_;
    std::vector<std::string> notes_;
};

// What a run leaves for the window.
struct SchemaRunOutcome {
    bool generatorCalled = false;
    std::string info;  // a line for the pane when nothing could be run
    CompareRows rows;
    std::string countCheck;  // Oracle compare: "Count OK" or "Count Mismatch"
    bool cancelled = false;
    Status status;
};

// The script modes: the kind's generator, or a line saying the kind writes nothing in this mode.
SchemaRunOutcome RunSchemaScript(SchemaRunHost& host);
// Compare: objects missing on either side; CompareDDL: structure. Both servers read through the host.
SchemaRunOutcome RunMissingCompare(SchemaRunHost& host);
SchemaRunOutcome RunStructureCompare(SchemaRunHost& host);
