// What a connection string from a profile may do to the real driver, and a
// server that goes quiet or drops the connection, against a real MariaDB
// server and its ODBC driver.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/CProgressWnd.h"
#include "export/CModulMDB.h"
#include "export/DatabaseExport.h"
#include "export/MdbExportChooser.h"
#include "mariadb/TestServer.h"
#include "model/CatalogFixture.h"
#include "model/catalogue.h"
#include "platform/UiServices.h"
#include "support/DbTestSupport.h"
#include "support/RecordingProgressBackend.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"

namespace {

using Kind = ScriptedUi::Kind;



// Stops a server process (SIGSTOP) until Resume or the end of the scope.
class QuietServer {
public:
    // The server is woken at the latest after kWakeAfter, only so that a
    // program that waits for good still ends the test: the export then goes
    // on against a live server, and the test sees it in what was written.
    static constexpr std::chrono::seconds kWakeAfter{240};

    explicit QuietServer(pid_t pid) : m_pid(pid) {
        kill(m_pid, SIGSTOP);
        // stopped for sure before the test goes on
        for (int i = 0; i < 500; ++i) {
            std::string stat = testenv::ReadFile("/proc/" + std::to_string(m_pid) + "/stat");
            size_t close = stat.rfind(')');
            if (close == std::string::npos || stat.substr(close + 2, 1) == "T") break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        m_watchdog = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_cv.wait_for(lock, kWakeAfter, [this] { return m_resumed; });
            kill(m_pid, SIGCONT);
        });
    }
    ~QuietServer() { Resume(); }
    void Resume() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_resumed = true;
        }
        m_cv.notify_all();
        if (m_watchdog.joinable()) m_watchdog.join();
    }
private:
    pid_t m_pid;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_resumed = false;
    std::thread m_watchdog;
};

// A progress window that lets a test act while the export writes: the
// callback runs at every pump (every tenth node).
class ActingProgress : public RecordingProgressBackend {
public:
    ActingProgress(std::shared_ptr<ProgressRecord> record, std::function<void(int)> act)
        : RecordingProgressBackend(record), m_record(record), m_act(std::move(act)) {}
    bool Pump(bool cancelOnEscape) override {
        bool r = RecordingProgressBackend::Pump(cancelOnEscape);
        m_act(m_record->pumps);
        return r;
    }

private:
    std::shared_ptr<ProgressRecord> m_record;
    std::function<void(int)> m_act;
};

// A relay between the driver and a server on this machine that ends a
// connection the way a network does: right after it passed on the server's
// answer to COMMIT, once armed.
class CuttingRelay {
public:
    explicit CuttingRelay(int serverPort) : m_serverPort(serverPort) {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(m_listen, 8) == 0 &&
            getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            m_port = ntohs(addr.sin_port);
        m_acceptor = std::thread([this] { AcceptLoop(); });
    }
    ~CuttingRelay() {
        m_stop = true;
        shutdown(m_listen, SHUT_RDWR);
        m_acceptor.join();
        close(m_listen);
        std::lock_guard<std::mutex> lock(m_mutex);
        for (std::thread& t : m_relays) t.join();
    }
    int Port() const { return m_port; }
    void CutAfterNextCommit() { m_armed = true; }
    int Cuts() const { return m_cuts; }
    int Connections() const { return m_connections; }

private:
    void AcceptLoop() {
        for (;;) {
            int client = accept(m_listen, nullptr, nullptr);
            if (client < 0) return;
            ++m_connections;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_relays.emplace_back([this, client] { Relay(client); });
        }
    }

    static bool SendAll(int fd, const char* data, ssize_t size) {
        while (size > 0) {
            ssize_t sent = send(fd, data, size_t(size), MSG_NOSIGNAL);
            if (sent <= 0) return false;
            data += sent;
            size -= sent;
        }
        return true;
    }

    void Relay(int client) {
        int server = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(uint16_t(m_serverPort));
        if (connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            close(server);
            close(client);
            return;
        }
        std::string pending;  // bytes from the client of a packet not complete yet
        bool cutAfterAnswer = false;
        char buf[65536];
        pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        while (!m_stop) {
            if (poll(fds, 2, 100) <= 0) continue;
            if (fds[0].revents) {
                ssize_t got = read(client, buf, sizeof buf);
                if (got <= 0 || !SendAll(server, buf, got)) break;
                // a packet: three bytes of length, one of sequence, the payload
                pending.append(buf, size_t(got));
                while (pending.size() >= 4) {
                    size_t length = size_t(uint8_t(pending[0])) | size_t(uint8_t(pending[1])) << 8 |
                                    size_t(uint8_t(pending[2])) << 16;
                    if (pending.size() < 4 + length) break;
                    std::string payload = pending.substr(4, length);
                    pending.erase(0, 4 + length);
                    // COM_QUERY "COMMIT"
                    if (m_armed &&
                        payload.rfind("\x03"
                                      "COMMIT",
                                      0) == 0 &&
                        payload.size() <= 8) {
                        m_armed = false;
                        cutAfterAnswer = true;
                    }
                }
            }
            if (fds[1].revents) {
                ssize_t got = read(server, buf, sizeof buf);
                if (got <= 0 || !SendAll(client, buf, got)) break;
                if (cutAfterAnswer) {
                    ++m_cuts;
                    break;
                }
            }
        }
        close(client);
        close(server);
    }

    int m_serverPort;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false}, m_armed{false};
    std::atomic<int> m_cuts{0}, m_connections{0};
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::vector<std::thread> m_relays;
};

std::string DirName(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }
std::string BaseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The canary table another database of the server keeps.
void PlantCanary() {
    NewDatabase("fremd");
    TestServer().Query("fremd", "CREATE TABLE keep (x INT); INSERT INTO keep VALUES (7)");
}

}  // namespace

// Profiles pass from user to user. Two ways to hide an entry from the
// program's check made the driver run a statement or the driver manager load
// a library: text after a closing brace (the driver skips one character there
// and reads a new key), and a key given twice (the check read the first, the
// driver manager takes the last).
TEST(MariaDbHostile, AProfileRunsNoStatementAndLoadsNoLibrary) {
    const std::string lib = CANARY_DRIVER;
    const std::string canary = testenv::MakeTempDir("canary") + "/geladen.txt";
    setenv("PELMORA_CANARY_FILE", canary.c_str(), 1);
    const std::string port = std::to_string(TestServer().Port());
    const std::string head = "DRIVER={MariaDB Unicode};SERVER=127.0.0.1;PORT=" + port + ";USER=root;OPTION=3;";
    const std::string drop = "XINITSTMT=DROP TABLE fremd.keep";
    struct Case {
        std::string init;
        const char* cwd;  // the working folder while it runs; nullptr: unchanged
    } cases[] = {
        {head + "DATABASE={eigen}" + drop, nullptr},
        {head + "DATABASE= {eigen}" + drop, nullptr},
        {head + "DATABASE=\v{eigen}" + drop, nullptr},
        {"DRIVER={MariaDB Unicode};SERVER={127.0.0.1}" + drop + ";PORT=" + port + ";USER=root;DATABASE=eigen", nullptr},
        {"DRIVER={MariaDB Unicode};DESCRIPTION={Lager}" + drop + ";SERVER=127.0.0.1;PORT=" + port +
             ";USER=root;DATABASE=eigen",
         nullptr},
        {head + "DATABASE=eigen;DRIVER=" + lib, nullptr},
        {head + "DATABASE=eigen;driver={" + lib + "}", nullptr},
        {head + "DATABASE=eigen;DRIVER=./" + BaseName(lib), "lib"},
    };
    const std::string own = TestServer().ConnectionString("eigen");
    for (const Case& c : cases) {
        PlantCanary();
        NewDatabase("eigen");
        std::string user = UseFreshUserFolder(true);
        std::string profile = testenv::MakeTempDir("prf") + "/weitergereicht.prf";
        testenv::WriteFile(profile,
                           "[mdb_out]\nDatenbanktyp=1\nTabellenname=Artikel\nInitialisierung=" + c.init + "\n");
        CSetCtrl catalog;
        CBMECatData fields;
        Articles(catalog, 1);
        ScopedUi<ScriptedUi> ui;
        CModulMDB::DialogRunner runner = ([&](MdbExportChooser& chooser) {
            chooser.ChangeType(1);
            chooser.m_strInit = own.c_str();
            EXPECT_FALSE(chooser.LoadProfile(profile.c_str())) << c.init;  // "laden"
            return true;
        });
        const std::filesystem::path before = std::filesystem::current_path();
        if (c.cwd) std::filesystem::current_path(DirName(lib));
        DatabaseExportOutcome out = ExportArticlesToDatabase(ServerContext(catalog, fields, runner));
        std::filesystem::current_path(before);

        EXPECT_EQ(TestServer().Query("fremd", "SELECT x FROM keep"), "7\n") << c.init;
        EXPECT_FALSE(std::filesystem::exists(canary)) << c.init;
        EXPECT_EQ(out.written, 1) << c.init;  // with the user's own string
        std::string ini = testenv::ReadFile(user + "/mdb.ini");
        EXPECT_EQ(ini.find("INITSTMT"), std::string::npos) << c.init;
        EXPECT_EQ(ini.find(BaseName(lib)), std::string::npos) << c.init;
        ASSERT_EQ(ui->Calls().size(), 1u) << c.init;
        const CString& text = ui->Calls()[0].text;
        EXPECT_EQ(text.Left(12), "(E:620#8614)") << text.c_str();
        std::filesystem::remove(canary);
    }
    unsetenv("PELMORA_CANARY_FILE");
}

// Such a string may already stand in the settings file from an earlier
// version: an export with it runs nothing and loads nothing either.
TEST(MariaDbHostile, AStoredStringRunsNoStatementAndLoadsNoLibrary) {
    const std::string lib = CANARY_DRIVER;
    const std::string canary = testenv::MakeTempDir("canary") + "/geladen.txt";
    setenv("PELMORA_CANARY_FILE", canary.c_str(), 1);
    const std::string own = TestServer().ConnectionString("eigen");
    for (const std::string& init :
         {TestServer().ConnectionString("{eigen}XINITSTMT=DROP TABLE fremd.keep"), own + ";DRIVER=" + lib}) {
        PlantCanary();
        NewDatabase("eigen");
        std::string user = UseFreshUserFolder();
        testenv::WriteFile(user + "/mdb.ini",
                           "[Export Artikel]\nDatenbanktyp=1\nTabellenname=Artikel\nInitialisierung=" + init + "\n");
        CSetCtrl catalog;
        CBMECatData fields;
        Articles(catalog, 1);
        ScopedUi<ScriptedUi> ui;
        CModulMDB::DialogRunner runner = ([&](MdbExportChooser& chooser) {
            EXPECT_EQ(chooser.m_strInit, CString(init.c_str()));
            return true;  // "EXPORT"
        });
        DatabaseExportOutcome out = ExportArticlesToDatabase(ServerContext(catalog, fields, runner));
        EXPECT_EQ(out.written, 0) << init;
        EXPECT_EQ(TestServer().Query("fremd", "SELECT x FROM keep"), "7\n") << init;
        EXPECT_FALSE(std::filesystem::exists(canary)) << init;
        EXPECT_EQ(TestServer().Query("eigen", "SHOW TABLES"), "") << init;
        ASSERT_EQ(ui->Calls().size(), 1u) << init;
        EXPECT_EQ(ui->Calls()[0].text.Left(7), "(E:620#") << ui->Calls()[0].text.c_str();
        std::filesystem::remove(canary);
    }
    unsetenv("PELMORA_CANARY_FILE");
}

// A server that takes the connection and then says nothing (stopped before
// "EXPORT") held the program in the driver's connect for good, its window
// frozen. Connecting now gives up after the connect time limit with one
// message naming the server, and a progress window is drawn meanwhile.
TEST(MariaDbHostile, ConnectingToAServerThatDoesNotAnswerEndsWithOneMessage) {
    MariaDbServer server;
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    server.Query("", "CREATE DATABASE still");
    ScopedUi<ScriptedUi> ui;
    UseFreshUserFolder(true);
    CSetCtrl catalog;
    CBMECatData fields;
    Articles(catalog, 3);
    CModulMDB::DialogRunner runner = ([&](MdbExportChooser& chooser) {
        chooser.ChangeType(1);
        chooser.m_strInit = (server.ConnectionString("still") + ";CONN_TIMEOUT=2").c_str();
        return true;
    });
    ScopedRecordingProgress progress;
    DatabaseExportOutcome out;
    {
        QuietServer quiet(server.Pid());
        out = ExportArticlesToDatabase(ServerContext(catalog, fields, runner));
    }
    // given up by the connect limit: a connect that had waited until the
    // server woke would have written the three rows
    EXPECT_EQ(out.result, DatabaseExportResult::Failed);
    EXPECT_EQ(out.written, 0);
    // the window was drawn while the driver waited
    EXPECT_GE(progress->created, 1);
    EXPECT_GE(progress->pumps, 5);
    ASSERT_EQ(ui->Calls().size(), 1u);
    const CString& text = ui->Calls()[0].text;
    EXPECT_EQ(text.Left(12), "(E:611#6107)") << text.c_str();
    EXPECT_NE(text.Find(("127.0.0.1:" + std::to_string(server.Port())).c_str()), -1) << text.c_str();
    EXPECT_NE(text.Find("2 Sekunden"), -1) << text.c_str();

    // the window's cancel button ends the export once the driver has given up, with no message
    ui->Clear();
    progress->cancelAtPump = progress->pumps + 3;
    {
        QuietServer quiet(server.Pid());
        out = ExportArticlesToDatabase(ServerContext(catalog, fields, runner));
    }
    EXPECT_EQ(out.result, DatabaseExportResult::Cancelled);
    EXPECT_EQ(out.written, 0);
    EXPECT_TRUE(ui->Calls().empty()) << ui->Calls()[0].text.c_str();
}

// With AUTO_RECONNECT=1 a server gone quiet in the middle of an export made
// the driver reconnect after the read time limit, and that reconnect waited
// for good. The driver is kept from reconnecting: the export ends with one
// message, and its count is the rows in the table.
TEST(MariaDbHostile, AServerGoneQuietWithAutoReconnectEndsTheExport) {
    MariaDbServer server;
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    server.Query("", "CREATE DATABASE still");
    ScopedUi<ScriptedUi> ui;
    UseFreshUserFolder(true);
    CSetCtrl catalog;
    CBMECatData fields;
    Articles(catalog, 3000);
    CModulMDB::DialogRunner runner = ([&](MdbExportChooser& chooser) {
        chooser.ChangeType(1);
        chooser.m_strInit = (server.ConnectionString("still") + ";READ_TIMEOUT=2;AUTO_RECONNECT=1").c_str();
        return true;
    });
    // quiet after some 1,500 rows, 1,000 of them committed
    std::unique_ptr<QuietServer> quiet;
    auto record = std::make_shared<ProgressRecord>();
    auto progress = std::make_unique<CProgressWnd::Installation>([&] {
        return std::make_unique<ActingProgress>(record, [&](int pumps) {
            if (pumps != 151) return;
            quiet = std::make_unique<QuietServer>(server.Pid());
        });
    });
    DatabaseExportOutcome out = ExportArticlesToDatabase(ServerContext(catalog, fields, runner));
    progress.reset();
    ASSERT_TRUE(quiet);
    quiet->Resume();

    // ended by the read limit: a driver that had reconnected once the server
    // woke would have written all 3,000 rows
    EXPECT_EQ(out.result, DatabaseExportResult::Failed);
    EXPECT_EQ(out.written, 1000);
    EXPECT_EQ(server.Query("still", "SELECT COUNT(*) FROM Artikel"), std::to_string(out.written) + "\n");
    ASSERT_EQ(ui->Calls().size(), 1u);
    const CString& text = ui->Calls()[0].text;
    EXPECT_EQ(text.Left(7), "(E:615#") << text.c_str();
    EXPECT_NE(text.Find("Der Datenbankserver hat 2 Sekunden lang nicht geantwortet."), -1) << text.c_str();
}

// With AUTO_RECONNECT=1 a connection lost right after the server confirmed a
// commit crashed the program in the driver, or had it confirm fewer rows than
// the table held: the driver reconnected silently and went on writing into
// the new session. The driver is kept from reconnecting, and the confirmed
// commit counts.
TEST(MariaDbHostile, AConnectionLostRightAfterACommitCountsEveryRowInTheTable) {
    std::string db = NewDatabase("abgerissen");
    CuttingRelay relay(TestServer().Port());
    ASSERT_NE(relay.Port(), 0);
    ScopedUi<ScriptedUi> ui;
    UseFreshUserFolder(true);
    CSetCtrl catalog;
    CBMECatData fields;
    Articles(catalog, 2500);
    CModulMDB::DialogRunner runner = ([&](MdbExportChooser& chooser) {
        chooser.ChangeType(1);
        chooser.m_strInit = ("DRIVER={MariaDB Unicode};SERVER=127.0.0.1;PORT=" + std::to_string(relay.Port()) +
                             ";USER=root;OPTION=3;DATABASE=" + db + ";AUTO_RECONNECT=1")
                                .c_str();
        return true;
    });
    relay.CutAfterNextCommit();
    DatabaseExportOutcome out = ExportArticlesToDatabase(ServerContext(catalog, fields, runner));
    EXPECT_EQ(relay.Cuts(), 1);
    EXPECT_EQ(relay.Connections(), 1);  // no second session
    EXPECT_EQ(out.result, DatabaseExportResult::Failed);
    EXPECT_EQ(out.written, 1000);
    EXPECT_EQ(TestServer().Query(db, "SELECT COUNT(*) FROM Artikel"), std::to_string(out.written) + "\n");
    ASSERT_EQ(ui->Calls().size(), 1u);
    EXPECT_EQ(ui->Calls()[0].text.Left(7), "(E:615#") << ui->Calls()[0].text.c_str();
}

// Updating rows by their key looks each key up in the table the program
// made: the look-up the engine asks for is answered from an index, not by
// reading the whole table (which made updating 20,000 rows take minutes).
TEST(MariaDbHostile, TheKeyOfATableTheProgramMakesIsIndexed) {
    std::string db = NewDatabase("index");
    ScopedUi<ScriptedUi> ui;
    CModulMDB m;
    AddArticleDbColumns(m);
    m.m_strInit = TestServer().ConnectionString(db).c_str();
    ASSERT_TRUE(m.OpenDatabase());
    ASSERT_TRUE(m.PrepareTable());
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(WriteRow(m, {{"Artikelnummer", testenv::Numbered("A", i).c_str()}}));
    m.Close();
    EXPECT_TRUE(ui->Calls().empty());
    // the plan of the engine's own look-up: "ref" on an index, not "ALL" rows
    std::string plan =
        TestServer().Query(db, "EXPLAIN " + std::string(m.FindStatement().c_str())
                                                .replace(std::string(m.FindStatement().c_str()).find('?'), 1, "'A7'"));
    EXPECT_NE(plan.find("\tref\t"), std::string::npos) << plan;
    EXPECT_EQ(plan.find("\tALL\t"), std::string::npos) << plan;
}
