#pragma once
// Version information: the program's own version (set by the build, since
// executables here carry no version resource), the version readers the error
// report and the crash log use, and the name of the operating system as the
// about box, the error report and the crash log show it:
// "<PRETTY_NAME of os-release> (Linux <kernel release>) [64-Bit] ".

#include <cstddef>
#include <string_view>

#include "platform/CString.h"
#include "platform/Types.h"

// "<PRETTY_NAME> (Linux <kernelRelease>) [64-Bit] " from the text of an
// os-release file ("Linux" when it names none).
CString LinuxVersionName(std::string_view osRelease, std::string_view kernelRelease, bool is64Bit);

class CVersionInfo {
public:
    CVersionInfo() = default;
    ~CVersionInfo() { Free(); }
    CVersionInfo(const CVersionInfo&) = delete;
    CVersionInfo& operator=(const CVersionInfo&) = delete;

    // TRUE for the program's own executable (a name without folder is looked
    // for beside it); other files carry no version block here: FALSE.
    BOOL Load(const CString& path);
    // "FileVersion", "ProductVersion" or "ProductName" of the loaded block; ""
    // when nothing is loaded, the value is missing or translation names another
    // language. translation 0 means the loaded one.
    CString QueryValue(const CString& name, DWORD translation = 0) const;
    void Free();
    DWORD GetTranslation() const { return m_dwTranslation; }

    // The name of the running system (see above).
    static CString GetSystemName();

private:
    bool m_bLoaded = false;
    DWORD m_dwTranslation = 0;
};

class FileVersionReader {
public:
    static constexpr int kTextMax = 519;  // characters of a path or text

    explicit FileVersionReader(const CString& path);

    BOOL GetCompanyName(char* buffer, int size) const { return copyOut(m_strCompanyName, buffer, size); }
    BOOL GetProductName(char* buffer, int size) const { return copyOut(m_strProductName, buffer, size); }
    BOOL GetFileDescription(char* buffer, int size) const { return copyOut(m_strFileDescription, buffer, size); }
    BOOL GetFileVersion(WORD& major, WORD& minor, WORD& build, WORD& priv) const;
    BOOL GetProductVersion(WORD& major, WORD& minor, WORD& build, WORD& priv) const;

    const CString& GetPath() const { return m_strPath; }

private:
    static BOOL copyOut(const CString& text, char* buffer, int size);

    WORD m_fileVersion[4] = {0, 0, 0, 0};
    WORD m_productVersion[4] = {0, 0, 0, 0};
    CString m_strPath;
    CString m_strCompanyName;
    CString m_strProductName;
    CString m_strFileDescription;
};
