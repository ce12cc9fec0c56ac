// The FTP client against a real server on loopback: listings and names with blanks, byte-identical
// transfers both ways, deletes, a refused login, a command the server does not support, a cancel
// while data flows, and a server that stops answering.
#include "common/ftp/ftpclient.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "common/ftp/ftpfetch.h"
#include "platform/files/files.h"
#include "tests/support/ftpserver/ftpserver.h"
#include "tests/support/rescue.h"
#include "tests/support/tempdir.h"
#include "tests/support/waitfor.h"

namespace fs = std::filesystem;

namespace {

const char* const kPassword = "pw 9\"x";

size_t Count(const std::string& text, const std::string& word) {
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++n;
    return n;
}

// Every byte value, line ends of all three kinds among them.
std::string BinaryBytes(size_t size) {
    std::string bytes;
    for (size_t i = 0; bytes.size() < size; ++i) {
        bytes += static_cast<char>(i * 7 % 256);
        if (i % 97 == 0) bytes += "\r\n";
        if (i % 89 == 0) bytes += "\n\r";
    }
    return bytes;
}

std::string Bytes(const std::string& path) {
    std::string text;
    EXPECT_TRUE(ReadFileText(path, text).ok()) << path;
    return text;
}

class FtpClientTest : public ::testing::Test {
  protected:
    FtpClientTest() : tmp_("velmora-ftp-"), server_(tmp_.path()) {}

    void SetUp() override {
        fs::create_directories(Root("my dir"));
        fs::create_directories(Root("sub"));
        ASSERT_TRUE(WriteFileAtomic(Root("a.sql"), "select 1\r\ngo\r\n").ok());
        ASSERT_TRUE(WriteFileAtomic(Root("my dir/a b.txt"), "blank\r\n").ok());
        ASSERT_TRUE(WriteFileAtomic(Root("sub/50%;type=a.txt"), "odd\n").ok());
        server_.AddUser({"dba", kPassword, Root(""), "elradfmw"});
    }

    void StartServer() { ASSERT_TRUE(server_.Start().ok()) << server_.Log(); }

    std::string Root(const std::string& name) const { return tmp_ / ("root/" + name); }
    std::string Local(const std::string& name) const { return tmp_ / name; }

    void Connect(FtpClient& client) {
        Status st = client.Connect("127.0.0.1", server_.port(), "dba", kPassword);
        ASSERT_TRUE(st.ok()) << st.message() << "\n" << server_.Log();
    }

    // The notifications a client raised, one word each, in order.
    FtpNotifications Recorder() {
        FtpNotifications n;
        auto word = [this](const std::string& w) { return [this, w] { events_.push_back(w); }; };
        auto command = [this](const std::string& w) {
            return [this, w](FtpCommand c) { events_.push_back(w + " " + std::to_string(int(c))); };
        };
        n.hostResolved = word("resolved");
        n.invalidHost = word("invalid host");
        n.connectionFailed = word("connection failed");
        n.connected = word("connected");
        n.disconnected = word("disconnected");
        n.authenticationFailed = word("login refused");
        n.error = [this](int code, const std::string&) {
            events_.push_back("error " + std::to_string(code));
        };
        n.failure = command("failure");
        n.unsupported = command("unsupported");
        n.success = command("success");
        n.listItem = [this](const std::string& line) { listed_.push_back(line); };
        n.transactionStart = word("start");
        n.transactionStop = word("stop");
        n.packetReceived = [this] { ++received_; };
        n.packetSent = [this] { ++sent_; };
        return n;
    }

    TempDir tmp_;
    ftpserver::FtpServer server_;
    std::vector<std::string> events_;
    std::vector<std::string> listed_;
    int received_ = 0, sent_ = 0;
};

bool EndsWith(const std::string& line, const std::string& tail) {
    return line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(FtpClientTest, ListsAndWalksDirectoriesWithBlanksInNames) {
    StartServer();
    FtpClient client;
    client.SetNotifications(Recorder());
    Connect(client);
    EXPECT_TRUE(client.Connected());
    EXPECT_EQ(client.Directory(), "/");
    EXPECT_EQ(events_, (std::vector<std::string>{"resolved", "connected"}));

    std::vector<std::string> lines;
    ASSERT_TRUE(client.List(lines).ok());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(listed_, lines);
    int dirs = 0;
    for (const std::string& l : lines) {
        EXPECT_EQ(l.find('\r'), std::string::npos);
        if (l[0] == 'd') ++dirs;
    }
    EXPECT_EQ(dirs, 2);
    EXPECT_TRUE(EndsWith(lines[1], " my dir") || EndsWith(lines[0], " my dir")) << lines[0];
    EXPECT_GT(client.TotalBytes(), 0);

    ASSERT_TRUE(client.ChangeDir("my dir").ok());
    EXPECT_EQ(client.Directory(), "/my dir");
    std::string pwd;
    ASSERT_TRUE(client.CurrentDir(pwd).ok());
    EXPECT_EQ(pwd, "/my dir");
    std::vector<std::string> names;
    ASSERT_TRUE(client.NameList(names).ok());
    EXPECT_EQ(names, std::vector<std::string>{"a b.txt"});
    ASSERT_TRUE(client.Get("a b.txt", Local("a b.txt")).ok());
    EXPECT_EQ(Bytes(Local("a b.txt")), "blank\r\n");

    // "%" and ";" reach the server as they are; "..", relative and absolute paths as the server reads them.
    ASSERT_TRUE(client.ChangeDir("../sub").ok());
    EXPECT_EQ(client.Directory(), "/sub");
    ASSERT_TRUE(client.Get("50%;type=a.txt", Local("odd.txt")).ok());
    EXPECT_EQ(Bytes(Local("odd.txt")), "odd\n");
    ASSERT_TRUE(client.Get("/a.sql", Local("a.sql")).ok());
    EXPECT_EQ(Bytes(Local("a.sql")), "select 1\r\ngo\r\n");

    // A directory that is not there leaves the tracked one as it was.
    events_.clear();
    Status missing = client.ChangeDir("/none");
    EXPECT_FALSE(missing.ok());
    EXPECT_NE(missing.message().find("550"), std::string::npos) << missing.message();
    EXPECT_EQ(events_, std::vector<std::string>{"failure 0"});
    EXPECT_EQ(client.Directory(), "/sub");

    ASSERT_TRUE(client.Quit().ok());
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(events_.back(), "disconnected");
    EXPECT_EQ(client.List(lines).message(), "Error: not connected to an FTP host");
}

TEST_F(FtpClientTest, LineBreaksInNamesAreRefusedBeforeAnythingIsSent) {
    StartServer();
    FtpClient client;
    Connect(client);
    ASSERT_TRUE(WriteFileAtomic(Local("x"), "x").ok());
    for (const std::string& name :
         {std::string("a.sql\r\nDELE a.sql"), std::string("a\nb"), std::string("a\rb")}) {
        EXPECT_FALSE(client.Delete(name).ok());
        EXPECT_FALSE(client.Get(name, Local("y")).ok());
        EXPECT_FALSE(client.Put(Local("x"), name).ok());
        EXPECT_FALSE(client.ChangeDir(name).ok());
    }
    EXPECT_TRUE(fs::exists(Root("a.sql")));
    EXPECT_FALSE(fs::exists(Local("y")));
    EXPECT_EQ(server_.Log().find("DELE"), std::string::npos);
}

TEST_F(FtpClientTest, GetAndPutKeepEveryByte) {
    StartServer();
    const std::string bytes = BinaryBytes(300 * 1024);
    ASSERT_NE(bytes.find("\r\n"), std::string::npos);
    ASSERT_TRUE(WriteFileAtomic(Local("up.bin"), bytes).ok());
    FtpClient client;
    client.SetNotifications(Recorder());
    Connect(client);

    ASSERT_TRUE(client.Put(Local("up.bin"), "sub/up.bin").ok());
    EXPECT_EQ(Bytes(Root("sub/up.bin")), bytes);
    EXPECT_EQ(client.BytesSent(), static_cast<long long>(bytes.size()));
    EXPECT_EQ(client.TotalBytes(), static_cast<long long>(bytes.size()));
    EXPECT_GT(sent_, 0);

    // The local file it replaces keeps its mode.
    ASSERT_TRUE(WriteFileAtomic(Local("down.bin"), "old", 0640).ok());
    ASSERT_TRUE(client.Get("/sub/up.bin", Local("down.bin")).ok());
    EXPECT_EQ(Bytes(Local("down.bin")), bytes);
    EXPECT_EQ(client.BytesReceived(), static_cast<long long>(bytes.size()));
    EXPECT_EQ(client.TotalBytes(), static_cast<long long>(bytes.size()));
    EXPECT_GT(received_, 0);
    struct stat st {};
    ASSERT_EQ(::stat(Local("down.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // A failed download leaves the local file whole and no temporary beside it.
    EXPECT_FALSE(client.Get("/sub/missing.bin", Local("down.bin")).ok());
    EXPECT_EQ(Bytes(Local("down.bin")), bytes);
    int files = 0;
    for (const auto& e : fs::directory_iterator(tmp_.path())) files += e.is_regular_file();
    EXPECT_EQ(files, 2 + 3) << "up.bin, down.bin and the server's settings, port and log";

    // ASCII is asked for when set; the listing stays readable either way.
    client.SetTransferType(FtpTransferType::Ascii);
    ASSERT_TRUE(client.Get("/a.sql", Local("a.sql")).ok());
    EXPECT_NE(server_.Log().find("TYPE A"), std::string::npos);
}

TEST_F(FtpClientTest, DeleteCarriesTheAbsolutePath) {
    StartServer();
    FtpClient client;
    client.SetNotifications(Recorder());
    Connect(client);
    ASSERT_TRUE(client.ChangeDir("my dir").ok());
    events_.clear();
    ASSERT_TRUE(client.Delete("a b.txt").ok());
    EXPECT_FALSE(fs::exists(Root("my dir/a b.txt")));
    EXPECT_NE(server_.Log().find("DELE /my dir/a b.txt"), std::string::npos) << server_.Log();
    EXPECT_EQ(events_, std::vector<std::string>{"success 2"});

    events_.clear();
    Status gone = client.Delete("a b.txt");
    EXPECT_FALSE(gone.ok());
    EXPECT_NE(gone.message().find("550"), std::string::npos) << gone.message();
    EXPECT_EQ(events_, std::vector<std::string>{"failure 2"});
    EXPECT_EQ(client.LastReply().substr(0, 3), "550");
}

TEST_F(FtpClientTest, ACommandTheServerDoesNotKnowIsUnsupported) {
    server_.Answer("DELE", "502 Command not implemented.");
    StartServer();
    FtpClient client;
    client.SetNotifications(Recorder());
    Connect(client);
    events_.clear();
    Status st = client.Delete("/a.sql");
    EXPECT_FALSE(st.ok());
    EXPECT_NE(st.message().find("502 Command not implemented."), std::string::npos) << st.message();
    EXPECT_EQ(client.LastCode(), CURLE_QUOTE_ERROR);
    EXPECT_EQ(events_, (std::vector<std::string>{"unsupported 2", "failure 2"}));
    EXPECT_TRUE(fs::exists(Root("a.sql")));
    // The connection goes on.
    std::vector<std::string> lines;
    EXPECT_TRUE(client.List(lines).ok());
}

TEST_F(FtpClientTest, ARefusedLoginIsReportedAsSuchWithoutThePassword) {
    StartServer();
    FtpClient client;
    client.SetNotifications(Recorder());
    const std::string wrong = "s3cret wrong";
    Status st = client.Connect("127.0.0.1", server_.port(), "dba", wrong);
    EXPECT_FALSE(st.ok());
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(client.LastCode(), CURLE_LOGIN_DENIED);
    EXPECT_NE(st.message().find("refused the login"), std::string::npos) << st.message();
    EXPECT_NE(st.message().find("530"), std::string::npos) << st.message();
    EXPECT_EQ(st.message().find(wrong), std::string::npos);
    EXPECT_EQ(events_, (std::vector<std::string>{"resolved", "login refused"}));

    // The right password afterwards connects.
    Connect(client);
    EXPECT_TRUE(client.Connected());
    EXPECT_FALSE(client.Connect("127.0.0.1", server_.port(), "dba", kPassword).ok());
}

TEST_F(FtpClientTest, NoServerAndNoHostEndTheConnect) {
    FtpClient client;
    client.SetNotifications(Recorder());
    // A port nothing listens on: the server was never started.
    Status st = client.Connect("127.0.0.1", 1, "dba", kPassword);
    EXPECT_FALSE(st.ok());
    EXPECT_NE(st.message().find("unable to connect to host 127.0.0.1"), std::string::npos) << st.message();
    EXPECT_EQ(events_.back(), "connection failed");
    events_.clear();
    EXPECT_FALSE(client.Connect("no-such-host.invalid", 21, "dba", kPassword).ok());
    EXPECT_EQ(events_, std::vector<std::string>{"invalid host"});
    EXPECT_FALSE(client.Connect("a/b@c", 21, "dba", kPassword).ok());
}

TEST_F(FtpClientTest, ACancelEndsATransferAndASecondOperationIsRefusedMeanwhile) {
    server_.Throttle(32 * 1024);
    StartServer();
    ASSERT_TRUE(WriteFileAtomic(Root("big.bin"), BinaryBytes(1024 * 1024)).ok());
    std::atomic<bool> cancel{false};
    FtpClient client({}, &cancel);
    Connect(client);

    auto running = std::async(std::launch::async, [&] { return client.Get("big.bin", Local("big.bin")); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (client.BytesReceived() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GT(client.BytesReceived(), 0);
    EXPECT_TRUE(client.Busy());
    std::vector<std::string> lines;
    EXPECT_EQ(client.List(lines).message(), "Error: the FTP connection is busy with another operation");
    EXPECT_FALSE(client.Quit().ok());

    // The throttled transfer would take half a minute: a cancel not seen lets it end whole.
    cancel = true;
    ASSERT_EQ(running.wait_for(std::chrono::minutes(2)), std::future_status::ready);
    Status st = running.get();
    EXPECT_EQ(st.message(), "Error: FTP download of big.bin cancelled");
    EXPECT_LT(client.BytesReceived(), 1024 * 1024);
    EXPECT_FALSE(fs::exists(Local("big.bin")));
    EXPECT_FALSE(client.Busy());

    // Still connected: libcurl logs in again behind the client.
    cancel = false;
    EXPECT_TRUE(client.Connected());
    ASSERT_TRUE(client.List(lines).ok());
    EXPECT_EQ(lines.size(), 4u);
}

// An upload cut midway, by a cancel or by the host going away, leaves the host's file as it was:
// the bytes go to a temporary name first, renamed over the file only once whole; after a cancel
// the temporary is gone too.
TEST_F(FtpClientTest, AnUploadCutMidwayLeavesTheHostsFileWhole) {
    server_.Throttle(64 * 1024);
    StartServer();
    const std::string old = "last night's dump";
    ASSERT_TRUE(WriteFileAtomic(Root("sub/sales.dmp"), old).ok());
    ASSERT_TRUE(WriteFileAtomic(Local("sales.dmp"), BinaryBytes(1024 * 1024)).ok());
    const auto hostFiles = [this] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(Root("sub")))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = hostFiles();
    for (const bool stopServer : {false, true}) {
        SCOPED_TRACE(stopServer ? "host gone" : "cancel");
        std::atomic<bool> cancel{false};
        FtpClient client({}, &cancel);
        Connect(client);
        auto running =
            std::async(std::launch::async, [&] { return client.Put(Local("sales.dmp"), "sub/sales.dmp"); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (client.BytesSent() < 128 * 1024 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_GE(client.BytesSent(), 128 * 1024);
        if (stopServer)
            server_.Stop();
        else
            cancel = true;
        ASSERT_EQ(running.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        const Status put = running.get();
        EXPECT_FALSE(put.ok());
        // Compared whole, not printed: a failure would show a megabyte of binary.
        EXPECT_TRUE(Bytes(Root("sub/sales.dmp")) == old);
        if (!stopServer) EXPECT_EQ(hostFiles(), before) << server_.Log();
        // A part the host keeps, gone before it could be removed, is named.
        if (stopServer) {
            std::string part;
            for (const std::string& name : hostFiles())
                if (std::find(before.begin(), before.end(), name) == before.end()) part = name;
            ASSERT_FALSE(part.empty());
            EXPECT_NE(put.message().find("the part /sub/" + part + " may be left on the host"),
                      std::string::npos)
                << put.message();
        }
    }
}

// A whole upload replaces the host's file in one rename.
TEST_F(FtpClientTest, AWholeUploadIsRenamedOverTheHostsFile) {
    StartServer();
    ASSERT_TRUE(WriteFileAtomic(Root("sub/sales.dmp"), "old").ok());
    ASSERT_TRUE(WriteFileAtomic(Local("sales.dmp"), "new dump").ok());
    FtpClient client;
    Connect(client);
    ASSERT_TRUE(client.Put(Local("sales.dmp"), "sub/sales.dmp").ok());
    EXPECT_EQ(Bytes(Root("sub/sales.dmp")), "new dump");
    const std::string log = server_.Log();
    EXPECT_NE(log.find("STOR .sales.dmp."), std::string::npos) << log;
    EXPECT_NE(log.find("RNTO sales.dmp"), std::string::npos) << log;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Root("sub"))) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"50%;type=a.txt", "sales.dmp"}));
}

// A host that renames over no file (it takes the RNFR, refuses the RNTO): its file goes only then,
// and the whole upload takes its name.
TEST_F(FtpClientTest, AHostThatRenamesOverNoFileGetsTheWholeUploadUnderItsName) {
    server_.RefuseRenameOverFile();
    StartServer();
    ASSERT_TRUE(WriteFileAtomic(Root("sub/sales.dmp"), "last night").ok());
    ASSERT_TRUE(WriteFileAtomic(Local("sales.dmp"), "tonight").ok());
    FtpClient client;
    Connect(client);
    const Status put = client.Put(Local("sales.dmp"), "sub/sales.dmp");
    ASSERT_TRUE(put.ok()) << put.message() << server_.Log();
    EXPECT_EQ(Bytes(Root("sub/sales.dmp")), "tonight");
    EXPECT_NE(server_.Log().find("DELE sales.dmp"), std::string::npos);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Root("sub"))) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"50%;type=a.txt", "sales.dmp"}));
}

// A host that renames nothing (a login without the right to rename, one that may delete and a
// store-only drop folder that may neither rename nor delete): a new name is stored under its own name,
// nothing being there to replace, and no part is left; over a file that is there the upload is
// refused before any byte is sent, the host's file as it was. A host that renames keeps the upload
// under a part of its own until it is whole, a new name too.
TEST_F(FtpClientTest, AHostThatRenamesNothingGetsNewNamesAndKeepsItsFiles) {
    server_.AddUser({"nodrename", kPassword, Root(""), "elradw"});
    server_.AddUser({"storeonly", kPassword, Root(""), "elrw"});
    StartServer();
    ASSERT_TRUE(WriteFileAtomic(Local("sales.dmp"), "tonight").ok());
    struct Case {
        const char* login;
        const char* remote;
        bool existing;
        bool stored;
    } cases[] = {
        {"storeonly", "sub/sales.dmp", false, true}, {"storeonly", "sales.dmp", false, true},
        {"nodrename", "sub/sales.dmp", false, true}, {"storeonly", "sub/sales.dmp", true, false},
        {"nodrename", "sub/sales.dmp", true, false}, {"dba", "sub/sales.dmp", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.login) + " " + c.remote + (c.existing ? " over a file" : " new"));
        fs::remove(Root(c.remote));
        if (c.existing) ASSERT_TRUE(WriteFileAtomic(Root(c.remote), "last night").ok());
        const size_t logBefore = server_.Log().size();
        FtpClient client;
        ASSERT_TRUE(client.Connect("127.0.0.1", server_.port(), c.login, kPassword).ok());
        const Status put = client.Put(Local("sales.dmp"), c.remote);
        const std::string log = server_.Log().substr(logBefore);
        EXPECT_EQ(put.ok(), c.stored) << put.message() << log;
        EXPECT_EQ(Bytes(Root(c.remote)), c.stored ? "tonight" : "last night");
        const fs::path folder = fs::path(Root(c.remote)).parent_path();
        for (const auto& e : fs::directory_iterator(folder))
            EXPECT_FALSE(EndsWith(e.path().filename().string(), ".part")) << e.path();
        if (std::string(c.login) == "dba") {
            EXPECT_NE(log.find("STOR .sales.dmp."), std::string::npos) << log;
        } else if (c.stored) {
            EXPECT_NE(log.find("STOR sales.dmp"), std::string::npos) << log;
        } else {
            EXPECT_EQ(log.find("STOR"), std::string::npos) << log;
            EXPECT_NE(
                put.message().find("refused before any byte was sent: the host does not rename files"),
                std::string::npos)
                << put.message();
            EXPECT_NE(put.message().find("cannot replace files safely"), std::string::npos)
                << put.message();
            EXPECT_NE(put.message().find(std::string(c.remote) + " is left as it was"), std::string::npos)
                << put.message();
        }
    }
}

// An upload to a store-only folder cut midway: what was stored under the file's own name goes where
// the host lets it, and is named where it refuses.
TEST_F(FtpClientTest, ACutUploadToAStoreOnlyFolderSaysWhatIsLeft) {
    server_.AddUser({"storeonly", kPassword, Root(""), "elrw"});
    server_.AddUser({"nodrename", kPassword, Root(""), "elradw"});
    server_.Throttle(64 * 1024);
    StartServer();
    ASSERT_TRUE(WriteFileAtomic(Local("big.dmp"), BinaryBytes(1024 * 1024)).ok());
    for (const std::string login : {"nodrename", "storeonly"}) {
        SCOPED_TRACE(login);
        fs::remove(Root("sub/big.dmp"));
        std::atomic<bool> cancel{false};
        FtpClient client({}, &cancel);
        ASSERT_TRUE(client.Connect("127.0.0.1", server_.port(), login, kPassword).ok());
        auto running =
            std::async(std::launch::async, [&] { return client.Put(Local("big.dmp"), "sub/big.dmp"); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (client.BytesSent() < 128 * 1024 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_GE(client.BytesSent(), 128 * 1024);
        cancel = true;
        ASSERT_EQ(running.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        const Status put = running.get();
        EXPECT_FALSE(put.ok());
        if (login == "nodrename") {
            EXPECT_FALSE(fs::exists(Root("sub/big.dmp")));
        } else {
            EXPECT_NE(
                put.message().find("what was stored of /sub/big.dmp is left on the host: the host refused "
                                   "to delete it (550 "),
                std::string::npos)
                << put.message();
        }
    }
}

// The connect bound is the TCP connection's: a slow host whose every login reply comes within the
// reply bound logs in, however long the login takes in all; one that stops answering still ends.
TEST_F(FtpClientTest, ASlowHostThatStopsAnsweringInItsLoginStillEnds) {
    server_.SlowReplies(700);
    server_.Stall("PWD");
    StartServer();
    FtpLimits limits;
    limits.connectSeconds = 1;
    limits.stallSeconds = 3;
    FtpClient client(limits);
    client.SetNotifications(Recorder());
    // Greeting, USER and PASS: more than the connect bound in all, each well within the reply bound.
    const Status st = client.Connect("127.0.0.1", server_.port(), "dba", kPassword);
    EXPECT_FALSE(st.ok());
    EXPECT_EQ(client.LastCode(), CURLE_OPERATION_TIMEDOUT) << st.message();
    EXPECT_NE(st.message().find("unable to connect to host 127.0.0.1"), std::string::npos) << st.message();
    // It got as far as the PWD that never comes back: the login itself went through.
    EXPECT_NE(server_.Log().find("PWD"), std::string::npos) << server_.Log();
}

TEST_F(FtpClientTest, ASlowHostsLoginGoesThrough) {
    server_.SlowReplies(700);
    StartServer();
    FtpLimits limits;
    limits.connectSeconds = 1;
    limits.stallSeconds = 5;
    FtpClient client(limits);
    Connect(client);
    std::vector<std::string> names;
    EXPECT_TRUE(client.List(names).ok());
}

TEST_F(FtpClientTest, AServerThatStopsAnsweringTimesOutOrIsCancelled) {
    server_.Stall("RETR");
    StartServer();
    {
        FtpLimits limits;
        limits.stallSeconds = 1;
        std::atomic<bool> cancel{false};
        FtpClient client(limits, &cancel);
        client.SetNotifications(Recorder());
        Connect(client);
        // Should the limit of a second not hold, a cancel ends the wait long before the default
        // limit would, and the message says cancelled instead of timed out.
        Status st;
        {
            Rescue rescue([&] { cancel = true; }, std::chrono::seconds(30));
            st = client.Get("a.sql", Local("a.sql"));
            EXPECT_TRUE(rescue.Done()) << st.message();
        }
        EXPECT_FALSE(st.ok());
        EXPECT_EQ(client.LastCode(), CURLE_OPERATION_TIMEDOUT) << st.message();
        EXPECT_EQ(events_.back(), "error 28");
        EXPECT_FALSE(fs::exists(Local("a.sql")));
    }
    {
        // With a long limit a cancel ends the wait for the reply.
        std::atomic<bool> cancel{false};
        FtpClient client({}, &cancel);
        Connect(client);
        const size_t asked = Count(server_.Log(), "RETR");
        auto running = std::async(std::launch::async, [&] { return client.Get("a.sql", Local("a.sql")); });
        // The server has the command it never answers.
        ASSERT_TRUE(WaitFor([&] { return Count(server_.Log(), "RETR") > asked; }, std::chrono::seconds(60)))
            << server_.Log();
        cancel = true;
        ASSERT_EQ(running.wait_for(std::chrono::minutes(2)), std::future_status::ready);
        EXPECT_EQ(running.get().message(), "Error: FTP download of a.sql cancelled");
    }
}

TEST_F(FtpClientTest, FetchIsConnectGetQuit) {
    StartServer();
    FtpRequest request{"127.0.0.1", server_.port(), "dba", kPassword, "/my dir/a b.txt"};
    ASSERT_TRUE(FetchFtpFile(request, Local("fetched")).ok());
    EXPECT_EQ(Bytes(Local("fetched")), "blank\r\n");
    request.remotePath = "/my dir/none.txt";
    Status st = FetchFtpFile(request, Local("fetched"));
    EXPECT_NE(st.message().find("Error: FTP download of /my dir/none.txt failed"), std::string::npos)
        << st.message();
    EXPECT_EQ(Bytes(Local("fetched")), "blank\r\n");
    EXPECT_NE(server_.Log().find("QUIT"), std::string::npos);
}

}  // namespace
