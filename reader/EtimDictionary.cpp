/*
 * Loads the ETIM dictionary file into fixed tables, writes the tables back, and uses them to
 * replace ETIM codes in a catalogue's feature blocks with their texts. LoadFile opens the file and
 * passes an archive to Read, which reads the seven counts first and then each table in turn
 * through ReadTable. On any read failure LoadFile empties every table with Clear. Write uses each
 * capacity as the count, so reading a written file fills every entry. TranslateEtimFeatures walks
 * the article nodes and hands each code field to TranslateEtimCode, which chooses a table by the
 * code's prefix and indexes it with CodeNumber.
 */
#include "reader/EtimDictionary.h"

#include <climits>
#include <cstring>
#include <new>

#include "base/CProgressWnd.h"
#include "model/CSet.h"
#include "platform/Ansi.h"
#include "platform/CFile.h"
#include "platform/ErrnoText.h"
#include "platform/Exceptions.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"

namespace {

// The number behind a code's prefix as the C library's atoi reads it: leading
// white space, an optional sign, then digits up to the first other character;
// 0 when no digit follows. A longer number than an int holds stays at the
// int's limit (the builder reads ids of any length).
int CodeNumber(const char* s) {
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\v' || *s == '\f' || *s == '\r') ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    int n = 0;
    // The cap test runs before each multiply. Once n exceeds (INT_MAX - 9) / 10, the next digit
    // could overflow, so n sticks at INT_MAX. For "0123" the loop gives 0, 1, 12, 123.
    for (; *s >= '0' && *s <= '9'; ++s) n = n > (INT_MAX - 9) / 10 ? INT_MAX : n * 10 + (*s - '0');
    // A capped negative number comes back as -INT_MAX, never INT_MIN.
    return negative ? -n : n;
}

// Reads count strings; the first `capacity` go into table, the rest are dropped.
void ReadTable(CArchive& ar, int32_t count, CString* table, int capacity) {
    if (count <= 0) return;
    ar.CheckCount(count, 1);  // every string takes at least its length byte
    CString surplus;
    // Reading the extra strings into surplus still moves the archive past them, so the next table
    // starts at its own first string.
    for (int32_t i = 0; i < count; ++i) ar >> (i < capacity ? table[i] : surplus);
}

}  // namespace

int EtimDictionary::CodeNumber(const char* text) { return ::CodeNumber(text); }

CString EtimDictionary::UserDictionaryPath() { return paths::Join(paths::UserFolder(), kFileName); }

CString EtimDictionary::DictionaryPath() {
    CString user = UserDictionaryPath();
    // A user file wins whenever it exists. DictionaryPath does not check whether that file can be
    // read, so an unreadable user file is not replaced by the data folder's.
    if (paths::FileExists(user)) return user;
    return paths::Join(paths::DataFolder(), kFileName);
}

EtimDictionary::FileState EtimDictionary::LoadFile(const CString& path, CString& why) {
    why.Empty();
    CFile file;
    CFileException openError;
    // A missing file is told apart from other open failures. On either open failure the tables are
    // left untouched, because Clear is only reached after a read attempt.
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary, &openError)) {
        if (openError.m_cause == CFileException::fileNotFound) return FileState::Missing;
        // An OS error code gets its German errno text; without one, the exception's own message is
        // used.
        why = openError.m_lOsError ? GermanErrnoText(openError.m_lOsError) : openError.GetErrorMessage();
        return FileState::Unreadable;
    }
    try {
        // An empty file gets its own reason and leaves the try block without throwing, so it
        // reaches the same Abort and Clear as a thrown failure.
        if (file.GetLength() == 0) {
            why = "die Datei ist leer";
        } else {
            CArchive ar(&file, CArchive::load, 4096);
            Read(ar);
            ar.Close();
            file.Close();
            return FileState::Loaded;
        }
    } catch (const CArchiveException& e) {
        why = e.m_cause == CArchiveException::endOfFile ? "die Datei ist unvollständig oder beschädigt"_ansi
                                                        : "die Datei hat ein ungültiges Format"_ansi;
    } catch (const CFileException& e) {
        why = e.m_lOsError ? GermanErrnoText(e.m_lOsError) : e.GetErrorMessage();
    } catch (const CMemoryException&) {
        why = "nicht genügend Arbeitsspeicher"_ansi;
    } catch (const std::bad_alloc&) {
        why = "nicht genügend Arbeitsspeicher"_ansi;
    }
    // Abort closes the file without throwing. Clear is needed because Read overwrites entries as
    // it goes, so a failure midway would leave new texts mixed with old ones.
    file.Abort();
    Clear();
    return FileState::Unreadable;
}

void EtimDictionary::Read(CArchive& ar) {
    int32_t version = 0;
    CString language;
    ar >> version >> language;  // neither is checked

    int32_t eu00, eu57, features, values, groups, classes, pairs;
    // All seven counts come before any text, in the same order as the tables are read below.
    ar >> eu00 >> eu57 >> features >> values >> groups >> classes >> pairs;

    ReadTable(ar, eu00, m_astrUnitsEu00, kEu00Count);
    ReadTable(ar, eu57, m_astrUnitsEu57, kEu57Count);
    ReadTable(ar, features, m_astrFeatures, kFeatureCount);
    ReadTable(ar, values, m_astrValues, kValueCount);
    ReadTable(ar, groups, m_astrGroups, kGroupCount);
    ReadTable(ar, classes, m_astrClasses, kClassCount);

    if (pairs <= 0) return;
    // Each pair is two strings, so each pair takes at least two length bytes. Pairs beyond the
    // extension tables are read into scratch strings to keep the archive position.
    ar.CheckCount(pairs, 2);
    CString code, text;
    for (int32_t i = 0; i < pairs; ++i) {
        if (i < kExtensionCount) {
            ar >> m_astrExtensionCodes[i] >> m_astrExtensionTexts[i];
        } else {
            ar >> code >> text;
        }
    }
}

void EtimDictionary::Write(CArchive& ar, const CString& language) const {
    // The counts go out in Read's order, each equal to the table's full capacity, to match the
    // loops below that write every entry.
    ar << kFileVersion << language;
    for (int count : {kEu00Count, kEu57Count, kFeatureCount, kValueCount, kGroupCount, kClassCount, kExtensionCount})
        ar << int32_t(count);
    for (const CString& s : m_astrUnitsEu00) ar << s;
    for (const CString& s : m_astrUnitsEu57) ar << s;
    for (const CString& s : m_astrFeatures) ar << s;
    for (const CString& s : m_astrValues) ar << s;
    for (const CString& s : m_astrGroups) ar << s;
    for (const CString& s : m_astrClasses) ar << s;
    for (int i = 0; i < kExtensionCount; ++i) ar << m_astrExtensionCodes[i] << m_astrExtensionTexts[i];
}

void EtimDictionary::Clear() {
    auto clear = [](CString* t, int n) {
        for (int i = 0; i < n; ++i) t[i].Empty();
    };
    clear(m_astrUnitsEu00, kEu00Count);
    clear(m_astrUnitsEu57, kEu57Count);
    clear(m_astrFeatures, kFeatureCount);
    clear(m_astrValues, kValueCount);
    clear(m_astrGroups, kGroupCount);
    clear(m_astrClasses, kClassCount);
    clear(m_astrExtensionCodes, kExtensionCount);
    clear(m_astrExtensionTexts, kExtensionCount);
}

void EtimDictionary::TranslateEtimCode(CString& strCode) const {
    // Only codes of exactly eight characters are looked up; shorter, longer and empty strings are
    // returned unchanged.
    if (strCode.GetLength() != 8) return;
    const char* code = strCode.c_str();
    const CString* text = nullptr;
    // One prefix test decides; a text put in place is not looked up again.
    if (std::strncmp(code, "EU00", 4) == 0) {
        // For example, "EU000042" reads "0042" as 42 and takes entry 42 of the EU00 table, and
        // "EU570123" takes entry 123 of the EU57 table.
        int n = CodeNumber(code + 4);
        if (n >= 0 && n < kEu00Count) text = &m_astrUnitsEu00[n];
    } else if (std::strncmp(code, "EU57", 4) == 0) {
        int n = CodeNumber(code + 4);
        if (n >= 0 && n < kEu57Count) text = &m_astrUnitsEu57[n];
    } else if (std::strncmp(code, "EF", 2) == 0) {
        int n = CodeNumber(code + 2);
        // Entry 0 of the feature table is never used. Any EF code whose number reads as 0, such as
        // "EF000000" or "EFXABCDE", is instead matched as a whole string against the extension
        // codes.
        if (n >= 1 && n < kFeatureCount) {
            text = &m_astrFeatures[n];
        } else if (n == 0) {
            for (int i = 0; i < kExtensionCount; ++i) {
                if (m_astrExtensionCodes[i] == strCode) {
                    text = &m_astrExtensionTexts[i];
                    break;
                }
            }
        }
    } else if (std::strncmp(code, "EV", 2) == 0) {
        int n = CodeNumber(code + 2);
        if (n >= 0 && n < kValueCount) text = &m_astrValues[n];
    } else if (std::strncmp(code, "EG", 2) == 0) {
        int n = CodeNumber(code + 2);
        if (n >= 0 && n < kGroupCount) text = &m_astrGroups[n];
    } else if (std::strncmp(code, "EC", 2) == 0) {
        int n = CodeNumber(code + 2);
        if (n >= 0 && n < kClassCount) text = &m_astrClasses[n];
    }
    // The code stays in place when the number is outside the table, when no extension code
    // matches, or when the entry is empty.
    if (text && !text->IsEmpty()) strCode = *text;
}

BOOL EtimDictionary::TranslateEtimFeatures(CSetCtrl& catalog) const {
    CProgressWnd progress(nullptr, "ETIM Merkmale werden entschlüsselt "_ansi);
    progress.SetProgressRange(0, 100, 1);
    progress.SetWindowSize(1, 300);
    // With no nodes, the method returns before the percentage below, which divides by NodeCount.
    if (catalog.NodeCount() < 1) {
        progress.DestroyWindow();
        return TRUE;
    }

    // n starts at -1 so the first node counts as 0 and gets an update. Updates and the cancel
    // check then happen on every tenth node.
    int n = -1;
    int features = 0;
    for (CSet& node : catalog.Nodes()) {
        if (++n % 10 == 0) {
            progress.SetMessageText("%d Artikel, %d ETIM Merkmale entschlüsselt"_ansi, n, features);
            // The 64-bit product keeps n * 100 from overflowing in very large catalogues. For
            // example, node 50 of 200 shows 25.
            progress.SetProgressPos(int(int64_t(n) * 100 / catalog.NodeCount()));
            progress.PumpMessages(TRUE);
            if (progress.m_bCancelled) {
                Ui().AfxMessageBox("Entschlüsselung wird abgebrochen!"_ansi, MB_OK);
                progress.DestroyWindow();
                return FALSE;
            }
        }
        if (node.m_nType != NODE_ARTICLE) continue;
        C_BME_Product_Features& head = node.m_product.m_features;
        for (int b = 0; b < head.m_nCount; ++b) {
            C_BME_Product_Features* block = head.GetAt(b);
            // A null block ends this node's block list; a null feature below ends the feature list
            // in the same way.
            if (!block) break;
            CString system = block->m_strReferenceFeatureSystemName;
            // The search runs on a lowered copy, so the block's own system name keeps its case.
            // Both "ETIM" and "Etim" match.
            system.MakeLower();
            if (system.Find("etim") < 0) continue;
            TranslateEtimCode(block->m_strReferenceFeatureGroupId);
            TranslateEtimCode(block->m_strReferenceFeatureGroupName);
            C_BME_Feature& list = block->m_featureList;
            for (int f = 0; f < list.m_nCount; ++f) {
                C_BME_Feature* feature = list.GetAt(f);
                if (!feature) break;
                TranslateEtimCode(feature->m_strFName);
                TranslateEtimCode(feature->m_strFValue);
                TranslateEtimCode(feature->m_strFUnit);
                TranslateEtimCode(feature->m_strFValueDetails);
                // features counts the features visited, whether or not any of their four fields
                // changed.
                ++features;
            }
        }
    }
    progress.DestroyWindow();
    return TRUE;
}
