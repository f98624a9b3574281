#pragma once
// Building the ETIM dictionary (ETIM.mod) from the ETIM classification
// release in CSV form: five tables of codes with their German texts (units,
// features, values, groups, classes), each read through the CSV import with
// the two fields "ID" and "TEXT" and the mapping dialog (settings in
// "csv_etim.ini", section "Import"). Every row goes by the prefix of its id
// into the document's dictionary, which is then written whole.
//
// Display-free: every window is reached through UiServices, the progress
// window and the mapping dialog the caller hands in.

#include <functional>

#include "platform/CString.h"
#include "reader/EtimDictionary.h"

class CIniEx;
class CsvColumnMapper;

// What one row does to the dictionary, by the first characters of its id
// (letter case counts; rows with another beginning are passed over):
//   EU00 + n: unit n (0..69)        EU57 + n: unit n (0..1299)
//   EF + n:   feature n (1..26999); n = 0 (EF000000, EFX12345): the next of
//             the 200 extension pairs (code and text)
//   EV + n:   value n (0..24999)    EG + n: group n (0..26999)
//   EC + n:   class n (0..12999)
// A number outside its table gives a message line; a later row with the same
// code overwrites the earlier text.
class EtimRowRules {
public:
    explicit EtimRowRules(EtimDictionary& dictionary) : m_dict(dictionary) {}

    // A new file: no messages, nothing counted, extension pairs from the first again.
    void StartFile();
    // id without blanks around it; an empty id is passed over.
    void Apply(const CString& id, const CString& text);

    // Entries stored from this file, extension pairs included.
    int Stored() const { return m_nStored; }
    // "EU000070 > MAX!\r\n" and the like, one line per row refused.
    const CString& Messages() const { return m_strMessages; }

private:
    void Refuse(const CString& id, const char* why);

    EtimDictionary& m_dict;
    int m_nStored = 0;
    int m_nExtensions = 0;
    CString m_strMessages;
};

struct EtimBuildOptions {
    // Start folder of the open dialogs: "import_excel" of section "dateipfad".
    CIniEx* mainSettings = nullptr;
    // Set while the batch error log is open: a table's messages go there
    // instead of the message list.
    std::function<void(const CString& text)> errorLog;
    // The file written (EtimDictionary::UserDictionaryPath() in the program).
    CString target;
    // The dictionary file the build starts from (the one the loads read,
    // EtimDictionary::DictionaryPath() in the program): the dictionary is
    // emptied and filled from it first, so that a table the user does not
    // read keeps what the file held, whatever the dictionary held before.
    // Empty: the build starts from the dictionary as it is given.
    CString base;
    // Shows the mapping dialog of each table (true for OK); unset: passed
    // over as if confirmed.
    std::function<bool(CsvColumnMapper& mapper)> mappingDialog;
};

enum class EtimBuildResult {
    Written,           // the dictionary was written to the target
    MappingCancelled,  // the user cancelled a mapping dialog: nothing written
    TargetFailed,      // the target could not be written
    NothingRead,       // no table gave an entry: the target was left as it was
};

// The command "ETIM Datemodell": starts from the base file (a base that is
// there but cannot be read is told, and the build starts from nothing), asks
// for the five tables one after the other (a cancelled or unreadable one is
// passed over), reads each through the mapping dialog with a progress window,
// shows each table's messages and count, and writes the whole dictionary to
// the target through a temporary file. Entries no row sets keep their texts.
// When no table gave a single entry, nothing is written and the user is told
// so.
EtimBuildResult BuildEtimDictionary(EtimDictionary& dictionary, const EtimBuildOptions& options);
