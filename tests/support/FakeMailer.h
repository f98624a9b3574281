#pragma once
// A fake xdg-email for the tests of the mailed error report, and the crash
// files the report attaches.

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/CString.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "support/TestEnv.h"

namespace mailtest {

namespace fs = std::filesystem;

// Puts a fake xdg-email first on PATH for the length of a scope. It writes its
// arguments, each ended by NUL, to a file and exits with `exitCode`.
class FakeMailer {
public:
    explicit FakeMailer(int exitCode = 0, bool present = true) {
        m_dir = testenv::MakeTempDir("mailer");
        m_log = m_dir + "/args";
        if (present) {
            testenv::WriteFile(m_dir + "/xdg-email", "#!/bin/sh\n: > '" + m_log +
                                                         "'\nfor a in \"$@\"; do printf '%s\\0' \"$a\" >> '" + m_log +
                                                         "'; done\nexit " + std::to_string(exitCode) + "\n");
            chmod((m_dir + "/xdg-email").c_str(), 0755);
        }
        const char* path = std::getenv("PATH");
        m_oldPath = path ? path : "";
        // without the mailer, PATH holds only folders that have none either
        std::string newPath = present ? m_dir + ":" + m_oldPath : m_dir;
        setenv("PATH", newPath.c_str(), 1);
    }
    ~FakeMailer() { setenv("PATH", m_oldPath.c_str(), 1); }

    bool Ran() const { return fs::exists(m_log); }
    std::vector<std::string> Args() const {
        std::vector<std::string> args;
        std::string all = testenv::ReadFile(m_log);
        for (size_t at = 0, end; (end = all.find('\0', at)) != std::string::npos; at = end + 1)
            args.push_back(all.substr(at, end - at));
        return args;
    }

private:
    std::string m_dir, m_log, m_oldPath;
};

inline std::string Utf8(const CString& s) { return cp::AnsiToUtf8(s.view()); }

inline void WriteCrashFiles(bool log, bool dump) {
    const std::string user = paths::UserFolder(true).str();
    fs::remove(user + "/FEHLER_LOG.TXT");
    fs::remove(user + "/FEHLER.DMP");
    if (log) testenv::WriteFile(user + "/FEHLER_LOG.TXT", "log bytes\r\n");
    if (dump) testenv::WriteFile(user + "/FEHLER.DMP", std::string("PELMDUMP\0\1", 10));
}

}  // namespace mailtest
