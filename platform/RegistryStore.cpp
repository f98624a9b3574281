/*
 * Answers registry lookups from a per-user INI file, with a couple of computed answers as
 * fallback. QueryValue builds the section name from the root's name and the key path, and turns an
 * empty value name into "@". LookUpStore then reads and scans the whole file on every call.
 * BuiltIn answers only when no entry matches. LoadStore creates a missing file with a comment
 * header, and yields empty text for a file that is not the user's own, is writable by group or
 * others, or is too big, so lookups then fall through to the built-in answers.
 */
#include "platform/RegistryStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <string>

#include "platform/Paths.h"
#include "platform/Process.h"

namespace registry {

namespace {

constexpr const char* kStoreName = "registry.ini";
// 4 MiB; a larger file is ignored whole, not read in part.
constexpr size_t kMaxStoreSize = 4u << 20;  // a hand-kept file of a few values
constexpr const char* kExpandPrefix = "expand:";

constexpr const char* kStoreHeader =
    "; Registry values of Pelmora: sections [ROOT\\key path], entries name=value,\r\n"
    "; @ for the default value, a value starting with expand: has %VAR% expanded.\r\n";

bool SameName(const CString& a, const char* b) { return a.CompareNoCase(b) == 0; }

// The store's text, or "" when it is missing (then it is created), unreadable or
// not safe to trust.
std::string LoadStore() {
    CString path = StorePath();
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // The file is created only where the folder already exists. O_EXCL fails if anything, a
        // link included, already lies at that path. This call still returns "", since the new file
        // holds only comments.
        if (errno == ENOENT && paths::DirectoryExists(paths::DirName(path))) {
            int nfd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (nfd >= 0) {
                ssize_t n = ::write(nfd, kStoreHeader, std::char_traits<char>::length(kStoreHeader));
                (void)n;
                ::close(nfd);
            }
        }
        return {};
    }
    std::string text;
    struct stat st;
    // values of a file others can change must not decide which program we start
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 && size_t(st.st_size) <= kMaxStoreSize) {
        // The text is sized from fstat; if the file shrinks meanwhile, read returns 0, the loop
        // stops, and the text is cut to what was read.
        text.resize(size_t(st.st_size));
        size_t done = 0;
        while (done < text.size()) {
            ssize_t n = ::read(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += size_t(n);
        }
        text.resize(done);
    }
    ::close(fd);
    return text;
}

bool LookUpStore(const CString& section, const CString& name, Value& out) {
    std::string text = LoadStore();
    bool inSection = false, found = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        CString line(std::string_view(text).substr(pos, end - pos));
        pos = end + 1;
        line.Trim();
        if (line.IsEmpty() || line[0] == ';') continue;
        // A header that does not match also clears inSection, so entries of the next sections are
        // skipped until a matching header appears.
        if (line[0] == '[' && line[line.GetLength() - 1] == ']') {
            CString s = line.Mid(1, line.GetLength() - 2);
            inSection = SameName(s.Trim(), section);
            continue;
        }
        int eq = line.Find('=');
        if (!inSection || eq < 0) continue;
        CString key = line.Left(eq);
        if (!SameName(key.Trim(), name)) continue;
        CString value = line.Mid(eq + 1);
        value.TrimLeft();
        // "Other=expand:%HOME%/bin" gives expandable true and data "%HOME%/bin". The prefix
        // compares without regard to case. Each match overwrites both fields of out.
        out.expandable =
            value.Left(int(std::char_traits<char>::length(kExpandPrefix))).CompareNoCase(kExpandPrefix) == 0;
        if (out.expandable) value = value.Mid(int(std::char_traits<char>::length(kExpandPrefix)));
        out.data = value;
        found = true;  // a later duplicate wins, as a later import would
    }
    return found;
}

CString OwnExecutable() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
    // n equal to the buffer size may mean a cut path, so that case gives "".
    return n > 0 && size_t(n) < sizeof buf ? CString(buf, int(n)) : CString();
}

bool BuiltIn(RegistryRoot root, const CString& keyPath, const CString& name, Value& out) {
    out.expandable = false;
    if (root == HKEY_LOCAL_MACHINE &&
        SameName(keyPath, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\excel.exe") && name.IsEmpty()) {
        out.data = OwnExecutable();
        return !out.data.IsEmpty();
    }
    if (root == HKEY_CURRENT_USER && SameName(keyPath, "Software\\Altova\\AltovaXML\\LastStates") &&
        SameName(name, "LastDirectory")) {
        CString validator = proc::FindInPath("xmllint");
        if (validator.IsEmpty()) return false;
        out.data = paths::DirName(validator);
        return true;
    }
    return false;
}

}  // namespace

const char* RootName(RegistryRoot root) {
    switch (root) {
    case RegistryRoot::ClassesRoot: return "HKEY_CLASSES_ROOT";
    case RegistryRoot::CurrentUser: return "HKEY_CURRENT_USER";
    // LocalMachine breaks out to the return below, which also covers any value outside the enum.
    case RegistryRoot::LocalMachine: break;
    }
    return "HKEY_LOCAL_MACHINE";
}

CString StorePath() { return paths::Join(paths::UserFolder(true), kStoreName); }

bool QueryValue(RegistryRoot root, const CString& keyPath, const CString& valueName, Value& out) {
    CString section = CString(RootName(root)) + "\\" + keyPath;
    // Root CurrentUser, key "Software\A" and name "" look up "@" in section
    // "HKEY_CURRENT_USER\Software\A". BuiltIn still gets the original, empty name.
    if (LookUpStore(section, valueName.IsEmpty() ? CString("@") : valueName, out)) return true;
    return BuiltIn(root, keyPath, valueName, out);
}

}  // namespace registry
