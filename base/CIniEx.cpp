#include "base/CIniEx.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <mutex>

#include "platform/CFile.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A comment line: ';' after leading white space.
bool IsComment(const CString& line) {
    const char* p = line.c_str();
    const char* end = p + line.GetLength();
    while (p < end && IsBlank(*p)) ++p;
    return p < end && *p == ';';
}

// The number at the start of text as the C library's atoi reads it, kept
// within the range of int instead of overflowing.
int ParseInt(const CString& text) {
    const char* p = text.c_str();
    while (IsBlank(*p)) ++p;
    bool neg = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    long long v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + (*p - '0');
        if (v > 1LL + INT_MAX) v = 1LL + INT_MAX;
    }
    if (neg) return v > INT_MAX ? INT_MIN : int(-v);
    return v > INT_MAX ? INT_MAX : int(v);
}

// Unsigned values are written with "%u" and must read back whole, also above
// INT_MAX. A negative text (written by an older signed setter) keeps its bits.
unsigned ParseUInt(const CString& text) {
    const char* p = text.c_str();
    while (IsBlank(*p)) ++p;
    if (*p == '-') return static_cast<unsigned>(ParseInt(text));
    if (*p == '+') ++p;
    unsigned long long v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + unsigned(*p - '0');
        if (v > UINT_MAX) v = UINT_MAX;
    }
    return unsigned(v);
}

// The key under which a file is shared: the same file gives the same key
// however its path is written.
std::string CanonicalKey(const CString& path) {
    std::error_code ec;
    fs::path abs = fs::absolute(fs::path(path.str()), ec);
    if (ec) return path.str();
    fs::path canon = fs::weakly_canonical(abs, ec);
    return ec ? abs.lexically_normal().string() : canon.string();
}

struct SharedRegistry {
    std::mutex mutex;
    std::unordered_map<std::string, std::weak_ptr<CIniEx>> files;
};

SharedRegistry& Registry() {
    // never destroyed: shared objects may outlive static destruction order
    static SharedRegistry* reg = new SharedRegistry;
    return *reg;
}

// Copies a seed file so that the target appears whole or not at all.
void CopyFileSafely(const CString& source, const CString& target) {
    try {
        CFile in;
        if (!in.Open(source, CFile::modeRead)) return;
        CSafeFile out;
        if (!out.OpenFor(target)) return;
        char buf[65536];
        for (;;) {
            unsigned n = in.Read(buf, sizeof buf);
            if (n == 0) break;
            out.Write(buf, n);
        }
        out.Commit();
    } catch (const CFileException&) {
        // no copy: the open below starts the user's file empty
    }
}

}  // namespace

CIniEx::CIniEx() = default;

CIniEx::~CIniEx() {
    if (m_bAutoSave) WriteFile();
    Clear();
}

// ---- opening -------------------------------------------------------------------

CString CIniEx::PrepareUserFile(const CString& fileName) {
    // the seed beside the program; an installation keeps its seed files in the
    // data folder (res/ beside the program) instead
    CString source = paths::Join(paths::ProgramFolder(), fileName);
    if (!paths::FileExists(source)) source = paths::Join(paths::DataFolder(), fileName);
    CString target = paths::Join(paths::UserFolder(true), fileName);
    if (!paths::FileExists(target) && paths::FileExists(source)) CopyFileSafely(source, target);
    return target;
}

BOOL CIniEx::Open(const CString& path, BOOL autoSave, BOOL create, BOOL ignoreCase, BOOL backup) {
    (void)backup;  // no backup copy is ever made
    if (IsOpen() && m_bModified) WriteFile();
    Clear();
    m_strError.Empty();

    m_bAutoSave = autoSave != FALSE;
    m_bIgnoreCase = ignoreCase != FALSE;
    AddSection(" ");

    // keep an absolute path: a later change of the working folder must not send
    // the settings somewhere else
    CString fullPath = path;
    if (!path.IsEmpty() && path[0] != '/') {
        std::error_code ec;
        fs::path abs = fs::absolute(fs::path(path.str()), ec);
        if (!ec) fullPath = CString(abs.string());
    }

    CFile file;
    CFileException error;
    unsigned flags = CFile::modeReadWrite | (create ? CFile::modeCreate | CFile::modeNoTruncate : 0u);
    // A file that can be read but not written (set read-only, on a read-only
    // disk) still gives its settings; writing them back then fails as any
    // write that cannot replace the file does.
    if (path.IsEmpty() || (!file.Open(fullPath, flags, &error) && !file.Open(fullPath, CFile::modeRead))) {
        m_strError.Format("Error-Code: %d", error.m_cause);
        return false;
    }
    m_strPath = fullPath;

    std::string text;
    try {
        char buf[65536];
        for (;;) {
            unsigned n = file.Read(buf, sizeof buf);
            if (n == 0) break;
            text.append(buf, n);
        }
    } catch (const CFileException& e) {
        // keep the complete lines read before the error
        m_strError.Format("Error-Code: %d", e.m_cause);
        size_t lastBreak = text.rfind('\n');
        text.resize(lastBreak == std::string::npos ? 0 : lastBreak + 1);
    }
    file.Abort();

    // A file saved as UTF-8 with a byte-order mark (as Windows Notepad saves
    // it): the mark is no part of the first line, and the text is held in the
    // program's code page like that of every other file. Files without the
    // mark are read as they always were.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
        text.erase(0, 3);
        if (cp::IsValidUtf8(text)) text = cp::Utf8ToAnsi(text).str();
    }

    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        CString line(std::string_view(text).substr(pos, end - pos));
        ParseLine(line);
        pos = end + 1;
    }
    return true;
}

void CIniEx::ParseLine(CString& line) {
    line.TrimRight();  // also the CR of a CR LF line end
    int len = line.GetLength();
    if (len > 0 && line[0] == '[' && line[len - 1] == ']' && len >= 2) {
        AddSection(line.Mid(1, len - 2));
        return;
    }
    Section& sec = m_sections[size_t(m_nLastSection)];
    int eq = IsComment(line) ? -1 : line.Find('=');
    if (eq < 0) AddEntry(sec, line, CString());
    else AddEntry(sec, line.Left(eq), line.Mid(eq + 1));
}

std::shared_ptr<CIniEx> CIniEx::Shared(const CString& path) {
    std::string key = CanonicalKey(path);
    SharedRegistry& reg = Registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    for (auto it = reg.files.begin(); it != reg.files.end();) {
        if (it->second.expired()) it = reg.files.erase(it);
        else ++it;
    }
    if (auto it = reg.files.find(key); it != reg.files.end()) {
        // an owner may have reopened the object on another file since
        if (auto p = it->second.lock(); p && p->m_sharedKey == key) return p;
    }
    auto ini = std::make_shared<CIniEx>();
    if (ini->Open(path, TRUE, TRUE, TRUE, FALSE)) {
        ini->m_sharedKey = key;
        reg.files[key] = ini;
    }
    return ini;
}

std::shared_ptr<CIniEx> CIniEx::SharedUserFile(const CString& fileName) { return Shared(PrepareUserFile(fileName)); }

// ---- lookup --------------------------------------------------------------------

std::string CIniEx::Fold(const CString& name) const {
    std::string s = name.str();
    if (m_bIgnoreCase)
        for (char& c : s) c = AnsiToLower(c);
    return s;
}

int CIniEx::FindSection(const CString& section) const {
    auto it = m_sectionIndex.find(Fold(section));
    return it == m_sectionIndex.end() ? -1 : it->second;
}

int CIniEx::FindKey(int section, const CString& key) const {
    if (section < 0 || size_t(section) >= m_sections.size()) return -1;
    const Section& sec = m_sections[size_t(section)];
    auto it = sec.index.find(Fold(key));
    return it == sec.index.end() ? -1 : it->second;
}

int CIniEx::AddSection(const CString& name) {
    Section sec;
    sec.name = name;
    m_sections.push_back(std::move(sec));
    m_nLastSection = int(m_sections.size()) - 1;
    m_sectionIndex.emplace(Fold(name), m_nLastSection);  // the first of a name stays
    return m_nLastSection;
}

void CIniEx::AddEntry(Section& sec, const CString& key, const CString& value) {
    sec.keys.push_back(key);
    sec.values.push_back(value);
    sec.index[Fold(key)] = int(sec.keys.size()) - 1;  // the last of a name wins
}

CString CIniEx::GetRawValue(const CString& section, const CString& key, const CString& def) const {
    int s = FindSection(section);
    int k = FindKey(s, key);
    return k < 0 ? def : m_sections[size_t(s)].values[size_t(k)];
}

void CIniEx::SetRawValue(const CString& section, const CString& key, const CString& value) {
    int s = FindSection(section);
    if (s < 0) {
        s = AddSection(section);
        m_bModified = true;
    }
    Section& sec = m_sections[size_t(s)];
    int k = FindKey(s, key);
    if (k < 0) {
        AddEntry(sec, key, value);
        m_bModified = true;
    } else if (sec.values[size_t(k)] != value) {
        // byte for byte: a value whose only change is its letter case is a change
        sec.values[size_t(k)] = value;
        m_bModified = true;
    }
}

// ---- typed access --------------------------------------------------------------

BOOL CIniEx::GetValue(const CString& section, const CString& key, CString& value) const {
    CString raw = GetRawValue(section, key);
    value = raw;
    value.Replace("\r", "\r\n");
    return !raw.IsEmpty();
}

BOOL CIniEx::GetValueInt(const CString& section, const CString& key, int& value) const {
    CString raw = GetRawValue(section, key);
    value = ParseInt(raw);
    return !raw.IsEmpty();
}

BOOL CIniEx::GetValueUInt(const CString& section, const CString& key, unsigned& value) const {
    CString raw = GetRawValue(section, key);
    value = ParseUInt(raw);
    return !raw.IsEmpty();
}

BOOL CIniEx::GetValueBool(const CString& section, const CString& key, bool& value) const {
    CString raw = GetRawValue(section, key);
    value = ParseInt(raw) != 0;
    return !raw.IsEmpty();
}

void CIniEx::SetValue(const CString& section, const CString& key, const CString& value) {
    // every kind of line break becomes the single CR that keeps the value on its line
    CString v = value;
    v.Replace("\r\n", "\r");
    v.Replace('\n', '\r');
    SetRawValue(section, key, v);
}

void CIniEx::SetValueInt(const CString& section, const CString& key, int value) {
    CString v;
    v.Format("%d", value);
    SetRawValue(section, key, v);
}

void CIniEx::SetValueUInt(const CString& section, const CString& key, unsigned value) {
    CString v;
    v.Format("%u", value);
    SetRawValue(section, key, v);
}

void CIniEx::SetValueBool(const CString& section, const CString& key, bool value) {
    SetRawValue(section, key, value ? "1" : "0");
}

// ---- writing -------------------------------------------------------------------

BOOL CIniEx::WriteFile() {
    if (!m_bModified) return true;
    if (m_strPath.IsEmpty()) return false;
    if (m_fnBeforeWrite) {
        auto before = m_fnBeforeWrite;  // the hook may replace itself
        before(*this);
    }

    std::string out;
    for (size_t i = 0; i < m_sections.size(); ++i) {
        const Section& sec = m_sections[i];
        // Only the unnamed lines before the first header go without one. Any other
        // section keeps its header, also "[]" and "[ ]": without it, its keys would
        // join the section before it on the next read.
        if (!(i == 0 && sec.name == " ")) {
            out += '[';
            out += sec.name.view();
            out += "]\r\n";
        }
        for (size_t k = 0; k < sec.keys.size(); ++k) {
            const CString& key = sec.keys[k];
            const CString& value = sec.values[k];
            out += key.view();
            // comments and empty lines stand alone; anything with a value keeps it
            if (!(value.IsEmpty() && (key.IsEmpty() || IsComment(key)))) {
                out += '=';
                out += value.view();
            }
            out += "\r\n";
        }
    }

    // replace the file a link points to, not the link
    std::error_code ec;
    fs::path canon = fs::canonical(fs::path(m_strPath.str()), ec);
    CString target = ec ? m_strPath : CString(canon.string());
    CSafeFile file;
    if (!file.OpenFor(target)) return false;
    try {
        constexpr size_t chunk = 1u << 30;
        for (size_t done = 0; done < out.size(); done += chunk)
            file.Write(out.data() + done, unsigned(std::min(chunk, out.size() - done)));
        file.Commit();
    } catch (const CFileException&) {
        return false;  // the old file stays as it was
    }
    return true;
}

void CIniEx::Clear() {
    m_sections.clear();
    m_sectionIndex.clear();
    m_nLastSection = -1;
    m_strPath.Empty();
    m_bModified = false;
    m_sharedKey.clear();
}
