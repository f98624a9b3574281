#pragma once
// One settings file of the INI kind, held in memory: read whole when opened,
// changed in memory, written whole when asked and when the object goes away.
//
// The stored form keeps everything the file holds (comments, empty lines, lines
// without '=', duplicate sections and keys) so that writing reproduces the file.
// On disk every line ends with CR LF; reading accepts LF alone too. A value with
// line breaks is kept on one line with each break stored as a single CR.
//
// Every part of the program that keeps settings in the same file should use the
// shared object of that file (Shared, SharedUserFile): two separate objects on
// one file do not see each other's changes, and the one written last wins.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/CString.h"
#include "platform/Types.h"

class CIniEx {
public:
    CIniEx();
    virtual ~CIniEx();
    CIniEx(const CIniEx&) = delete;
    CIniEx& operator=(const CIniEx&) = delete;

    // A settings file at path. autoSave: the destructor writes the file back;
    // create: a missing file is created; ignoreCase: names compare case-blind.
    // A file opened already is written back (when modified) and closed first.
    // False when the file cannot be opened; the object is empty then.
    BOOL Open(const CString& path, BOOL autoSave = TRUE, BOOL create = TRUE, BOOL ignoreCase = TRUE,
              BOOL backup = FALSE);

    // The one object of the process for the file at path (same file, same
    // object, whichever way the path is spelt), opened with autoSave, create and
    // ignoreCase. Never null; when the open failed, IsOpen() is false and the next
    // call tries again.
    static std::shared_ptr<CIniEx> Shared(const CString& path);
    // The same for the per-user copy of the settings file fileName: on first use
    // it is seeded from the file of that name in the program folder (or, when
    // there is none, in the data folder), or created empty.
    static std::shared_ptr<CIniEx> SharedUserFile(const CString& fileName);
    // The path of the per-user copy of fileName, after seeding it from the
    // program folder when it does not exist yet.
    static CString PrepareUserFile(const CString& fileName);

    // Getters assign the out value in every case (the empty text, 0, false when
    // the key is missing) and return true when the stored text is not empty.
    BOOL GetValue(const CString& section, const CString& key, CString& value) const;
    BOOL GetValueInt(const CString& section, const CString& key, int& value) const;
    BOOL GetValueUInt(const CString& section, const CString& key, unsigned& value) const;
    BOOL GetValueBool(const CString& section, const CString& key, bool& value) const;

    void SetValue(const CString& section, const CString& key, const CString& value);
    void SetValueInt(const CString& section, const CString& key, int value);
    void SetValueUInt(const CString& section, const CString& key, unsigned value);
    void SetValueBool(const CString& section, const CString& key, bool value);

    // Writes the file when it was changed; the file is replaced as a whole, so
    // a failure leaves the old file intact. True when the file on disk holds
    // what is in memory. The object stays marked modified.
    BOOL WriteFile();
    // Forgets all sections, the path and the modified flag.
    void Clear();

    // Called by WriteFile before a changed object is written, so an owner can
    // put back keys that another process keeps in the same file.
    std::function<void(CIniEx&)> m_fnBeforeWrite;

    bool IsOpen() const { return !m_strPath.IsEmpty(); }
    bool IsModified() const { return m_bModified; }
    const CString& GetPath() const { return m_strPath; }
    // The last read error, "Error-Code: %d" with the file error's cause.
    const CString& GetErrorText() const { return m_strError; }

    // Lower level: the first section of a name; the last key of a name within
    // a section; the stored text (line breaks as single CRs) or def; store a
    // text as it is. Names compare as the open asked.
    int FindSection(const CString& section) const;
    int FindKey(int section, const CString& key) const;
    CString GetRawValue(const CString& section, const CString& key, const CString& def = CString()) const;
    void SetRawValue(const CString& section, const CString& key, const CString& value);

private:
    struct Section {
        CString name;
        std::vector<CString> keys;
        std::vector<CString> values;
        // folded key name -> index of its last occurrence
        std::unordered_map<std::string, int> index;
    };

    std::string Fold(const CString& name) const;
    int AddSection(const CString& name);
    void AddEntry(Section& sec, const CString& key, const CString& value);
    void ParseLine(CString& line);

    CString m_strError;
    std::vector<Section> m_sections;
    // folded section name -> index of its first occurrence
    std::unordered_map<std::string, int> m_sectionIndex;
    int m_nLastSection = -1;
    bool m_bIgnoreCase = true;
    bool m_bAutoSave = false;
    CString m_strPath;
    bool m_bModified = false;
    std::string m_sharedKey;  // registry key while this is a shared object
};
