/*
 * Reads one registry value named by a backslash path, falling back to a default when the query
 * fails. The value is cached after the first successful read unless alwaysRefresh is set, and
 * environment references are expanded for expandable values.
 */
#include "base/CRegistryValue.h"

#include <cstdlib>

CRegistryValue::CRegistryValue(const CString& path, const CString& defaultValue, BOOL alwaysRefresh, RegistryRoot root,
                               unsigned extraAccess)
    : m_root(root), m_strDefault(defaultValue), m_bAlwaysRefresh(alwaysRefresh != FALSE), m_nExtraAccess(extraAccess) {
    // For "\\Software\\App\\Name" the key path is "Software\\App" and the value name is "Name".
    // Without a backslash, slash is -1, so the key path stays empty and the whole path is the
    // name.
    CString p = path;
    p.TrimLeft('\\');
    int slash = p.ReverseFind('\\');
    if (slash >= 0) {
        m_strKeyPath = p.Left(slash);
        m_strKeyPath.TrimRight();
    }
    m_strValueName = p.Mid(slash + 1);
    m_strValueName.TrimRight();
    m_strValueName.TrimLeft('\\');
    Read();
}

CString CRegistryValue::Get() {
    if (!m_bRead || m_bAlwaysRefresh) return Read();
    return m_strValue;
}

CString CRegistryValue::Read() {
    // the store has one view of the registry; the access rights change nothing
    registry::Value value;
    // A failed query leaves m_bRead false, so Get tries again on the next call.
    if (!registry::QueryValue(m_root, m_strKeyPath, m_strValueName, value)) return m_strDefault;
    CString text = value.data;
    // a registry text ends at its first terminator, whatever the stored size
    int nul = int(text.view().find('\0'));
    if (nul >= 0) text.Truncate(nul);
    if (value.expandable) text = ExpandEnvironment(text);
    m_strValue = text;
    m_bRead = true;
    return m_strValue;
}

CString CRegistryValue::ExpandEnvironment(const CString& text) {
    const int limit = kExpandBufferSize - 1;
    CString out;
    int i = 0, len = text.GetLength();
    // A lone '%' without a closing one is copied as is. Since an expansion can overshoot the
    // limit, the result is cut to limit after the loop.
    while (i < len && out.GetLength() < limit) {
        int close = text[i] == '%' ? text.Find('%', i + 1) : -1;
        if (close > i) {
            const char* env = close > i + 1 ? std::getenv(text.Mid(i + 1, close - i - 1)) : nullptr;
            // an unknown name (and "%%") stays as it stands
            out += env ? CString(env) : text.Mid(i, close - i + 1);
            i = close + 1;
            continue;
        }
        out += text[i];
        ++i;
    }
    if (out.GetLength() > limit) out.Truncate(limit);
    return out;
}
