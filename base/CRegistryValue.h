#pragma once
// One text value of the registry store, named by a single path ("key path\value
// name"), with a default for when it is missing. The value is read once on
// construction and kept; a read that found nothing is tried again at the next
// Get, and alwaysRefresh reads on every Get.

#include "platform/CString.h"
#include "platform/RegistryStore.h"
#include "platform/Types.h"

class CRegistryValue {
public:
    // Expanded REG_EXPAND_SZ texts are cut to fit this buffer (terminator included).
    static constexpr int kExpandBufferSize = 10000;

    // path: the key path, a backslash and the value name; a path ending in a
    // backslash names the key's default value.
    explicit CRegistryValue(const CString& path, const CString& defaultValue = CString(), BOOL alwaysRefresh = FALSE,
                            RegistryRoot root = HKEY_LOCAL_MACHINE, unsigned extraAccess = 0);

    // The kept value, read first when it has not been read yet or always-refresh is set.
    CString Get();
    // Reads the value now: the text, or the default when it is missing.
    CString Read();

    const CString& GetKeyPath() const { return m_strKeyPath; }
    const CString& GetValueName() const { return m_strValueName; }
    bool HasBeenRead() const { return m_bRead; }

    // %NAME% replaced by the environment variable NAME; an unknown %NAME%, "%%"
    // and a lone '%' stay as they are. The result is cut at kExpandBufferSize - 1 bytes.
    static CString ExpandEnvironment(const CString& text);

private:
    RegistryRoot m_root;
    CString m_strValueName;
    CString m_strKeyPath;
    CString m_strValue;
    CString m_strDefault;
    bool m_bRead = false;
    bool m_bAlwaysRefresh = false;
    [[maybe_unused]] unsigned m_nExtraAccess = 0;  // the store has a single view
};
