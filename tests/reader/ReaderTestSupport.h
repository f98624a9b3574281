#pragma once
// Reading small catalogues in tests: a text or fixture is read into a fresh
// catalogue that holds its root, as the document prepares it, with scripted
// message boxes (nothing waits for a user).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/catalogue.h"
#include "platform/CodePage.h"
#include "platform/UiServices.h"
#include "reader/CBMECatRead.h"
#include "support/TestEnv.h"

namespace readertest {

struct Outcome {
    int result = -1;
    CString messages;
    std::unique_ptr<CSetCtrl> catalog = std::make_unique<CSetCtrl>();

    // the messages as UTF-8, for readable comparisons
    std::string Messages() const { return cp::AnsiToUtf8(messages.view()); }

    // the first article with that number, or the first group with that id
    CSet* Article(const char* pid) const {
        for (CSet* p = catalog->Head(); p; p = p->Next())
            if (p->m_nType == NODE_ARTICLE && p->m_product.m_strSupplierPid == pid) return p;
        return nullptr;
    }
    CSet* Group(const char* id) const {
        for (CSet* p = catalog->Head(); p; p = p->Next())
            if (p->m_nType == NODE_GROUP && p->m_pGroup && p->m_pGroup->m_strGroupId == id) return p;
        return nullptr;
    }
    int Count(int type) const {
        int n = 0;
        for (CSet* p = catalog->Head(); p; p = p->Next()) n += p->m_nType == type;
        return n;
    }
    // "key/level" for every node after the root: group id or article number
    std::string Tree() const {
        std::string out;
        for (CSet* p = catalog->Head(); p; p = p->Next()) {
            if (p->m_nType == NODE_ROOT) continue;
            if (!out.empty()) out += ' ';
            if (p->m_nType == NODE_GROUP) out += p->m_pGroup ? cp::AnsiToUtf8(p->m_pGroup->m_strGroupId.view()) : "?";
            else
                out += p->m_product.m_strSupplierPid.IsEmpty() ? "-"
                                                               : cp::AnsiToUtf8(p->m_product.m_strSupplierPid.view());
            out += '/';
            out += std::to_string(p->GetLevel());
        }
        return out;
    }
};

// The catalogue as the document hands it to the reader: its root alone.
inline void AddRoot(CSetCtrl& catalog) {
    CSet root;
    root.Clear();
    root.m_nType = NODE_ROOT;
    root.m_strName = "Katalog";
    catalog.AppendNodeCopy(nullptr, &root);
}

inline Outcome ReadPath(const std::string& path) {
    Outcome o;
    AddRoot(*o.catalog);
    CBMECatRead reader;
    o.result = reader.ReadCatalog(CString(path), o.catalog.get(), &o.messages);
    return o;
}

// Reads the bytes as a catalogue file.
inline Outcome ReadBytes(const std::string& bytes) {
    std::string dir = testenv::MakeTempDir("bmecat");
    std::string path = dir + "/catalog.xml";
    testenv::WriteFile(path, bytes);
    return ReadPath(path);
}

inline std::string Fixture(const char* name) { return std::string(TEST_SOURCE_DIR) + "/reader/fixtures/" + name; }

// The same text with CR LF line ends.
inline std::string CrLf(const std::string& lf) {
    std::string out;
    for (char c : lf) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// A small BMEcat 2005 frame around the children of T_NEW_CATALOG.
inline std::string InNewCatalog(const std::string& inner) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BMECAT version=\"2005\">\n<T_NEW_CATALOG>\n" + inner +
           "</T_NEW_CATALOG>\n</BMECAT>\n";
}

// A text as the program holds it (Windows-1252) from UTF-8 source text.
inline CString Ansi(const char* utf8) { return cp::Utf8ToAnsi(utf8); }

}  // namespace readertest
