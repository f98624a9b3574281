#pragma once
// A MariaDB server of its own for a test or benchmark run: a fresh data folder
// in a temporary folder, its own socket, a free port on the loopback address,
// no grant tables (anyone on that port is root). Start waits until it takes
// connections; Stop (and the destructor) ends it by its process id and removes
// the folder; Kill ends it as a crash would, StartAgain brings it back. Should the process that started it die first,
// the kernel ends the server too, so nothing is left running.
//
//   MariaDbServer server;
//   std::string error;
//   if (!server.Start(error)) ...;
//   server.Query("", "CREATE DATABASE t");
//   ... server.ConnectionString("t") ...

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Process.h"

class MariaDbServer {
public:
    // options: further server options, after the ones of every test server
    // (a later option wins: "--character-set-server=latin1").
    explicit MariaDbServer(std::vector<std::string> options = {}) : m_options(std::move(options)) {}
    ~MariaDbServer() { Stop(); }
    MariaDbServer(const MariaDbServer&) = delete;
    MariaDbServer& operator=(const MariaDbServer&) = delete;

    // A few tries: another program may take the free port before the server does.
    bool Start(std::string& error) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (StartOnce(error)) return true;
            Stop();
        }
        return false;
    }

    bool StartOnce(std::string& error) {
        std::string program = FindServer();
        if (program.empty()) {
            error = "mariadbd not found (package mariadb-server)";
            return false;
        }
        std::string tmpl = (std::filesystem::temp_directory_path() / "pelmora-mariadb-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) {
            error = "no temporary folder";
            return false;
        }
        m_dir = tmpl;
        std::filesystem::create_directories(m_dir + "/data");
        m_socket = m_dir + "/mysqld.sock";
        m_port = FreePort();
        if (m_port <= 0) {
            error = "no free port";
            return false;
        }
        return Launch(error);
    }

    // Ends the server and waits for it; its data stay for StartAgain. SIGKILL
    // ends it as a crash would, SIGTERM shuts it down cleanly.
    void Kill(int signal = SIGKILL) {
        if (m_pid <= 0) return;
        kill(m_pid, signal);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

    // Starts the server again on its data, socket and port (after Kill).
    bool StartAgain(std::string& error) {
        if (m_pid > 0 || m_dir.empty()) {
            error = "no stopped server";
            return false;
        }
        return Launch(error);
    }

private:
    bool Launch(std::string& error) {
        std::string program = FindServer();
        std::vector<std::string> args = {
            program,
            "--no-defaults",
            "--datadir=" + m_dir + "/data",
            "--tmpdir=" + m_dir,
            "--socket=" + m_socket,
            "--port=" + std::to_string(m_port),
            "--bind-address=127.0.0.1",
            "--pid-file=" + m_dir + "/mariadbd.pid",
            "--log-error=" + m_dir + "/error.log",
            "--skip-grant-tables",
            // as Debian's packaged configuration has it
            "--character-set-server=utf8mb4",
            "--collation-server=utf8mb4_general_ci",
            // small and quick: a test server, thrown away afterwards
            "--innodb-buffer-pool-size=32M",
            "--innodb-log-file-size=16M",
            "--innodb-use-native-aio=0",
            "--innodb-flush-log-at-trx-commit=2",
        };
        args.insert(args.end(), m_options.begin(), m_options.end());
        if (geteuid() == 0) args.push_back("--user=root");  // the server refuses root otherwise

        pid_t parent = getpid();
        pid_t pid = fork();
        if (pid < 0) {
            error = "fork failed";
            return false;
        }
        if (pid == 0) {
            // the server goes when the process that started it goes
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(127);
            int log = open((m_dir + "/stdout.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int null = open("/dev/null", O_RDONLY);
            if (null >= 0) dup2(null, 0);
            if (log >= 0) {
                dup2(log, 1);
                dup2(log, 2);
            }
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        m_pid = pid;

        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                error = "mariadbd ended at start:\n" + LogTail();
                return false;
            }
            if (Answers()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        error = "mariadbd did not answer within 60 s:\n" + LogTail();
        Stop();
        return false;
    }

public:
    void Stop() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            int status = 0;
            while (waitpid(m_pid, &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > deadline) {
                    kill(m_pid, SIGKILL);
                    waitpid(m_pid, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            m_pid = -1;
        }
        if (!m_dir.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(m_dir, ec);
            m_dir.clear();
        }
    }

    bool Running() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    int Port() const { return m_port; }
    const std::string& Socket() const { return m_socket; }

    // The connection string of the MariaDB ODBC driver for a database of this server.
    std::string ConnectionString(const std::string& database) const {
        return "DRIVER={MariaDB Unicode};SERVER=127.0.0.1;PORT=" + std::to_string(m_port) +
               ";USER=root;OPTION=3;DATABASE=" + database;
    }

    // Runs statements with the mariadb client: tab between fields, one row a
    // line, no headings, UTF-8. ok: the client succeeded.
    std::string Query(const std::string& database, const std::string& sql, bool* ok = nullptr) const {
        std::string out = m_dir + "/query.txt";
        proc::RunOptions options;
        options.outputFile = out.c_str();
        options.timeoutMs = 60000;
        std::vector<CString> args = {"--no-defaults",
                                     ("--socket=" + m_socket).c_str(),
                                     "-uroot",
                                     "--default-character-set=utf8mb4",
                                     "--batch",
                                     "--raw",
                                     "--skip-column-names"};
        if (!database.empty()) args.push_back(database.c_str());
        args.push_back("-e");
        args.push_back(sql.c_str());
        proc::RunResult r = proc::Run("mariadb", args, options);
        if (ok) *ok = r.Succeeded();
        std::ifstream f(out, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }

private:
    static std::string FindServer() {
        for (const char* p : {"/usr/sbin/mariadbd", "/usr/sbin/mysqld"})
            if (access(p, X_OK) == 0) return p;
        return proc::FindInPath("mariadbd").str();
    }

    static int FreePort() {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) return -1;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        socklen_t len = sizeof addr;
        int port = -1;
        if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            port = ntohs(addr.sin_port);
        close(fd);
        return port;
    }

    // The server takes connections on its socket.
    bool Answers() const {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0) return false;
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, m_socket.c_str(), sizeof addr.sun_path - 1);
        bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        close(fd);
        return ok;
    }

    std::string LogTail() const {
        std::ifstream f(m_dir + "/error.log");
        std::stringstream ss;
        ss << f.rdbuf();
        std::string s = ss.str();
        return s.size() > 3000 ? s.substr(s.size() - 3000) : s;
    }

    std::vector<std::string> m_options;
    pid_t m_pid = -1;
    std::string m_dir, m_socket;
    int m_port = 0;
};
