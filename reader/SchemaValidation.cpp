// XML schema validation by the outside validator (xmllint).
//
// The schema comes as a zip archive in the data folder, named after the file's
// Version element ("xsd.zip" for BMEcat, which has none). It is unpacked into
// the per-user folder's "schema" folder for the run of the validator only: the
// files are deleted again however the run ends. The validator is started with
// an argument vector (no shell), its output goes to "validate.txt" in the
// per-user folder, and it has a time limit so that a hung validator cannot
// block the program for ever.
//
// Safety: a Version text names an archive only when it consists of letters,
// digits, '.', '_' and '-'; an archive with an entry name holding "..", an
// absolute path or a drive is refused as a whole; the file and the schema are
// passed as absolute paths, so neither can be taken for an option.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <minizip/unzip.h>

#include "base/CIniEx.h"
#include "base/CMyFile.h"
#include "base/CRegistryValue.h"
#include "base/CTool.h"
#include "base/Settings.h"
#include "platform/Ansi.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "reader/CBMECatRead.h"
#include "reader/XmlCheck.h"

namespace fs = std::filesystem;

namespace xmlcheck {
namespace {

constexpr const char* kValidatorKey = "Software\\Altova\\AltovaXML\\LastStates\\LastDirectory";
constexpr const char* kMissing = "defaultvalue";
constexpr const char* kSchemaName = "GAEB_DA_XML.xsd";
constexpr const char* kValidLine = "XML data is valid";
// Schema archives hold a few hundred kilobytes; anything far beyond is no schema.
constexpr uint64_t kMaxUnpackedBytes = 256ull * 1024 * 1024;

bool IsSafeVersion(const CString& v) {
    for (int i = 0; i < v.GetLength(); ++i) {
        unsigned char c = static_cast<unsigned char>(v[i]);
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
                  c == '-';
        if (!ok) return false;
    }
    return true;
}

// A relative name that stays inside the folder it is unpacked to.
bool IsSafeEntryName(std::string name) {
    if (name.empty()) return false;
    for (char& c : name)
        if (c == '\\') c = '/';
    if (name[0] == '/') return false;
    if (name.size() >= 2 && name[1] == ':') return false;  // a drive
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

// Files and folders unpacked for one run; all of them go again when the
// object goes, whichever way the run ends.
class UnpackedSchema {
public:
    explicit UnpackedSchema(fs::path folder) : m_folder(std::move(folder)) {}
    ~UnpackedSchema() { Remove(); }
    UnpackedSchema(const UnpackedSchema&) = delete;
    UnpackedSchema& operator=(const UnpackedSchema&) = delete;

    // false when the archive cannot be opened or an entry cannot be unpacked
    bool Unpack(const CString& archive, const CString& password);
    void Remove() noexcept;

private:
    bool MakeFolders(const fs::path& dir);
    bool Extract(unzFile zip, const fs::path& target, const CString& password, bool encrypted, uint64_t& total);

    fs::path m_folder;
    std::vector<fs::path> m_files;
    std::vector<fs::path> m_folders;  // created by us, outermost first
};

bool UnpackedSchema::MakeFolders(const fs::path& dir) {
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return true;
    if (dir.has_parent_path() && dir.parent_path() != dir && !MakeFolders(dir.parent_path())) return false;
    if (!fs::create_directory(dir, ec) || ec) return fs::is_directory(dir, ec);
    // the unpacked schema lies in the per-user folder: private like the rest
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
    m_folders.push_back(dir);
    return true;
}

bool UnpackedSchema::Extract(unzFile zip, const fs::path& target, const CString& password, bool encrypted,
                             uint64_t& total) {
    if (encrypted && password.IsEmpty()) return false;
    int rc = encrypted ? unzOpenCurrentFilePassword(zip, password.c_str()) : unzOpenCurrentFile(zip);
    if (rc != UNZ_OK) return false;

    std::error_code ec;
    if (fs::is_symlink(target, ec) || fs::is_regular_file(target, ec)) fs::remove(target, ec);
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        unzCloseCurrentFile(zip);
        return false;
    }
    m_files.push_back(target);
    bool ok = true;
    std::vector<char> buf(64 * 1024);
    for (;;) {
        int n = unzReadCurrentFile(zip, buf.data(), unsigned(buf.size()));
        if (n == 0) break;
        if (n < 0 || (total += uint64_t(n)) > kMaxUnpackedBytes) {
            ok = false;
            break;
        }
        for (int done = 0; done < n;) {
            ssize_t w = ::write(fd, buf.data() + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += int(w);
        }
        if (!ok) break;
    }
    if (::close(fd) != 0) ok = false;
    // the CRC check happens here: a wrong password or a damaged entry fails
    if (unzCloseCurrentFile(zip) != UNZ_OK) ok = false;
    return ok;
}

bool UnpackedSchema::Unpack(const CString& archive, const CString& password) {
    unzFile zip = unzOpen64(archive.c_str());
    if (!zip) return false;
    struct Closer {
        unzFile z;
        ~Closer() { unzClose(z); }
    } closer{zip};

    // Every name is checked before anything is written.
    struct Entry {
        std::string name;
        bool encrypted;
    };
    std::vector<Entry> entries;
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        char name[1024];
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
        if (info.size_filename >= sizeof name || !IsSafeEntryName(name)) return false;
        entries.push_back({name, (info.flag & 1) != 0});
    }

    uint64_t total = 0;
    size_t i = 0;
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK && i < entries.size(); rc = unzGoToNextFile(zip), ++i) {
        std::string name = entries[i].name;
        for (char& c : name)
            if (c == '\\') c = '/';
        fs::path target = m_folder / name;
        if (name.back() == '/') {
            if (!MakeFolders(target.parent_path())) return false;
            continue;
        }
        if (!MakeFolders(target.parent_path())) return false;
        if (!Extract(zip, target, password, entries[i].encrypted, total)) return false;
    }
    return i == entries.size();
}

void UnpackedSchema::Remove() noexcept {
    std::error_code ec;
    for (auto it = m_files.rbegin(); it != m_files.rend(); ++it) fs::remove(*it, ec);
    m_files.clear();
    // folders we made, innermost first; remove() leaves a folder that is not empty
    for (auto it = m_folders.rbegin(); it != m_folders.rend(); ++it)
        if (*it != m_folder) fs::remove(*it, ec);
    m_folders.clear();
}

CString Absolute(const CString& path) {
    std::error_code ec;
    fs::path abs = fs::absolute(fs::path(path.str()), ec);
    return ec ? path : CString(abs.lexically_normal().string());
}

CString LineToAnsi(const CString& line) {
    if (cp::IsValidUtf8(line.view())) return cp::Utf8ToAnsi(line.view());
    return line;
}

}  // namespace

CString ReadVersionElement(const CString& strPath) {
    CMyFile file;
    if (!file.OpenRead(strPath)) return CString();
    CString line;
    bool found = false;
    while (!file.m_bEof) {
        line = file.ReadLineAny();
        if (line.Find("<Version>") >= 0 || line.Find("</Version>") >= 0) {
            found = true;
            break;
        }
    }
    file.Close();
    if (!found) return CString();
    int start = line.Find("<Version>");
    if (start < 0) return CString();
    start += 9;
    int end = line.Find("</Version>", start);
    if (end < 0) return CString();
    CString version = line.Mid(start, end - start);
    version.Remove('\r');
    version.Remove('\n');
    version.Remove(' ');
    return version;
}

int ValidateXmlSchema(const CString& strPath, CString* pMessages) {
    return ValidateXmlSchema(strPath, pMessages, kValidatorTimeLimitMs);
}

int ValidateXmlSchema(const CString& strPath, CString* pMessages, int timeLimitMs) {
    CRegistryValue registered(kValidatorKey, kMissing, FALSE, HKEY_CURRENT_USER, 0);
    CString validatorFolder = registered.Get();
    if (validatorFolder.IsEmpty() || validatorFolder == kMissing) return kValidatorMissing;

    CString version = ReadVersionElement(strPath);
    if (!IsSafeVersion(version)) return kArchiveUnusable;
    CString archive = paths::Join(paths::DataFolder(), "xsd" + version + ".zip");
    CString userFolder = CTool::GetAppDataFolder(false);
    CString schemaFolder = paths::Join(userFolder, "schema");

    CString password;
    if (auto ini = CIniEx::SharedUserFile(settings::kMainFile); ini && ini->IsOpen())
        settings::GetText(*ini, settings::Id::SchemaZipPassword, password);

    UnpackedSchema schema{fs::path(schemaFolder.str())};
    if (!schema.Unpack(archive, password)) return kArchiveUnusable;

    // --stream validates while reading instead of building the whole document
    // tree first: the same findings, but the validator's memory stays flat (a
    // 92 MB catalogue took 909 MB and 23 s without it, 21 MB and 2.7 s with it).
    std::vector<CString> args = {
        "--stream",       "--noout", "--nonet", "--schema", Absolute(paths::Join(schemaFolder, kSchemaName)),
        Absolute(strPath)};
    proc::RunOptions options;
    options.outputFile = paths::Join(CTool::GetAppDataFolder(true), "validate.txt");
    options.timeoutMs = timeLimitMs;
    proc::RunResult run = proc::Run(paths::Join(validatorFolder, "xmllint"), args, options);
    schema.Remove();
    if (!run.started || run.timedOut) return kValidatorNotStarted;

    CString text = "\r\nÜberprüfung auf XML-Schema: "_ansi;
    CMyFile output;
    if (output.OpenRead(options.outputFile)) {
        while (!output.m_bEof) {
            text += LineToAnsi(output.ReadLineAny());
            text += "\r\n";
        }
        output.Close();
    }
    // xmllint says "validates"; the accepted file is marked with the line the
    // message list has always shown for it.
    const bool valid = run.Succeeded();
    if (valid) {
        text += kValidLine;
        text += "\r\n";
    }
    if (pMessages) *pMessages += text;
    return valid ? kSchemaValid : kSchemaInvalid;
}

}  // namespace xmlcheck

int CBMECatRead::ValidateXmlSchema(CString strPath, CString* pMessages) {
    return xmlcheck::ValidateXmlSchema(strPath, pMessages);
}

CString CBMECatRead::ReadVersionElement(CString strPath) { return xmlcheck::ReadVersionElement(strPath); }
