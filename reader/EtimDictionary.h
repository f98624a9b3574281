#pragma once
// The ETIM dictionary: German texts for the eight-character ETIM codes that
// catalogues put into their feature blocks (EF feature, EV value, EU unit, EG
// group, EC class), kept in fixed tables indexed by the code's number, so a
// lookup is one number conversion and one string copy.
//
// File "ETIM.mod" (MFC archive encoding): int32 version (2), string language
// ("DE"), seven int32 counts (EU00, EU57, EF, EV, EG, EC texts, extension
// pairs), then the texts of each table from entry 0, then the pairs (code,
// text). Every entry is written, empty or not, so a file of an empty
// dictionary is 93,805 bytes long.

#include <cstdint>

#include "platform/CArchive.h"
#include "platform/CString.h"
#include "platform/Types.h"

class CSetCtrl;

class EtimDictionary {
public:
    static constexpr int kEu00Count = 70;
    static constexpr int kEu57Count = 1300;
    static constexpr int kFeatureCount = 27000;
    static constexpr int kValueCount = 25000;
    static constexpr int kGroupCount = 27000;
    static constexpr int kClassCount = 13000;
    static constexpr int kExtensionCount = 200;
    static constexpr int kEntryCount = kEu00Count + kEu57Count + kFeatureCount + kValueCount + kGroupCount +
                                       kClassCount + 2 * kExtensionCount;  // 93,770
    static constexpr int32_t kFileVersion = 2;
    static constexpr const char* kFileName = "ETIM.mod";

    // Where the dictionary is read from: the per-user folder's ETIM.mod when
    // there is one (a dictionary the user built), else the data folder's.
    static CString DictionaryPath();
    // Where the dictionary builder writes: the per-user folder's ETIM.mod.
    static CString UserDictionaryPath();
    // The number behind a code's prefix: leading white space and a sign
    // accepted, digits up to the first other character, 0 without a digit.
    static int CodeNumber(const char* text);

    enum class FileState { Loaded, Missing, Unreadable };
    // Reads the dictionary file at path (DictionaryPath() for the program's);
    // throws nothing. Missing: there is no such file (the tables stay as they
    // were). Unreadable: the file could not be read whole; why gets the reason
    // in German (Windows-1252, no full stop), and the tables are emptied: half
    // a dictionary would translate some codes and leave others.
    FileState LoadFile(const CString& path, CString& why);
    // The file's fields from an archive. Entries are overwritten, not cleared:
    // a table with a smaller count keeps its later entries. Texts beyond a
    // table's capacity are read and dropped.
    void Read(CArchive& ar);
    // Every table in full, in the file's layout.
    void Write(CArchive& ar, const CString& language = "DE") const;
    // Empties every entry.
    void Clear();

    // Replaces an eight-character code by its text when the code's table has a
    // non-empty entry for it; leaves anything else unchanged.
    void TranslateEtimCode(CString& strCode) const;

    // Translates the codes of every ETIM feature block (system name containing
    // "etim" in any letter case) of every article, with a progress window that
    // can be cancelled. FALSE when the user cancelled; the nodes passed keep
    // their texts.
    BOOL TranslateEtimFeatures(CSetCtrl& catalog) const;

    // the tables
    CString m_astrUnitsEu00[kEu00Count];
    CString m_astrUnitsEu57[kEu57Count];
    CString m_astrFeatures[kFeatureCount];  // entry 0 is never looked up
    CString m_astrValues[kValueCount];
    CString m_astrGroups[kGroupCount];
    CString m_astrClasses[kClassCount];
    CString m_astrExtensionCodes[kExtensionCount];  // whole codes of features numbered 0
    CString m_astrExtensionTexts[kExtensionCount];
};
