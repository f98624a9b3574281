/*
 * Serves version data for the running program from build-time constants, because no version
 * resource is read from files. CVersionInfo and FileVersionReader accept a path only when it names
 * the process's own executable, found through /proc/self/exe; for any other path they stay empty.
 * GetSystemName builds the system label from os-release and uname. Load must precede QueryValue,
 * and Free resets the loaded state.
 */
#include "base/VersionInfo.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Version.h"
#include "platform/CodePage.h"

namespace fs = std::filesystem;

namespace {

// German, Windows-1252: the language and code page of the program's texts.
constexpr DWORD kTranslation = (0x0407u << 16) | 1252u;

const char* Bitness(bool is64Bit) { return is64Bit ? "[64-Bit] " : "[32-Bit] "; }

// The running executable, when path names it (a bare name is looked for in
// the executable's own folder).
bool IsOwnExecutable(const CString& path) {
    if (path.IsEmpty()) return false;
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return false;
    fs::path p(path.str());
    // A bare file name is joined to the executable's folder before the comparison.
    if (!p.has_parent_path()) p = self.parent_path() / p;
    // equivalent compares file identity, so another path or a symlink to the same file also
    // matches; a missing file sets ec and yields false.
    return fs::equivalent(p, self, ec) && !ec;
}

std::string ReadSmallFile(const char* path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return {};
    std::string s;
    // At most 64 KiB are read and longer files are cut off; gcount trims the buffer to the bytes
    // actually read.
    s.resize(64 * 1024);
    f.read(s.data(), std::streamsize(s.size()));
    s.resize(size_t(f.gcount()));
    return s;
}

// The value of KEY=VALUE in os-release syntax (quotes and backslash escapes of
// the shell), or "" when key is missing.
std::string OsReleaseValue(std::string_view text, std::string_view key) {
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
        size_t b = line.find_first_not_of(" \t");
        if (b == std::string::npos || line[b] == '#') continue;
        size_t eq = line.find('=', b);
        // The key must equal the whole text between the leading blanks and the first '='; the
        // first matching line wins.
        if (eq == std::string::npos || std::string_view(line).substr(b, eq - b) != key) continue;
        std::string raw = line.substr(eq + 1);
        while (!raw.empty() && (raw.back() == '\r' || raw.back() == ' ' || raw.back() == '\t')) raw.pop_back();
        std::string value;
        char quote = 0;
        for (size_t i = 0; i < raw.size(); ++i) {
            char c = raw[i];
            // Quote state strips quotes and resolves escapes, e.g. raw "A \"b\"" (with its outer
            // quotes) becomes A "b".
            if (quote == 0 && (c == '"' || c == '\'')) {
                quote = c;
            } else if (quote != 0 && c == quote) {
                quote = 0;
            } else if (c == '\\' && quote != '\'' && i + 1 < raw.size()) {
                value += raw[++i];
            } else {
                value += c;
            }
        }
        return value;
    }
    return {};
}

}  // namespace

CString LinuxVersionName(std::string_view osRelease, std::string_view kernelRelease, bool is64Bit) {
    std::string pretty = OsReleaseValue(osRelease, "PRETTY_NAME");
    // An empty PRETTY_NAME value falls back to "Linux" just like a missing key.
    if (pretty.empty()) pretty = "Linux";
    CString name = cp::Utf8ToAnsi(pretty);
    name += " (Linux ";
    name += cp::Utf8ToAnsi(kernelRelease);
    name += ") ";
    name += Bitness(is64Bit);
    return name;
}

// -- CVersionInfo --------------------------------------------------------------

BOOL CVersionInfo::Load(const CString& path) {
    Free();
    // Free runs first, so a failed Load leaves the object unloaded with translation 0.
    if (!IsOwnExecutable(path)) return FALSE;
    m_bLoaded = true;
    m_dwTranslation = kTranslation;
    return TRUE;
}

CString CVersionInfo::QueryValue(const CString& name, DWORD translation) const {
    if (!m_bLoaded) return CString();
    // Only 0 or the stored translation is accepted.
    if (translation != 0 && translation != m_dwTranslation) return CString();
    if (name == "FileVersion" || name == "ProductVersion") return PELMORA_VERSION_TEXT;
    if (name == "ProductName") return PELMORA_PRODUCT_NAME;
    return CString();
}

void CVersionInfo::Free() {
    m_bLoaded = false;
    m_dwTranslation = 0;
}

CString CVersionInfo::GetSystemName() {
    std::string osRelease = ReadSmallFile("/etc/os-release");
    if (osRelease.empty()) osRelease = ReadSmallFile("/usr/lib/os-release");
    struct utsname u {};
    // If uname fails, the kernel part becomes empty, giving "(Linux )".
    const char* release = ::uname(&u) == 0 ? u.release : "";
    // Pointer size reports the bitness of this build, not of the kernel.
    return LinuxVersionName(osRelease, release, sizeof(void*) == 8);
}

// -- FileVersionReader ----------------------------------------------------------

FileVersionReader::FileVersionReader(const CString& path) : m_strPath(path.Left(kTextMax)) {
    // The truncated path is kept even when the check fails.
    if (!IsOwnExecutable(path)) return;  // no version block: empty texts, 0.0.0.0
    const WORD v[4] = {PELMORA_VERSION_MAJOR, PELMORA_VERSION_MINOR, PELMORA_VERSION_PATCH, PELMORA_VERSION_BUILD};
    std::copy(v, v + 4, m_fileVersion);
    std::copy(v, v + 4, m_productVersion);
    m_strProductName = PELMORA_PRODUCT_NAME;
}

BOOL FileVersionReader::GetFileVersion(WORD& major, WORD& minor, WORD& build, WORD& priv) const {
    major = m_fileVersion[0];
    minor = m_fileVersion[1];
    build = m_fileVersion[2];
    priv = m_fileVersion[3];
    return TRUE;
}

BOOL FileVersionReader::GetProductVersion(WORD& major, WORD& minor, WORD& build, WORD& priv) const {
    major = m_productVersion[0];
    minor = m_productVersion[1];
    build = m_productVersion[2];
    priv = m_productVersion[3];
    return TRUE;
}

BOOL FileVersionReader::copyOut(const CString& text, char* buffer, int size) {
    if (!buffer || size < 1) return FALSE;
    // Zero-filling guarantees a terminator; for example, size 4 and "abcdef" give "abc", and
    // truncation still returns TRUE.
    std::memset(buffer, 0, size_t(size));
    size_t n = std::min(size_t(text.GetLength()), size_t(size) - 1);
    std::memcpy(buffer, text.c_str(), n);
    return TRUE;
}
