// The job window in the real main window on the offscreen platform: a brisajob.sdb made by
// velmora-newrepo and run by the real kvosql, and the stub driver as a SQL Server repository behind
// a data source name. Every tab's Add, Edit, Delete and List, the history with its growth report,
// amd9.txt, the date format, Help, and the runs closed, cancelled and asked twice.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <filesystem>
#include <map>
#include <fstream>

#include "agent/scheduler/history.h"
#include "common/kvo/recordfile.h"
#include "common/modulewindow/modulewindow.h"
#include "common/session/password.h"
#include "jobs/brisajobmain.h"
#include "mainwindow/modulekinds.h"
#include "mainwindow/services/helpfile.h"
#include "platform/files/files.h"
#include "platform/process/process.h"
#include "platform/process/workers.h"
#include "platform/registry/registry.h"
#include "platform/text/datetime.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/stringgridview.h"
#include "tests/support/adminwindow/windowfixture.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/scopedenv.h"
#include "tests/support/testpaths.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using adminwindow::Settle;

class JobWindowTest : public adminwindow::WindowFixture {
  protected:
    JobWindowTest() : WindowFixture("velmora-jobs-") {}
    void RegisterKinds() override { RegisterModuleKind("BrisaJobClient", CreateBrisaJobMain); }
    void SetUp() override {
        WindowFixture::SetUp();
        fs::create_directories(Path("bin"));
        // The real engine, behind a stand-in that keeps a copy of the window's last script: the run
        // removes its own.
        ASSERT_TRUE(WriteFileAtomic(Path("bin/kvosql"),
                                    "#!/bin/sh\n"
                                    "script=\"${1#*,}\"\n"
                                    "case \"$script\" in qja9-*) cp \"$script\" qja9.sent;; esac\n"
                                    "exec " +
                                        std::string(VELMORA_BIN) + "/kvosql \"$@\"\n",
                                    0700)
                        .ok());
    }
    std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }
    void NewRepo(const std::string& file, const std::string& kind) const {
        ProcessLaunch launch;
        launch.program = std::string(VELMORA_BIN) + "/velmora-newrepo";
        launch.args = {Path(file), kind};
        const ProcessResult made = RunProcess(launch);
        ASSERT_TRUE(made.status.ok() && made.exitCode == 0);
    }
    // Runs statements on a repository file of the work folder through kvosql; the answer lines.
    Lines Kvo(const Lines& statements, const std::string& db = "brisajob.sdb") const {
        Lines script = statements;
        script.push_back("go");
        EXPECT_TRUE(WriteTextLines(Path("check9.sql"), script).ok());
        ProcessLaunch kvosql;
        kvosql.program = std::string(VELMORA_BIN) + "/kvosql";
        kvosql.args = {db + ",check9.sql"};
        kvosql.workingDir = dir_.path();
        EXPECT_TRUE(RunProcess(kvosql).status.ok());
        Lines out;
        EXPECT_TRUE(ReadTextLines(Path("check9.sql.out"), out).ok());
        return out;
    }
    std::string Read(const std::string& name) const {
        std::string text;
        ReadFileText(Path(name), text);
        return text;
    }
    Lines Sent() const {
        Lines lines;
        ReadTextLines(Path("qja9.sent"), lines);
        return lines;
    }
    TFBrisaJobMain* Open() {
        auto* w = dynamic_cast<TFBrisaJobMain*>(form_->OpenModuleWindow("BrisaJobClient"));
        if (w) Settle(*w);
        return w;
    }
    void Show(TFBrisaJobMain& w, QWidget* tab) {
        w.PageControl7->setCurrentWidget(tab);
        Settle(w);
    }
    static void Type(QComboBox* box, const std::string& text) {
        box->setEditText(QString::fromStdString(text));
    }
    static void Type(QLineEdit* edit, const std::string& text) {
        edit->setText(QString::fromStdString(text));
    }
    // A button's click with the dialog record cleared and the answers given.
    void Click(TFBrisaJobMain& w, void (TFBrisaJobMain::*handler)(),
               std::initializer_list<DialogAnswer> answers = {}) {
        dialogs_.Reset();
        for (const DialogAnswer& a : answers) dialogs_.Answer(a);
        (w.*handler)();
        Settle(w);
    }
    static std::string Cell(StringGridView* grid, int col, int row) { return grid->Grid().Cells(col, row); }
    // The History tab's detailed rows of job `id` of `type`, of `day` where one is given.
    StringGrid& DetailHistory(TFBrisaJobMain& w, const std::string& type, const std::string& id,
                              const std::string& day = "") {
        Show(w, w.TSHistory);
        w.RBDtlHist->setChecked(true);
        Type(w.CBHPType, type);
        if (!day.empty()) Type(w.EDate, day);
        Type(w.CBHJobID, id);
        w.CBHJobIDChange();
        Settle(w);
        return w.HistGrid->Grid();
    }
    // The Process tab holding a new job of `type` on `dataSource` named `name`.
    void FillJob(TFBrisaJobMain& w, const std::string& type, const std::string& dataSource,
                 const std::string& name) {
        Type(w.CBPProcType, type);
        w.CBPProcTypeChange();
        Type(w.CBPDataSrc, dataSource);
        Type(w.CBPJobName, name);
    }
    // The rows of a select's answer: no header, no count line.
    static Lines DataLinesOf(const Lines& answer) {
        Lines rows;
        for (size_t i = 1; i < answer.size(); ++i)
            if (!answer[i].empty() && answer[i].rfind("Rows Affected", 0) != 0) rows.push_back(answer[i]);
        return rows;
    }
};

}  // namespace

TEST_F(JobWindowTest, OpensOnTheJobRepositoryAndHandsTheRecordOn) {
    NewRepo("brisajob.sdb", "BRISABASE");
    TFBrisaJobMain* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Repo.type, "BRISABASE");
    ASSERT_TRUE(fs::exists(Path("repo9")));
    EXPECT_EQ(Read("repo9").rfind("~BRISABASE~~~~~~~", 0), 0u);
    struct stat st {};
    ASSERT_EQ(::stat(Path("repo9").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(w->PageControl7->currentWidget(), w->TSProcess);
    // Captions spelt right.
    EXPECT_EQ(w->RBPAllDSN->text(), "DataSources");
    QStringList boxes;
    for (const QGroupBox* box : w->findChildren<QGroupBox*>()) boxes << box->title();
    EXPECT_TRUE(boxes.contains("Occurrence")) << boxes.join("|").toStdString();
    EXPECT_FALSE(boxes.contains("Occurance"));
    EXPECT_EQ(w->CBPProcType->count(), 31);
    EXPECT_TRUE(w->RBPSybase->isChecked());
    EXPECT_EQ(w->JobServerType, "SYBASE");
    EXPECT_TRUE(w->SBList->isEnabled());
    EXPECT_FALSE(w->SBEdit->isEnabled());

    // A SQL Server session preselects its server type.
    FData->ServerTypeSlot = "SQL150";
    TFBrisaJobMain* second = Open();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->RBPSqlServer->isChecked());
    EXPECT_EQ(second->JobServerType, "SQLSERVER");
}

// The job repository's index with a quarter of its room left and unable to grow when it is full
// (a record of it does not read): the window says so when it opens, long before the history stops.
TEST_F(JobWindowTest, ARepositoryThatWillRunOutOfRoomIsWarnedOfWhenTheWindowOpens) {
    NewRepo("brisajob.sdb", "BRISABASE");
    // Pairs of a table dropped long ago (id 1008, after the eight job tables) in three quarters of it.
    ASSERT_EQ(Kvo({"create table gone ( a char(5) null )"}), Lines{"Rows Affected: 1"});
    ASSERT_EQ(Kvo({"drop table gone"}), Lines{"Rows Affected: 1"});
    {
        std::fstream file(Path("brisajob.sdb"), std::ios::in | std::ios::out | std::ios::binary);
        long next = 1000000;
        for (int r = 1; r <= 7600; ++r) {
            std::string full;
            while (full.size() + 13 <= 248) full += "1008," + std::to_string(next++) + ",";
            std::string record(254, '\0');
            record[0] = '\n';
            full.copy(&record[1], full.size());
            file.seekp(static_cast<long>(r) * 254);
            file.write(record.data(), 254);
        }
        file.seekp(5L * 254);
        file.write(std::string(254, '\0').data(), 254);
    }
    TFBrisaJobMain* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Repo.type, "BRISABASE") << "the header is read past the warning";
    EXPECT_TRUE(w->SBList->isEnabled());
    bool warned = false;
    for (const std::string& m : dialogs_.Messages())
        warned =
            warned || (m.rfind("-> warning: the index of the repository has room for about ", 0) == 0 &&
                       m.ends_with("cannot grow: its index record 6 cannot be read"));
    EXPECT_TRUE(warned);
}

TEST_F(JobWindowTest, AMissingRepositoryWritesNoRecordAndLeavesTheTabsDisabled) {
    TFBrisaJobMain* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(fs::exists(Path("repo9")));
    EXPECT_FALSE(w->PageControl7->isEnabled());
    EXPECT_FALSE(w->SBList->isEnabled());
    ASSERT_FALSE(dialogs_.Messages().empty());
    EXPECT_NE(dialogs_.Messages().back().find("Database <brisajob.sdb> is missing..."), std::string::npos);
}

TEST_F(JobWindowTest, AHostAJobItsScheduleAndNotificationEndToEnd) {
    NewRepo("brisajob.sdb", "BRISABASE");
    TFBrisaJobMain* w = Open();
    ASSERT_NE(w, nullptr);

    // Host
    Show(*w, w->TSHost);
    EXPECT_EQ(w->CBHHostType->currentText(), "Unix");
    Type(w->CBHHostName, "web01");
    Type(w->CBHLogin, "root");
    Type(w->EHPassword, "s3cret");
    Click(*w, &TFBrisaJobMain::SBAddClick);
    EXPECT_EQ(dialogs_.Messages(), Lines{"Rows Affected: 1"});
    EXPECT_EQ(Read("amd9.txt"), "changed\r\n");
    w->CBHHostNameDropDown();
    Settle(*w);
    EXPECT_EQ(w->CBHHostName->findText("web01"), 0);
    // Stored as the data sources' passwords are, read back in clear.
    const auto storedPassword = [this](const std::string& name) {
        for (const std::string& row : Kvo({"select host_pass from qj_hosts where name=\"" + name + "\""}))
            if (!row.empty() && row[0] == kHostPasswordMark) return row;
        return std::string();
    };
    const std::string stored = storedPassword("web01");
    EXPECT_EQ(stored.find("s3cret"), std::string::npos) << stored;
    EXPECT_EQ(HostPassword(stored, kDefaultPwdAlphabet), "s3cret");
    w->CBHHostNameChange();
    EXPECT_EQ(w->EHPassword->text(), "s3cret");
    EXPECT_EQ(w->RecordShown, 1);
    EXPECT_TRUE(w->SBEdit->isEnabled());
    EXPECT_FALSE(w->SBAdd->isEnabled());
    Click(*w, &TFBrisaJobMain::SBListClick);
    EXPECT_EQ(Cell(w->HostGrid, 0, 0), "Sr#");
    EXPECT_EQ(Cell(w->HostGrid, 2, 1), "web01");
    EXPECT_EQ(Cell(w->HostGrid, 4, 1), "********");
    // A host saved before keeps its password in clear: it reads as it is, and the next save stores
    // it scrambled; a save that leaves a password as it was leaves its stored form too.
    Kvo({"insert into qj_hosts values (\"Unix\",\"web00\",\"root\",\"0ld pw\",\"12/15/2026 07:00:00\")"});
    w->CBHHostNameDropDown();
    Settle(*w);
    Type(w->CBHHostName, "web00");
    w->CBHHostNameChange();
    EXPECT_EQ(w->EHPassword->text(), "0ld pw");
    Type(w->CBHLogin, "admin");
    Click(*w, &TFBrisaJobMain::SBEditClick);
    const std::string rewritten = storedPassword("web00");
    EXPECT_EQ(HostPassword(rewritten, kDefaultPwdAlphabet), "0ld pw") << rewritten;
    w->CBHHostNameDropDown();
    Settle(*w);
    Type(w->CBHHostName, "web00");
    w->CBHHostNameChange();
    Type(w->CBHLogin, "root");
    Click(*w, &TFBrisaJobMain::SBEditClick);
    EXPECT_EQ(storedPassword("web00"), rewritten);
    // A blank in a value the repository must find again is refused, naming the field.
    Type(w->CBHHostName, "web 02");
    Click(*w, &TFBrisaJobMain::SBAddClick);
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_NE(dialogs_.Messages()[0].find("HostName"), std::string::npos);

    // Process: an FTP job on that host.
    Show(*w, w->TSProcess);
    Type(w->CBPProcType, "FTP");
    w->CBPProcTypeChange();
    Settle(*w);
    EXPECT_EQ(w->Label7->text(), "HostName");
    EXPECT_EQ(w->CBPParam1->currentText(), "GET");
    Type(w->CBPDataSrc, "web01");
    w->CBPDataSrcChange();
    EXPECT_EQ(w->JobServerType, "Unix");
    Type(w->CBPJobName, "nightly");
    Type(w->EPParam2, "/data/out.csv");
    Click(*w, &TFBrisaJobMain::SBAddClick);
    EXPECT_EQ(dialogs_.Messages(), Lines{"Rows Affected: 1"});
    EXPECT_EQ(w->CBPJobID->currentText(), "1");
    const Lines sent = Sent();
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0], "insert into qj_procs values (1,");
    EXPECT_EQ(sent[1], "\"Unix\",\"web01\",\"FTP\",");
    EXPECT_EQ(sent[2], "\"nightly\",\"Y\",\"A\",\"GET\",");
    EXPECT_EQ(sent[3].rfind("\"->/data/out.csv\",\"", 0), 0u) << sent[3];
    EXPECT_EQ(sent[4], "go");

    // Schedule: no row yet, so Add; a Once date is month first.
    Show(*w, w->TSSchedule);
    EXPECT_FALSE(w->SBAdd->isEnabled());
    Type(w->CBSJobID, "1");
    w->CBSJobIDChange();
    Settle(*w);
    EXPECT_TRUE(w->SBAdd->isEnabled());
    w->RBOnce->setChecked(true);
    w->DateTimePicker4->setDate(QDate(2027, 3, 4));
    w->DateTimePicker1->setTime(QTime(6, 30));
    fs::remove(Path("amd9.txt"));
    Click(*w, &TFBrisaJobMain::SBAddClick);
    EXPECT_EQ(dialogs_.Messages(), Lines{"Rows Affected: 1"});
    EXPECT_TRUE(fs::exists(Path("amd9.txt")));
    EXPECT_EQ(Sent()[2].rfind("\"06:30:00\",99,\"06:30:00\",\"03/04/2027\",0,\"", 0), 0u) << Sent()[2];
    // Loaded back, it shows as stored; saving it unchanged changes nothing.
    Show(*w, w->TSHost);
    Show(*w, w->TSSchedule);
    Type(w->CBSJobID, "1");
    w->CBSJobIDChange();
    Settle(*w);
    EXPECT_TRUE(w->RBOnce->isChecked());
    EXPECT_TRUE(w->RBOccurOnce->isChecked());
    EXPECT_EQ(w->DateTimePicker4->date(), QDate(2027, 3, 4));
    EXPECT_TRUE(w->SBEdit->isEnabled());
    Click(*w, &TFBrisaJobMain::SBEditClick);
    EXPECT_EQ(dialogs_.Messages(), Lines{"nothing changed..."});
    EXPECT_TRUE(w->SBEdit->isEnabled());

    // Notify: kept with the job, and said plainly that no mail goes out.
    Show(*w, w->TSNotify);
    EXPECT_TRUE(w->LNotSent->isVisibleTo(w->TSNotify));
    EXPECT_NE(w->LNotSent->text().toStdString().find("the agent does not send them"), std::string::npos);
    fs::remove(Path("amd9.txt"));
    w->CBNJobIDDropDown();
    Settle(*w);
    EXPECT_TRUE(fs::exists(Path("amd9.txt")));  // listing the job ids tells the agent
    Type(w->CBNJobID, "1");
    w->CBNJobIDChange();
    Settle(*w);
    Type(w->CBNToEmail, "dba@example.com");
    Type(w->ENMailHost, "mx1");
    Type(w->ENSubject, "nightly \"FTP\"");
    Click(*w, &TFBrisaJobMain::SBAddClick);
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_NE(dialogs_.Messages()[0].find("Subject"), std::string::npos);
    Type(w->ENSubject, "nightly FTP");
    Type(w->ENAttempts, "three");
    Click(*w, &TFBrisaJobMain::SBAddClick);
    EXPECT_NE(dialogs_.Messages().at(0).find("Max Failed Attempts"), std::string::npos);
    Type(w->ENAttempts, "3");
    Click(*w, &TFBrisaJobMain::SBAddClick);
    EXPECT_EQ(dialogs_.Messages(), Lines{"Rows Affected: 1"});
    Click(*w, &TFBrisaJobMain::SBListClick);
    EXPECT_EQ(Cell(w->NotiGrid, 2, 1), "dba@example.com");

    // Every notification's mail host, quoted for the kind, and the agent told.
    EXPECT_FALSE(w->SBAll->isEnabled());
    fs::remove(Path("amd9.txt"));
    Type(w->ENMailHost, "mx2");
    Click(*w, &TFBrisaJobMain::SBAllClick);
    EXPECT_EQ(Sent(), (Lines{"update qj_notis", "set emailhost =\"mx2\"", "go"}));
    EXPECT_EQ(dialogs_.Messages(), Lines{"Rows Affected: 1"});

    // No statement, answer or password reaches amd9.txt.
    EXPECT_EQ(Read("amd9.txt"), "changed\r\n");
    EXPECT_EQ(Kvo({"select * from qj_notis "}).size(), 3u);
}

TEST_F(JobWindowTest, EditListAndDeleteOnTheProcessTab) {
    NewRepo("brisajob.sdb", "BRISABASE");
    Kvo(
        {"insert into qj_procs values "
         "(7,\"SYBASE\",\"S1\",\"AUDITING\",\"old\",\"Y\",\"A\",\"ALL\",\"->ALL\","
         "\"x\",1,\".htm\")"});
    Kvo(
        {"insert into qj_schs values (9,\"D\",\"0 1 2 3 4 5 "
         "6\",\"00:00:00\",\"23:59:00\",1,\"00:00:00\",\"*\",0,"
         "\"x\")"});
    TFBrisaJobMain* w = Open();
    ASSERT_NE(w, nullptr);
    Type(w->CBPJobID, "7");
    w->CBPJobIDChange();
    Settle(*w);
    EXPECT_EQ(w->RecordShown, 1);
    EXPECT_EQ(w->CBPJobName->currentText(), "old");
    EXPECT_EQ(w->EPParam2->text(), "ALL");
    EXPECT_TRUE(w->GBoxPOpt->isEnabled());
    Type(w->CBPJobName, "n");
    w->CBPOutFmt->setEditText(".xls");
    fs::remove(Path("amd9.txt"));
    Click(*w, &TFBrisaJobMain::SBEditClick);
    EXPECT_EQ(Sent(),
              (Lines{"update qj_procs", "set jobname=\"n\",", "outfmt=\".xls\"", "where jobid=7", "go"}));
    // The count alone, not the echoed old row.
    EXPECT_EQ(dialogs_.Messages(), Lines{"Rows Affected: 1"});
    EXPECT_EQ(Read("amd9.txt"), "changed\r\n");
    EXPECT_EQ(Read("proc.txt"), "7\r\n");

    // Disable every job, asked first.
    Type(w->CBPJobID, "7");
    w->CBPJobIDChange();
    Settle(*w);
    w->RBPAll->setChecked(true);
    w->RBInActive->setChecked(true);
    Click(*w, &TFBrisaJobMain::SBEditClick, {DialogAnswer::Button(DialogButton::No)});
    EXPECT_EQ(Sent(), (Lines{"select * from qj_procs where jobid=7", "go"}));  // nothing ran
    EXPECT_FALSE(w->SBEdit->isEnabled());
    Type(w->CBPJobID, "7");
    w->CBPJobIDChange();
    Settle(*w);
    w->RBPAll->setChecked(true);
    w->RBInActive->setChecked(true);
    Click(*w, &TFBrisaJobMain::SBEditClick, {DialogAnswer::Button(DialogButton::Yes)});
    EXPECT_EQ(Sent(), (Lines{"update qj_procs", "set status=\"I\"", "where 1=1", "go"}));

    Click(*w, &TFBrisaJobMain::SBListClick);
    EXPECT_EQ(Cell(w->ProcGrid, 1, 1), "7");
    EXPECT_EQ(Cell(w->ProcGrid, 9, 1), "ALL");                   // param2 without its "->"
    EXPECT_EQ(w->ProcGrid->Grid().ColWidths(5), 8 * 7 - 7 + 8);  // "jobname"

    // Delete, asked first; then a new job takes an id above every table's (9 in qj_schs).
    Click(*w, &TFBrisaJobMain::SBDeleteClick, {DialogAnswer::Button(DialogButton::Yes)});
    EXPECT_EQ(Sent(), (Lines{"delete from qj_procs", "where jobid =7", "go"}));
    EXPECT_EQ(dialogs_.Messages().back(), "Rows Affected: 1");
    Show(*w, w->TSHost);
    Show(*w, w->TSProcess);
    Type(w->CBPProcType, "AUDITING");
    w->CBPProcTypeChange();
    Type(w->CBPDataSrc, "S1");
    Type(w->CBPJobName, "again");
    Click(*w, &TFBrisaJobMain::SBAddClick);
    EXPECT_EQ(w->CBPJobID->currentText(), "10");
}

TEST_F(JobWindowTest, DumpJobsListTheSavedDefinitionsOfTheirKind) {
    NewRepo("brisajob.sdb", "BRISABASE");
    NewRepo("velmora.sdb", "SYBASE");
    for (const char* row :
         {"\"nightly\",\"DD\",\"SYB\",\"S1\",\"pubs2\",\"dump\",\"F\",\"N\",\"N\",\"\",\"\",\"\"",
          "\"weekly\",\"DT\",\"SYB\",\"S1\",\"pubs2\",\"dump\",\"F\",\"N\",\"N\",\"\",\"\",\"\"",
          "\"other\",\"DD\",\"SQL\",\"S1\",\"pubs\",\"dump\",\"F\",\"N\",\"N\",\"\",\"\",\"\"",
          // Left retired by a modify stopped half-way: still the definition of its name.
          "\"halfway\",\"DD\",\"old\",\"S1\",\"pubs2\",\"dump\",\"F\",\"N\",\"N\",\"\",\"\",\"\""})
        ASSERT_EQ(Kvo({std::string("insert into qj_bnr_sqlsyb values (") + row + ")"}, "velmora.sdb"),
                  Lines{"Rows Affected: 1"});
    ASSERT_EQ(Kvo({"insert into qj_bnr_ora values (\"full\",\"E\",\"ORA\",\"O1\",\"\",\"exp\",\"F\",\"\","
                   "\"\",\"\",\"\")"},
                  "velmora.sdb"),
              Lines{"Rows Affected: 1"});
    TFBrisaJobMain* w = Open();
    ASSERT_NE(w, nullptr);
    Type(w->CBPProcType, "DUMP_DATABASE");
    w->CBPProcTypeChange();
    EXPECT_EQ(w->EPParam2->text().toStdString(), Path("Data/..dmp.log"));
    dialogs_.Reset();
    w->CBPParam1DropDown();
    EXPECT_EQ(dialogs_.Messages(), Lines{"You must select DataSource First..."});
    Type(w->CBPDataSrc, "S1");
    w->CBPParam1DropDown();
    Settle(*w);
    EXPECT_EQ(Sent(), (Lines{"select * from qj_bnr_sqlsyb where srvrname = \"S1\"", "and dltype=\"DD\"",
                             "and srvrtype in (\"SYB\",\"old\")", "go"}));
    ASSERT_EQ(w->CBPParam1->count(), 2);
    EXPECT_EQ(w->CBPParam1->itemText(0), "halfway");
    EXPECT_EQ(w->CBPParam1->itemText(1), "nightly");
    Type(w->CBPParam1, "nightly");
    w->CBPParam1Change();
    EXPECT_EQ(w->EPParam2->text().toStdString(), Path("Data/S1.nightly.dmp.log"));
    struct stat st {};
    ASSERT_EQ(::stat(Path("Data").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    w->RBPOracle->setChecked(true);
    Type(w->CBPProcType, "EXPORT");
    w->CBPProcTypeChange();
    Type(w->CBPDataSrc, "O1");
    w->CBPParam1DropDown();
    Settle(*w);
    ASSERT_EQ(w->CBPParam1->count(), 1);
    EXPECT_EQ(w->CBPParam1->itemText(0), "full");
    // A data source the repository file could not compare is refused before anything runs.
    Type(w->CBPDataSrc, "my dsn");
    dialogs_.Reset();
    w->CBPParam1DropDown();
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_NE(dialogs_.Messages()[0].find("DataSource"), std::string::npos);
}

// A dated load job runs with nobody to ask which dump: one whose definition's suffix names an hour or
// minute, which the agent cannot find in a folder it cannot list, is refused when the job is added or
// edited, saying why, and nothing is stored; a suffix of the day is kept.
TEST_F(JobWindowTest, ALoadJobOfADumpNamedByTheHourIsRefusedWhenSaved) {
    NewRepo("brisajob.sdb", "BRISABASE");
    NewRepo("velmora.sdb", "SYBASE");
    for (const char* row :
         {"\"hourly\",\"LD\",\"SYB\",\"S1\",\"pubs2\",\"Load Database pubs2 From '/d/pubs2.dmp'\",\"F\",\"N\","
          "\"N\",\"YYMMDDHHMI\",\"\",\"\"",
          "\"nightly\",\"LD\",\"SYB\",\"S1\",\"pubs2\",\"Load Database pubs2 From '/d/pubs2.dmp'\",\"F\",\"N\","
          "\"N\",\"YYMMDD\",\"\",\"\""})
        ASSERT_EQ(Kvo({std::string("insert into qj_bnr_sqlsyb values (") + row + ")"}, "velmora.sdb"),
                  Lines{"Rows Affected: 1"});
    TFBrisaJobMain* w = Open();
    ASSERT_NE(w, nullptr);
    FillJob(*w, "LOAD_DATABASE", "S1", "restore");
    Type(w->CBPParam1, "hourly");
    w->CBPParam1Change();
    Type(w->EPParam2, "restore.log");
    Click(*w, &TFBrisaJobMain::SBAddClick);
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_NE(dialogs_.Messages()[0].find("YYMMDDHHMI names the hour or minute"), std::string::npos)
        << dialogs_.Messages()[0];
    EXPECT_EQ(Kvo({"select * from qj_procs "}).size(), 2u);
    Type(w->CBPParam1, "nightly");
    w->CBPParam1Change();
    Type(w->EPParam2, "restore.log");
    Click(*w, &TFBrisaJobMain::SBAddClick);
    EXPECT_EQ(dialogs_.Messages(), Lines{"Rows Affected: 1"});
    const std::string id = w->CBPJobID->currentText().toStdString();
    // An edit to the hourly definition is refused alike, the stored job left on the nightly one.
    Type(w->CBPJobID, id);
    w->CBPJobIDChange();
    Settle(*w);
    Type(w->CBPParam1, "hourly");
    Click(*w, &TFBrisaJobMain::SBEditClick);
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_NE(dialogs_.Messages()[0].find("names the hour or minute"), std::string::npos) << dialogs_.Messages()[0];
    const Lines rows = Kvo({"select * from qj_procs where jobid=" + id});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_NE(rows[1].find("~nightly~"), std::string::npos) << rows[1];
}

// An ASE transaction dump of a definition dated by the day writes one file a day, which ASE writes
// anew: a schedule running it more often (every 15 minutes) is refused when the schedule is saved, and
// when the job is moved onto such a definition while it has one; once a day is kept, and a suffix of
// the hour and minute takes any schedule.
TEST_F(JobWindowTest, ATransactionDumpRunMoreOftenThanItsFileNameChangesIsRefusedWhenSaved) {
    NewRepo("brisajob.sdb", "BRISABASE");
    NewRepo("velmora.sdb", "SYBASE");
    for (const char* row :
         {"\"daily\",\"DT\",\"SYB\",\"S1\",\"pubs2\",\"Dump Tran pubs2 To '/d/pubs2.trn'\",\"F\",\"N\","
          "\"N\",\"YYMMDD\",\"\",\"\"",
          "\"quarter\",\"DT\",\"SYB\",\"S1\",\"pubs2\",\"Dump Tran pubs2 To '/d/pubs2.trn'\",\"F\",\"N\","
          "\"N\",\"YYMMDDHHMI\",\"\",\"\""})
        ASSERT_EQ(Kvo({std::string("insert into qj_bnr_sqlsyb values (") + row + ")"}, "velmora.sdb"),
                  Lines{"Rows Affected: 1"});
    TFBrisaJobMain* w = Open();
    ASSERT_NE(w, nullptr);
    FillJob(*w, "DUMP_TRAN", "S1", "logs");
    Type(w->CBPParam1, "quarter");
    w->CBPParam1Change();
    Type(w->EPParam2, "logs.log");
    Click(*w, &TFBrisaJobMain::SBAddClick);
    ASSERT_EQ(dialogs_.Messages(), Lines{"Rows Affected: 1"});
    const std::string id = w->CBPJobID->currentText().toStdString();
    // Every 15 minutes: the hour and minute name a file each.
    Show(*w, w->TSSchedule);
    Type(w->CBSJobID, id);
    w->CBSJobIDChange();
    Settle(*w);
    w->RBOccursEvery->setChecked(true);
    w->EFreq->setValue(15);
    Click(*w, &TFBrisaJobMain::SBAddClick);
    ASSERT_EQ(dialogs_.Messages(), Lines{"Rows Affected: 1"});
    // The job moved onto the daily definition while it runs every 15 minutes: refused, kept as it was.
    Show(*w, w->TSProcess);
    Type(w->CBPJobID, id);
    w->CBPJobIDChange();
    Settle(*w);
    Type(w->CBPParam1, "daily");
    Click(*w, &TFBrisaJobMain::SBEditClick);
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_NE(dialogs_.Messages()[0].find(
                  "The job runs every 15 minutes, but its dump's date suffix YYMMDD names one file for a "
                  "day"),
              std::string::npos)
        << dialogs_.Messages()[0];
    EXPECT_NE(dialogs_.Messages()[0].find("YYMMDDHHMI"), std::string::npos) << dialogs_.Messages()[0];
    ASSERT_EQ(Kvo({"select * from qj_procs where jobid=" + id}).size(), 3u);
    EXPECT_NE(Kvo({"select * from qj_procs where jobid=" + id})[1].find("~quarter~"), std::string::npos);
    // Once a day suits the daily file: the job moves, and a schedule of every 15 minutes is then refused.
    Show(*w, w->TSSchedule);
    Type(w->CBSJobID, id);
    w->CBSJobIDChange();
    Settle(*w);
    w->RBOccurOnce->setChecked(true);
    w->DateTimePicker1->setTime(QTime(23, 0));
    Click(*w, &TFBrisaJobMain::SBEditClick);
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    Show(*w, w->TSProcess);
    Type(w->CBPJobID, id);
    w->CBPJobIDChange();
    Settle(*w);
    Type(w->CBPParam1, "daily");
    Click(*w, &TFBrisaJobMain::SBEditClick);
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0].find("runs every"), std::string::npos) << dialogs_.Messages()[0];
    Show(*w, w->TSSchedule);
    Type(w->CBSJobID, id);
    w->CBSJobIDChange();
    Settle(*w);
    w->RBOccursEvery->setChecked(true);
    w->EFreq->setValue(15);
    Click(*w, &TFBrisaJobMain::SBEditClick);
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_NE(dialogs_.Messages()[0].find("names one file for a day"), std::string::npos)
        << dialogs_.Messages()[0];
    const Lines schedule = Kvo({"select * from qj_schs where jobid=" + id});
    ASSERT_EQ(schedule.size(), 3u);
    EXPECT_NE(schedule[1].find("~99~"), std::string::npos) << schedule[1];
}

TEST_F(JobWindowTest, HostileValuesAreRefusedOrReportedAndNothingIsLost) {
    NewRepo("brisajob.sdb", "BRISABASE");
    TFBrisaJobMain* w = Open();
    ASSERT_NE(w, nullptr);
    Type(w->CBPProcType, "SQL_SCRIPT");
    w->CBPProcTypeChange();
    Type(w->CBPDataSrc, "S^1");
    // A line break would start another statement in the engine's script.
    w->CBPJobName->setEditText("a\ndelete from qj_procs");
    Click(*w, &TFBrisaJobMain::SBAddClick);
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_NE(dialogs_.Messages()[0].find("JobName"), std::string::npos);
    // A name longer than its column: refused with the column's width, and nothing stored.
    Type(w->CBPJobName, std::string(255, 'n'));
    Click(*w, &TFBrisaJobMain::SBAddClick);
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_NE(dialogs_.Messages()[0].find("qj_procs.jobname holds 30"), std::string::npos);
    EXPECT_EQ(Kvo({"select * from qj_procs "}).size(), 2u);
    // "^" and a single quote are plain text in the file repository.
    Type(w->CBPJobName, "it's ^ fine");
    Click(*w, &TFBrisaJobMain::SBAddClick);
    EXPECT_EQ(dialogs_.Messages(), Lines{"Rows Affected: 1"});
    const Lines rows = Kvo({"select * from qj_procs "});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_NE(rows[1].find("it's ^ fine"), std::string::npos);
}

// A bulk copy's direction is stored as bcp and the agent read it: "IN" and " Out " folded, anything
// else refused naming it, nothing stored.
TEST_F(JobWindowTest, ABulkCopysDirectionIsStoredFoldedOrRefused) {
    NewRepo("brisajob.sdb", "BRISABASE");
    TFBrisaJobMain* w = Open();
    ASSERT_NE(w, nullptr);
    FillJob(*w, "BCP", "S1", "copy");
    Type(w->CBPParam1, "pubs2..authors");
    Type(w->EPParam2, Path("Data"));
    w->CBPOutFmt->setEditText("sideways");
    Click(*w, &TFBrisaJobMain::SBAddClick);
    EXPECT_EQ(dialogs_.Messages(),
              Lines{"in/out: 'sideways' is no direction of a bulk copy; choose in or out"});
    EXPECT_EQ(Kvo({"select * from qj_procs "}).size(), 2u);
    for (const std::string& typed : {std::string("IN"), std::string(" Out ")}) {
        w->CBPOutFmt->setEditText(QString::fromStdString(typed));
        Click(*w, &TFBrisaJobMain::SBAddClick);
        EXPECT_EQ(dialogs_.Messages(), Lines{"Rows Affected: 1"}) << typed;
    }
    const Lines rows = Kvo({"select * from qj_procs "});
    ASSERT_EQ(rows.size(), 4u);
    // The direction is the row's last field.
    EXPECT_EQ(rows[1].substr(rows[1].rfind('~') + 1), "in") << rows[1];
    EXPECT_EQ(rows[2].substr(rows[2].rfind('~') + 1), "out") << rows[2];
}

TEST_F(JobWindowTest, AnOutputFileOfTheInstallIsRefusedWhenTheJobIsSaved) {
    NewRepo("brisajob.sdb", "BRISABASE");
    TFBrisaJobMain* w = Open();
    ASSERT_NE(w, nullptr);
    FillJob(*w, "SQL_SCRIPT", "S1", "report");
    for (const std::string& name : {std::string("velmora.sdb"), std::string("bin/kvosql"),
                                    std::string("../x"), std::string(".x"), Path("repo9")}) {
        Type(w->EPParam2, name);
        Click(*w, &TFBrisaJobMain::SBAddClick);
        ASSERT_EQ(dialogs_.Messages().size(), 1u) << name;
        EXPECT_NE(dialogs_.Messages()[0].find("choose another name"), std::string::npos) << name;
    }
    EXPECT_EQ(Kvo({"select * from qj_procs "}).size(), 2u);
    // The Data folder the window proposes, and a bare name beside the repositories, are kept.
    for (const std::string& name : {Path("Data/S1.htm"), std::string("report.htm")}) {
        Type(w->EPParam2, name);
        Click(*w, &TFBrisaJobMain::SBAddClick);
        EXPECT_EQ(dialogs_.Messages(), Lines{"Rows Affected: 1"}) << name;
    }
}

// DATABASE_GROWTH's lines as the agent writes them into the file repository, which refuses "~": each
// figure stays in its column under its own title, with the growth beside it; a row stored with
// blanks before is still read, a name with blanks whole.
TEST_F(JobWindowTest, HistoryShowsGrowthFromTheFileRepository) {
    NewRepo("brisajob.sdb", "BRISABASE");
    HistoryRun run{"BRISABASE", "4", "DATABASE_GROWTH", "12/15/2026", "07:00:00", "07:01:00", "Done", "ok"};
    const Lines report = {"my db~1000~200~80~4000", "my db~1000~150~85~4000", "my db~1000~100~90~4000"};
    for (size_t i = 0; i < report.size(); ++i) {
        run.start = "07:0" + std::to_string(i) + ":00";
        for (const Lines& batch : DetailHistoryBatches(run, {report[i]})) Kvo(batch);
    }
    Kvo({"insert into qj_hist_details values (4,\"DATABASE_GROWTH\",\"12/15/2026\",\"06:00:00\",\"06:01:00\","
         "\"old db 2000 500 75 4000\")"});
    TFBrisaJobMain* w = Open();
    ASSERT_NE(w, nullptr);
    StringGrid& g = DetailHistory(*w, "DATABASE_GROWTH", "4", "12/15/2026");
    ASSERT_EQ(g.ColCount(), 12);
    const Lines titles = {"Name", "DataSize", "Free", "%Full", "Max", "Growth%"};
    for (size_t i = 0; i < titles.size(); ++i) EXPECT_EQ(g.Cells(6 + static_cast<int>(i), 0), titles[i]);
    std::map<std::string, Lines> byFree;
    for (int r = 1; r < g.RowCount(); ++r)
        byFree[g.Cells(8, r)] = {g.Cells(6, r), g.Cells(7, r), g.Cells(9, r), g.Cells(10, r)};
    EXPECT_EQ(byFree["200"], (Lines{"my db", "1000", "80", "4000"}));
    EXPECT_EQ(byFree["100"], (Lines{"my db", "1000", "90", "4000"}));
    EXPECT_EQ(byFree["500"], (Lines{"old db", "2000", "75", "4000"}));
    // Against the name's first line: 150 of 200 free is 25 % grown.
    int grown = 0;
    for (int r = 1; r < g.RowCount(); ++r) grown += g.Cells(8, r) == "150" && g.Cells(11, r) == "25";
    EXPECT_EQ(grown, 1);
}

TEST_F(JobWindowTest, HistoryKeepsTheDateFormatAndItsDeleteSignalsNothing) {
    NewRepo("brisajob.sdb", "BRISABASE");
    Kvo({"insert into qj_hists values (4,\"12/15/2026\",\"07:00:00\",\"07:01:00\",\"Done\",\"ok\")"});
    Kvo({"insert into qj_hists values (4,\"12/14/2026\",\"07:00:00\",\"07:01:00\",\"Error\",\"no\")"});
    SetShortDateFormat("DD/MM/YYYY");
    TFBrisaJobMain* w = Open();
    ASSERT_NE(w, nullptr);
    Show(*w, w->TSHistory);
    EXPECT_EQ(ShortDateFormat(), "DD/MM/YYYY");
    EXPECT_EQ(w->EDate->text(), QDate::currentDate().toString("MM/dd/yyyy"));
    EXPECT_FALSE(w->SBList->isEnabled());
    EXPECT_FALSE(w->CBHPType->isEnabled());
    // Undated: every job that has runs.
    Type(w->EDate, "");
    w->CBHJobIDDropDown();
    Settle(*w);
    EXPECT_EQ(Sent(), (Lines{"select * from qj_hists", "where 1=1", "go"}));
    ASSERT_EQ(w->CBHJobID->count(), 1);
    Type(w->EDate, "12/15/2026");
    Type(w->CBHJobID, "4");
    w->CBHJobIDChange();
    Settle(*w);
    EXPECT_EQ(Cell(w->HistGrid, 0, 0), "Sr#");
    EXPECT_EQ(Cell(w->HistGrid, 6, 1), "ok");
    EXPECT_EQ(Cell(w->HistGrid, 1, 2), "");
    EXPECT_TRUE(w->SBDelete->isEnabled());
    fs::remove(Path("amd9.txt"));
    Click(*w, &TFBrisaJobMain::SBDeleteClick, {DialogAnswer::Button(DialogButton::Yes)});
    EXPECT_EQ(Sent(), (Lines{"delete from qj_hists", "where jobid=4", "and rundate=\"12/15/2026\"", "go"}));
    EXPECT_FALSE(fs::exists(Path("amd9.txt")));
    EXPECT_EQ(Kvo({"select * from qj_hists "}).size(), 3u);
    // A date in another form is refused before anything runs.
    Type(w->EDate, "15/12/2026");
    Click(*w, &TFBrisaJobMain::SBDeleteClick, {DialogAnswer::Button(DialogButton::Yes)});
    EXPECT_NE(dialogs_.Messages().back().find("MM/DD/YYYY"), std::string::npos);
    // Dates written later by any window keep the workbench's format.
    EXPECT_EQ(DateToStr(DateTime{2026, 12, 15}), "15/12/2026");
    SetShortDateFormat("MM/DD/YYYY");
}

TEST_F(JobWindowTest, HelpOpensTheSchedulerBody) {
    NewRepo("brisajob.sdb", "BRISABASE");
    TFBrisaJobMain* w = Open();
    ASSERT_NE(w, nullptr);
    w->SBHelpClick();
    EXPECT_EQ(Read("help9.txt"), "Tools\r\nscheduler\r\n");
    StringList help;
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadTextLines(std::string(VELMORA_SOURCE_DIR) + "/help/kvohelp.hlp", lines).ok());
    for (const std::string& l : lines) help.Add(l);
    const auto body = TopicBody(help, "scheduler");
    ASSERT_TRUE(body.has_value());
    ASSERT_GT(body->size(), 3u);
    EXPECT_EQ((*body)[1].text, "Job definitions");
    const std::vector<std::string> tools = SectionTopics(help, 2);
    EXPECT_NE(std::find(tools.begin(), tools.end(), "scheduler"), tools.end());
}

namespace {
// What an Add, Edit or Delete answers is shown without any password it quotes, and the agent is told
// only of a row that changed.
TEST_F(JobWindowTest, AnswersShowNoPasswordAndOnlyAChangeSignalsTheAgent) {
    NewRepo("brisajob.sdb", "BRISABASE");
    TFBrisaJobMain* w = Open();
    ASSERT_NE(w, nullptr);
    Show(*w, w->TSHost);
    const std::string longPassword = "Hx9" + std::string(40, 'q') + "^z";  // wider than host_pass holds
    const struct {
        const char* what;
        std::string password;
        bool stored;
    } cases[] = {
        {"a password too long for its column", longPassword, false},
        {"a password that fits", "Hx9 fits", true},
    };
    for (const auto& c : cases) {
        fs::remove(Path("amd9.txt"));
        Type(w->CBHHostName, "web01");
        Type(w->CBHLogin, "root");
        Type(w->EHPassword, c.password);
        Click(*w, &TFBrisaJobMain::SBAddClick);
        ASSERT_EQ(dialogs_.Messages().size(), 1u) << c.what;
        const std::string shown = dialogs_.Messages()[0];
        EXPECT_EQ(shown.find(c.password), std::string::npos) << c.what << ": " << shown;
        EXPECT_EQ(shown.find("qqqq"), std::string::npos) << c.what << ": " << shown;
        EXPECT_EQ(fs::exists(Path("amd9.txt")), c.stored) << c.what;
        EXPECT_EQ(shown == "Rows Affected: 1", c.stored) << c.what << ": " << shown;
        if (!c.stored) {
            EXPECT_NE(shown.find("at most 22 characters"), std::string::npos) << shown;
        }
    }
    // A job name wider than its column is refused: nothing is stored and the agent is not told.
    Show(*w, w->TSProcess);
    FillJob(*w, "AUDITING", "S1", std::string(255, 'n'));
    fs::remove(Path("amd9.txt"));
    Click(*w, &TFBrisaJobMain::SBAddClick);
    EXPECT_NE(dialogs_.Messages().at(0).find("JobName: 255 characters, where the job repository's column "
                                             "qj_procs.jobname holds 30"),
              std::string::npos)
        << dialogs_.Messages().at(0);
    EXPECT_FALSE(fs::exists(Path("amd9.txt")));
}

// Edit shows the whole answer, as Add and Delete do: the engine's refusal of a damaged row beside its
// count line, not the count alone, which would read as no such row.
TEST_F(JobWindowTest, EditOfADamagedRowShowsTheRefusal) {
    NewRepo("brisajob.sdb", "BRISABASE");
    TFBrisaJobMain* w = Open();
    ASSERT_NE(w, nullptr);
    Show(*w, w->TSHost);
    Type(w->CBHHostName, "web01");
    Type(w->CBHLogin, "root");
    Type(w->EHPassword, "pw");
    Click(*w, &TFBrisaJobMain::SBAddClick);
    ASSERT_EQ(dialogs_.Messages(), Lines{"Rows Affected: 1"});
    w->CBHHostNameDropDown();
    Settle(*w);
    Type(w->CBHHostName, "web01");
    w->CBHHostNameChange();
    // The index of qj_hosts now also names record 1, an index record.
    std::string bytes = Read("brisajob.sdb");
    const size_t end = bytes.find('\0', 254);
    const std::string index = bytes.substr(255, end - 255);
    const std::string pair = index.substr(0, index.find(',') + 1) + "1,";
    bytes.replace(end, pair.size(), pair);
    ASSERT_TRUE(WriteFileAtomic(Path("brisajob.sdb"), bytes, 0600).ok());
    Type(w->CBHLogin, "admin");
    fs::remove(Path("amd9.txt"));
    Click(*w, &TFBrisaJobMain::SBEditClick);
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_NE(dialogs_.Messages()[0].find("-> error: damaged index of qj_hosts"), std::string::npos)
        << dialogs_.Messages()[0];
    EXPECT_NE(dialogs_.Messages()[0].find("Rows Affected: 0"), std::string::npos);
    EXPECT_FALSE(fs::exists(Path("amd9.txt")));
}

// Add on the History tab runs the empty batch: its answer is shown, nothing changes, nobody is told.
TEST_F(JobWindowTest, AddOnTheHistoryTabRunsTheEmptyBatch) {
    NewRepo("brisajob.sdb", "BRISABASE");
    TFBrisaJobMain* w = Open();
    ASSERT_NE(w, nullptr);
    Show(*w, w->TSHistory);
    fs::remove(Path("qja9.sent"));
    fs::remove(Path("amd9.txt"));
    Click(*w, &TFBrisaJobMain::SBAddClick);
    EXPECT_EQ(Sent(), Lines{"go"});
    EXPECT_EQ(dialogs_.Messages(), Lines{"Rows Affected: 0"});
    EXPECT_FALSE(fs::exists(Path("amd9.txt")));
    EXPECT_FALSE(w->SBAdd->isEnabled());
}

// Another workbench on the same repository stores a new job whenever this one does, with the id it
// read (the highest plus one, the same), unless this one holds the job-id lock: played by a kvosql
// in front of the real one.
TEST_F(JobWindowTest, NoOtherWorkbenchStoresAJobWhileThisOneTakesItsId) {
    NewRepo("brisajob.sdb", "BRISABASE");
    const std::string real = std::string(VELMORA_BIN) + "/kvosql";
    fs::remove(Path("bin/kvosql"));
    ASSERT_TRUE(WriteFileAtomic(
                    Path("bin/kvosql"),
                    "#!/bin/sh\n"
                    "script=\"${1#*,}\"\n"
                    "if grep -q 'insert into qj_procs values (' \"$script\"; then\n"
                    "  if flock -n brisajob.sdb.lock true; then\n"
                    "    id=$(sed -n 's/^insert into qj_procs values (\\([0-9]*\\),.*/\\1/p' \"$script\")\n"
                    "    printf 'insert into qj_procs values (%s,\"SYBASE\",\"S2\",\"AUDITING\",\"theirs\","
                    "\"Y\",\"A\",\"ALL\",\"->ALL\",\"x\",1,\".htm\")\\ngo\\n' \"$id\" > other9.sql\n"
                    "    " +
                        real +
                        " brisajob.sdb,other9.sql\n"
                        "    echo stored >> other9.log\n"
                        "  else\n"
                        "    echo waited >> other9.log\n"
                        "  fi\n"
                        "fi\n"
                        "exec " +
                        real + " \"$@\"\n",
                    0700)
                    .ok());
    TFBrisaJobMain* w = Open();
    ASSERT_NE(w, nullptr);
    FillJob(*w, "AUDITING", "S1", "mine");
    Click(*w, &TFBrisaJobMain::SBAddClick);
    EXPECT_EQ(dialogs_.Messages(), Lines{"Rows Affected: 1"});
    EXPECT_EQ(Read("other9.log"), "waited\n");
    Lines ids;
    for (const std::string& line : DataLinesOf(Kvo({"select jobid from qj_procs"}))) ids.push_back(line);
    EXPECT_EQ(ids, Lines{w->CBPJobID->currentText().toStdString()});
}

// One schedule per job, what ever two windows do: the second window's Add for a job that has its row
// is refused saying so, and so is an id typed after Add was enabled for another; the repository keeps
// one row. A past single run is refused; a monthly day a month lacks is saved and said.
TEST_F(JobWindowTest, AJobGetsOneScheduleThatRuns) {
    NewRepo("brisajob.sdb", "BRISABASE");
    Kvo({"insert into qj_procs values (1,\"SYBASE\",\"S1\",\"AUDITING\",\"a\",\"Y\",\"A\",\"ALL\","
         "\"->ALL\",\"x\",1,\".htm\")"});
    Kvo({"insert into qj_procs values (2,\"SYBASE\",\"S1\",\"AUDITING\",\"b\",\"Y\",\"A\",\"ALL\","
         "\"->ALL\",\"x\",1,\".htm\")"});
    TFBrisaJobMain* first = Open();
    TFBrisaJobMain* second = Open();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    for (TFBrisaJobMain* w : {first, second}) {
        Show(*w, w->TSSchedule);
        Type(w->CBSJobID, "1");
        w->CBSJobIDChange();
        Settle(*w);
        EXPECT_TRUE(w->SBAdd->isEnabled());
    }
    Click(*first, &TFBrisaJobMain::SBAddClick);
    EXPECT_EQ(dialogs_.Messages(), Lines{"Rows Affected: 1"});
    Click(*second, &TFBrisaJobMain::SBAddClick);
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_NE(dialogs_.Messages()[0].find("JobID 1 has a row in qj_schs already"), std::string::npos)
        << dialogs_.Messages()[0];
    // Add enabled for job 2, then job 1's id typed.
    Type(second->CBSJobID, "2");
    second->CBSJobIDChange();
    Settle(*second);
    Type(second->CBSJobID, "1");
    Click(*second, &TFBrisaJobMain::SBAddClick);
    EXPECT_NE(dialogs_.Messages().at(0).find("JobID 1 has a row in qj_schs already"), std::string::npos);
    EXPECT_EQ(DataLinesOf(Kvo({"select jobid from qj_schs"})), Lines{"1"});

    // Job 2: a single run yesterday is refused; monthly on day 31 is saved and said.
    Type(second->CBSJobID, "2");
    second->RBOnce->setChecked(true);
    second->DateTimePicker4->setDate(QDate::currentDate().addDays(-1));
    Click(*second, &TFBrisaJobMain::SBAddClick);
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_NE(dialogs_.Messages()[0].find("has passed"), std::string::npos) << dialogs_.Messages()[0];
    second->RBMonthly->setChecked(true);
    second->EMonthly->setValue(31);
    Click(*second, &TFBrisaJobMain::SBAddClick);
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0],
              "Rows Affected: 1\nOn Day 31: in February, April, June, September and November, which have no "
              "day 31, the job runs on the month's last day.");
    EXPECT_EQ(DataLinesOf(Kvo({"select jobid from qj_schs"})), (Lines{"1", "2"}));
}

// The stub as the SQL Server repository "jobdsn" that brisajob.sdb's header names.
class ServerJobWindowTest : public JobWindowTest {
  protected:
    void SetUp() override {
        JobWindowTest::SetUp();
        ASSERT_TRUE(kvo::CreateRepositoryFile(Path("brisajob.sdb"),
                                              "~SQLSERVER~jobdsn~jobdb~sa~pw~~~14/12/2026 10:00:00")
                        .ok());
        stub_ = std::make_unique<odbcstub::StubFixture>(std::vector<std::string>{"SQL Server"});
        stub_->AddDataSource("jobdsn", "SQL Server");
        stub_->WriteScript(std::string(R"(
match regex ^use
end
match prefix select distinct * from qj_hist_details
  columns jobid INT | proctype VARCHAR(20) | rundate DATETIME | runstart VARCHAR(20) | runend VARCHAR(20) | name VARCHAR(30) | size VARCHAR(10) | free VARCHAR(10) | pct VARCHAR(10)
  row 4 | DATABASE_GROWTH | 2026-12-15 | 1 | 2 | TABLESPACE_NAME | SIZE | FREE | FULL_PCT
  row 4 | DATABASE_GROWTH | 2026-12-15 | 1 | 2 | A | 1000 | 200 | 80
  row 4 | DATABASE_GROWTH | 2026-12-15 | 1 | 2 | A | 1000 | 150 | 85
  row 4 | DATABASE_GROWTH | 2026-12-15 | 1 | 2 | A | 1000 | 100 | 90
end
match prefix select * from qj_hosts
  hold )") + Path("release") +
                           R"(
  columns type VARCHAR(10) | name VARCHAR(40) | login VARCHAR(30) | host_pass VARCHAR(40) | created VARCHAR(20)
  row Unix | h1 | root | pw | x
end
match prefix select toemail from qj_notis
  sleep 60000
  columns jobid INT
end
match prefix select max(jobid)
  columns INT
  row \N
end
match prefix select * from qj_procs
  columns jobid INT
end
match prefix select col_length('qj_hosts','host_pass')
  columns INT
  row 133
end
match prefix insert
  rowcount 1
end
match prefix update
  error 42000 102 [FreeTDS][SQL Server]Incorrect syntax near 'x'.
end
)");
    }
    void TearDown() override {
        std::ofstream(Path("release")).put('\n');
        JobWindowTest::TearDown();
        WaitForWorkerThreads(std::chrono::seconds(10));
    }
};

}  // namespace

TEST_F(ServerJobWindowTest, AddsOverTheDataSourceWithTheKindsQuotes) {
    TFBrisaJobMain* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Repo.type, "SQLSERVER");
    Show(*w, w->TSHost);
    Type(w->CBHHostName, "O'Hare");
    Type(w->CBHLogin, "root");
    Type(w->EHPassword, "pw");
    stub_->ClearLog();
    Click(*w, &TFBrisaJobMain::SBAddClick);
    EXPECT_EQ(dialogs_.Messages(), Lines{"Rows Affected: 1"});
    const Lines sent = stub_->Statements();
    // The host table is as wide as it is made now: only its width is read first.
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0], "use jobdb");
    EXPECT_EQ(sent[1], "select col_length('qj_hosts','host_pass')");
    EXPECT_EQ(sent[3].rfind("insert into qj_hosts values ('Unix',\r\n'O''Hare','root','#", 0), 0u)
        << sent[3];
    EXPECT_EQ(sent[3].find("'pw'"), std::string::npos) << sent[3];
    EXPECT_NE(stub_->ConnectionStrings().at(0).find("DSN=jobdsn;UID=sa;PWD=pw"), std::string::npos);

    // A failed update shows the server's message after its last "]".
    w->KeptRows = {"Unix", "O'Hare", "root", "old"};
    Click(*w, &TFBrisaJobMain::SBEditClick);
    EXPECT_EQ(dialogs_.Messages(), Lines{"Incorrect syntax near 'x'."});
}

// A server repository answers in values between "~", as the file repository does: a subject holding
// one is refused at entry, naming the field, and nothing is written.
TEST_F(ServerJobWindowTest, ANotificationValueHoldingTheSeparatorIsRefused) {
    TFBrisaJobMain* w = Open();
    ASSERT_NE(w, nullptr);
    Show(*w, w->TSNotify);
    Type(w->CBNJobID, "1");
    Type(w->CBNToEmail, "dba@example.com");
    Type(w->ENMailHost, "mx1");
    Type(w->ENSubject, "Nightly dump ~ pubs2");
    Type(w->ENAttempts, "3");
    stub_->ClearLog();
    dialogs_.Reset();
    Click(*w, &TFBrisaJobMain::SBAddClick);
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_NE(dialogs_.Messages()[0].find("Subject may not hold \"~\""), std::string::npos)
        << dialogs_.Messages()[0];
    for (const std::string& sent : stub_->Statements())
        EXPECT_EQ(sent.find("qj_notis"), std::string::npos) << sent;
}

// A server repository made before holds the host password 40 wide, room for six scrambled
// characters: before the first host write the column is widened, once for the window; a refused
// widening is said, and a password whose stored form is wider than the column kept is refused
// before it goes (ASE would cut it without a word), one that fits is written.
// On a server repository a schedule goes in one statement that inserts it only where the job has
// none; a job that has one is refused, saying so.
TEST_F(ServerJobWindowTest, AScheduleIsInsertedOnlyWhereTheJobHasNone) {
    TFBrisaJobMain* w = Open();
    ASSERT_NE(w, nullptr);
    Show(*w, w->TSSchedule);
    Type(w->CBSJobID, "7");
    stub_->ClearLog();
    Click(*w, &TFBrisaJobMain::SBAddClick);
    EXPECT_EQ(dialogs_.Messages(), Lines{"Rows Affected: 1"});
    // The job's process read first (a dump the schedule may not suit), then the one insert.
    Lines sent;
    for (const std::string& statement : stub_->Statements())
        if (statement.rfind("use ", 0) != 0) sent.push_back(statement);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].rfind("select * from qj_procs where jobid=7", 0), 0u) << sent[0];
    EXPECT_EQ(sent[1].rfind("insert into qj_schs select 7,'D','0 1 2 3 4 5 6','00:00:00','23:59:00',1,"
                            "'00:00:00','*',0,'",
                            0),
              0u)
        << sent[1];
    EXPECT_NE(sent[1].find("\r\nwhere not exists (select 1 from qj_schs where jobid=7)"), std::string::npos)
        << sent[1];
    // A server that finds the job's row: no row goes in.
    stub_->WriteScript(
        "match regex ^use\nend\nmatch prefix select * from qj_procs\n  columns jobid INT\nend\n"
        "match prefix insert into qj_schs select\n  rowcount 0\nend\n");
    TFBrisaJobMain* other = Open();
    ASSERT_NE(other, nullptr);
    Show(*other, other->TSSchedule);
    Type(other->CBSJobID, "7");
    Click(*other, &TFBrisaJobMain::SBAddClick);
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_NE(dialogs_.Messages()[0].find("JobID 7 has a row in qj_schs already"), std::string::npos)
        << dialogs_.Messages()[0];
}

TEST_F(ServerJobWindowTest, AHostTableMadeBeforeIsWidenedBeforeItsFirstWrite) {
    const std::string widen = "alter table qj_hosts alter column host_pass varchar(133) null";
    const std::string insertsFine = "match prefix insert\n  rowcount 1\nend\n";
    const std::string refusal =
        "The job repository's column qj_hosts.host_pass holds 40 characters and could not be widened to "
        "133: "
        "User does not have permission to perform this action.";
    const std::string tooWide =
        "Password (stored scrambled): 121 characters, where the job repository's column qj_hosts.host_pass "
        "holds 40; nothing was written";
    struct Case {
        const char* what;
        std::string script;  // the answers to the width and the alter
        Lines shown;         // of the first host, its password of 20 characters
        Lines sent;          // but "use" and the inserts
        bool written;        // the first host's insert went
    } cases[] = {
        {"narrow",
         "match prefix select col_length\n  columns INT\n  row 40\nend\nmatch prefix alter\nend\n",
         {"Rows Affected: 1"},
         {"select col_length('qj_hosts','host_pass')", widen},
         true},
        {"refused",
         "match prefix select col_length\n  columns INT\n  row 40\nend\nmatch prefix alter\n  error 42000 "
         "5011 [FreeTDS][SQL Server]User does not have permission to perform this action.\nend\n",
         {refusal, tooWide},
         {"select col_length('qj_hosts','host_pass')", widen},
         false},
        // Another owner's table: no width to read, nothing altered.
        {"not the login's",
         "match prefix select col_length\n  columns INT\n  row \\N\nend\n",
         {"Rows Affected: 1"},
         {"select col_length('qj_hosts','host_pass')"},
         true},
    };
    for (const Case& c : cases) {
        stub_->WriteScript("match regex ^use\nend\n" + c.script + insertsFine);
        TFBrisaJobMain* w = Open();
        ASSERT_NE(w, nullptr);
        Show(*w, w->TSHost);
        // The second host's password of six characters fits a column of 40.
        for (const auto& [host, password] :
             {std::pair{"web01", "a password of twenty"}, std::pair{"web02", "sixsix"}}) {
            Type(w->CBHHostName, host);
            Type(w->CBHLogin, "root");
            Type(w->EHPassword, password);
            stub_->ClearLog();
            Click(*w, &TFBrisaJobMain::SBAddClick);
            Lines sent;
            int inserts = 0;
            for (const std::string& statement : stub_->Statements()) {
                if (statement.rfind("insert into qj_hosts", 0) == 0) ++inserts;
                if (statement != "use jobdb" && statement.rfind("insert into qj_hosts", 0) != 0)
                    sent.push_back(statement);
            }
            const bool first = std::string(host) == "web01";
            // The second write of the window reads no width again.
            EXPECT_EQ(sent, first ? c.sent : Lines{}) << c.what << " " << host;
            EXPECT_EQ(dialogs_.Messages(), first ? c.shown : Lines{"Rows Affected: 1"})
                << c.what << " " << host;
            EXPECT_EQ(inserts, first && !c.written ? 0 : 1) << c.what << " " << host;
        }
        QPointer<TFBrisaJobMain> alive(w);
        w->CloseFrame();
        ASSERT_TRUE(PumpUntil([&] { return alive.isNull(); })) << c.what;
    }
}

// Another workbench took the id this one read: the job table's unique key refuses the insert, and
// the Add goes again with the next id.
TEST_F(ServerJobWindowTest, AnIdAnotherWorkbenchTookIsRefusedAndTheNextOneTaken) {
    stub_->WriteScript(R"(
match regex ^use
end
match prefix select max(jobid)
  columns INT
  row 1000
end
match regex insert into qj_procs values \(1001,
  error 23000 2627 [FreeTDS][SQL Server]Violation of UNIQUE KEY constraint. Cannot insert duplicate key.
end
match prefix insert
  rowcount 1
end
)");
    TFBrisaJobMain* w = Open();
    ASSERT_NE(w, nullptr);
    FillJob(*w, "AUDITING", "S1", "mine");
    stub_->ClearLog();
    Click(*w, &TFBrisaJobMain::SBAddClick);
    EXPECT_EQ(dialogs_.Messages(), Lines{"Rows Affected: 1"});
    EXPECT_EQ(w->CBPJobID->currentText(), "1002");
    Lines inserts;
    for (const std::string& sent : stub_->Statements())
        if (sent.rfind("insert", 0) == 0) inserts.push_back(sent.substr(0, sent.find(',') + 1));
    EXPECT_EQ(inserts, (Lines{"insert into qj_procs values (1001,", "insert into qj_procs values (1002,"}));
}

TEST_F(ServerJobWindowTest, AddOnTheHistoryTabSendsNothing) {
    TFBrisaJobMain* w = Open();
    ASSERT_NE(w, nullptr);
    Show(*w, w->TSHistory);
    stub_->ClearLog();
    fs::remove(Path("amd9.txt"));
    Click(*w, &TFBrisaJobMain::SBAddClick);
    EXPECT_EQ(dialogs_.Messages(), Lines{"Rows Affected: 0"});
    EXPECT_EQ(stub_->Statements(), Lines{});
    EXPECT_FALSE(fs::exists(Path("amd9.txt")));
}

TEST_F(ServerJobWindowTest, HistoryShowsGrowth) {
    TFBrisaJobMain* w = Open();
    ASSERT_NE(w, nullptr);
    Show(*w, w->TSHistory);
    w->RBDtlHist->setChecked(true);
    Type(w->CBHPType, "DATABASE_GROWTH");
    Type(w->CBHJobID, "4");
    stub_->ClearLog();
    w->CBHJobIDChange();
    Settle(*w);
    EXPECT_EQ(
        stub_->Statements().at(1),
        "select distinct * from qj_hist_details where jobid=4\r\nand convert(char(10),rundate,101)='" +
            w->EDate->text().toStdString() + "'");
    StringGrid& g = w->HistGrid->Grid();
    ASSERT_EQ(g.ColCount(), 11);
    EXPECT_EQ(g.Cells(7, 0), "DataSize");
    EXPECT_EQ(g.Cells(10, 0), "Growth%");
    EXPECT_EQ(g.Cells(10, 2), "");
    EXPECT_EQ(g.Cells(10, 3), "25");
    EXPECT_EQ(g.Cells(10, 4), "50");
}

// An Oracle line holds the tablespace's maximum after its percent: each title stands over its own
// figure, the growth in a column of its own.
TEST_F(ServerJobWindowTest, HistoryTitlesStandOverTheLinesOwnColumns) {
    stub_->WriteScript(R"(
match regex ^use
end
match prefix select distinct * from qj_hist_details
  columns jobid INT | proctype VARCHAR(20) | rundate DATETIME | runstart VARCHAR(20) | runend VARCHAR(20) | resultstr VARCHAR(150)
  row 4 | DATABASE_GROWTH | 2026-12-15 | 1 | 2 | USERS~1000~200~80~4000
  row 4 | DATABASE_GROWTH | 2026-12-15 | 2 | 3 | USERS~1000~150~85~4000
end
)");
    TFBrisaJobMain* w = Open();
    ASSERT_NE(w, nullptr);
    StringGrid& g = DetailHistory(*w, "DATABASE_GROWTH", "4");
    ASSERT_EQ(g.ColCount(), 12);
    const std::pair<const char*, const char*> columns[] = {
        {"Name", "USERS"}, {"DataSize", "1000"}, {"Free", "200"}, {"%Full", "80"}, {"Max", "4000"}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(g.Cells(6 + i, 0), columns[i].first);
        EXPECT_EQ(g.Cells(6 + i, 1), columns[i].second);
    }
    EXPECT_EQ(g.Cells(11, 0), "Growth%");
    EXPECT_EQ(g.Cells(11, 2), "25");
}

TEST_F(ServerJobWindowTest, ARunIsCancelledRefusedTwiceAndSurvivesCloses) {
    TFBrisaJobMain* w = Open();
    ASSERT_NE(w, nullptr);
    Show(*w, w->TSHost);
    // Cancel during a statement the server never lets go: the window stays, the run is dropped.
    QTimer::singleShot(300, w, [this, w] {
        EXPECT_TRUE(w->RunInProgress());
        EXPECT_FALSE(w->PageControl7->isEnabled());
        // A second request while it lasts is refused with a message.
        dialogs_.Reset();
        w->CBPJobIDDropDown();
        EXPECT_EQ(dialogs_.Messages().size(), 1u);
        w->SBCancelClick();
    });
    w->CBHHostNameDropDown();
    EXPECT_FALSE(w->RunInProgress());
    EXPECT_TRUE(w->PageControl7->isEnabled());
    EXPECT_EQ(w->CBHHostName->count(), 0);

    // The time-out setting ends a statement the server is slow to answer.
    ScopedEnv registryFile("VELMORA_REGISTRY", Path("registry.ini"));
    Registry registry(RootKey::LocalMachine);
    ASSERT_TRUE(registry.OpenKey("SOFTWARE\\Velmora2.0", true).ok());
    ASSERT_TRUE(registry.WriteString("ClientTimeout", "1").ok());
    Show(*w, w->TSNotify);
    dialogs_.Reset();
    w->CBNToEmailDropDown();
    Settle(*w);
    ASSERT_FALSE(dialogs_.Messages().empty());
    EXPECT_NE(dialogs_.Messages().back().find("within 1 s"), std::string::npos);

    // The window's close during a run: asked, the run stopped, the window gone.
    Show(*w, w->TSHost);
    QPointer<TFBrisaJobMain> alive(w);
    dialogs_.Reset();
    dialogs_.Answer(DialogAnswer::Button(DialogButton::Yes));
    QTimer::singleShot(300, w, [w] { w->CloseFrame(); });
    w->CBHHostNameDropDown();
    EXPECT_TRUE(PumpUntil([&] { return alive.isNull(); }));
}

// A Delete, an Edit and an Add whose statement the server holds past a Cancel, the window's close or
// the workbench's, and carries out after all: a second request meanwhile is refused and sends
// nothing, and since the window cannot know what the repository now holds, the agent is told to read
// its job lists again (amd9.txt), so it never runs a job deleted or changed behind its back.
TEST_F(ServerJobWindowTest, AWriteWhoseAnswerNeverCameStillSignalsTheAgent) {
    enum class End { Cancel, Close, Exit };
    const std::string gate = Path("written");
    const std::string script =
        "match regex ^use\nend\nmatch prefix select max(jobid)\n  columns INT\n"
        "  row 7\nend\nmatch regex ^(delete|update|insert)\n  finish " +
        gate + "\n  rowcount 1\nend\n";
    struct Case {
        const char* what;
        void (TFBrisaJobMain::*click)();
        const char* statement;
        End end;
    } cases[] = {
        {"delete, cancelled", &TFBrisaJobMain::SBDeleteClick, "delete from qj_procs", End::Cancel},
        {"edit, closed", &TFBrisaJobMain::SBEditClick, "update qj_procs", End::Close},
        {"add, workbench closed", &TFBrisaJobMain::SBAddClick, "insert into qj_procs", End::Exit},
        {"add, cancelled", &TFBrisaJobMain::SBAddClick, "insert into qj_procs", End::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(gate);
        stub_->WriteScript(script);
        TFBrisaJobMain* w = Open();
        ASSERT_NE(w, nullptr);
        QPointer<TFBrisaJobMain> alive(w);
        FillJob(*w, "AUDITING", "S1", "nightly");
        Type(w->CBPJobID, "7");
        w->KeptRows = {"7", "SYBASE", "S1", "AUDITING", "old"};
        fs::remove(Path("amd9.txt"));
        stub_->ClearLog();
        size_t writes = 0;
        bool refused = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, w, [&] {
            if (!SentStartingWith(c.statement)) return;
            poll.stop();
            writes = stub_->Statements().size();
            // A second request while the write lasts.
            dialogs_.Reset();
            w->SBListClick();
            refused = dialogs_.Messages().size() == 1;
            if (c.end == End::Cancel) w->SBCancelClick();
            if (c.end == End::Close) {
                dialogs_.Answer(DialogAnswer::Button(DialogButton::Yes));
                w->CloseFrame();
            }
            if (c.end == End::Exit) CloseModuleWindowsForExit(*form_->MdiArea);
        });
        poll.start(10);
        dialogs_.Reset();
        dialogs_.Answer(DialogAnswer::Button(DialogButton::Yes));
        (w->*c.click)();
        EXPECT_TRUE(refused);
        EXPECT_EQ(stub_->Statements().size(), writes);
        EXPECT_EQ(Read("amd9.txt"), "changed\r\n");
        // The agent reads its lists at once; the repository makes the change only later.
        fs::remove(Path("amd9.txt"));
        std::ofstream(gate) << "go";
        if (c.end == End::Cancel) {
            ASSERT_TRUE(alive);
            EXPECT_FALSE(w->RunInProgress());
            EXPECT_TRUE(w->PageControl7->isEnabled());
            w->CloseFrame();
        }
        EXPECT_TRUE(PumpUntil([&] { return alive.isNull(); }));
        SetModuleWindowsClosing(false);
        EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(30)));
        EXPECT_EQ(Read("amd9.txt"), "changed\r\n");
    }
}

TEST_F(ServerJobWindowTest, TheWorkbenchsCloseEndsARun) {
    TFBrisaJobMain* w = Open();
    ASSERT_NE(w, nullptr);
    Show(*w, w->TSHost);
    QPointer<TFBrisaJobMain> alive(w);
    QTimer::singleShot(300, form_.get(), [this] { CloseModuleWindowsForExit(*form_->MdiArea); });
    w->CBHHostNameDropDown();
    EXPECT_TRUE(PumpUntil([&] { return alive.isNull(); }));
}

// Pictures of the five tabs, for a look under Xvfb (VELMORA_SCREENSHOT_DIR names where they go).
TEST_F(JobWindowTest, Pictures) {
    if (!adminwindow::ShotsWanted()) GTEST_SKIP();
    NewRepo("brisajob.sdb", "BRISABASE");
    Kvo({"insert into qj_hosts values (\"Unix\",\"web01\",\"root\",\"pw\",\"12/15/2026 07:00:00\")"});
    Kvo(
        {"insert into qj_procs values "
         "(1,\"Unix\",\"web01\",\"FTP\",\"nightly\",\"Y\",\"A\",\"GET\",\"->/d/x\","
         "\"12/15/2026 07:00:00\",1,\".htm\")"});
    TFBrisaJobMain* w = Open();
    ASSERT_NE(w, nullptr);
    const std::string dir = std::getenv("VELMORA_SCREENSHOT_DIR");
    for (QWidget* tab : {w->TSHost, w->TSProcess, w->TSSchedule, w->TSNotify, w->TSHistory}) {
        Show(*w, tab);
        if (tab == w->TSProcess) {
            Type(w->CBPJobID, "1");
            w->CBPJobIDChange();
        }
        if (tab != w->TSHistory) w->SBListClick();
        Settle(*w);
        // The window opens maximised; its frame gives it a workbench's room.
        QWidget* frame = w->parentWidget() ? w->parentWidget() : w;
        frame->resize(1000, 640);
        w->show();
        Settle(*w);
        w->grab().save(QString::fromStdString(dir + "/jobs-" + tab->objectName().toStdString() + ".png"));
    }
}
