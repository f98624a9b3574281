#include "export/EtimBuilder.h"

#include <cstring>

#include "base/CIniEx.h"
#include "base/CProgressWnd.h"
#include "base/Settings.h"
#include "export/CModulCSVImport.h"
#include "platform/Ansi.h"
#include "platform/CArchive.h"
#include "platform/CFile.h"
#include "platform/Checkpoint.h"
#include "platform/OutputTarget.h"
#include "platform/UiServices.h"

namespace {

// The tables in the order they are asked for, by their usual file names.
const char* const kPresetNames[] = {"ETIM UNIT.csv", "ETIM FEATURE.csv", "ETIM VALUE.csv", "ETIM GROUP.csv",
                                    "ETIM CLASS.csv"};

// The messages of one table stop growing here, as the reader's do.
constexpr int kMaxMessages = 50000;

bool StartsWith(const CString& s, const char* prefix) {
    return std::strncmp(s.c_str(), prefix, std::strlen(prefix)) == 0;
}

void Inform(const CString& text) { Ui().AfxMessageBox(text, MB_OK | MB_ICONINFORMATION); }

// Reads the rows of an opened table into the rules, with the progress window.
void ReadRows(CModulCSVImport& csv, EtimRowRules& rules) {
    CProgressWnd progress(nullptr, "Daten werden eingelesen");
    progress.SetProgressRange(0, 100, 1);
    progress.SetWindowSize(1, 300);
    progress.SetMessageText("Datei wird analysiert...");
    progress.SetProgressPos(1);
    const CString idField = "ID", textField = "TEXT", noLabel;
    CString id, text;
    for (int row = 1;; ++row) {
        SetCheckpoint(2126);
        // the window shows the count only between pumps: a new text every row costs for nothing
        if (row % 64 == 1) progress.SetMessageText("%d Zeilen verarbeitet", row);
        progress.SetProgressPos(csv.GetPercent());
        progress.PumpMessages(TRUE);
        if (progress.m_bCancelled) {
            Ui().AfxMessageBox("Einlesevorgang wird abgebrochen!", MB_OK);
            break;
        }
        csv.ClearValues();
        const BOOL more = csv.ReadRecord();
        // a field the user left unselected gives nothing, not the row before's value
        id.Empty();
        text.Empty();
        csv.GetValue(idField, &id, nullptr, noLabel);
        id.Trim();
        csv.GetValue(textField, &text, nullptr, noLabel);
        if (!id.IsEmpty()) rules.Apply(id, text);
        if (!more) break;
    }
    csv.Close();
    progress.DestroyWindow();
}

bool WriteDictionary(const EtimDictionary& dictionary, const CString& target) {
    const OutputTarget where = ResolveOutputTarget(target);
    if (!where.allowed) return false;
    try {
        if (where.inPlace) {
            CFile file;
            if (!file.Open(target.c_str(), CFile::modeCreate | CFile::modeWrite)) return false;
            CArchive ar(&file, CArchive::store, 4096);
            dictionary.Write(ar);
            ar.Close();
            file.Close();
            return true;
        }
        // a failed write leaves the old dictionary where it was
        CSafeFile file;
        if (!file.OpenFor(where.path.c_str())) return false;
        CArchive ar(&file, CArchive::store, 4096);
        dictionary.Write(ar);
        ar.Close();
        file.Commit();
        return true;
    } catch (const CException&) {
        return false;
    }
}

// The dictionary as the base file holds it; empty when there is none. A base
// that cannot be read is told before the first table is asked for: the build
// then replaces it with what the tables give.
void StartFromBase(EtimDictionary& dictionary, const CString& base) {
    dictionary.Clear();
    CString why;
    if (dictionary.LoadFile(base, why) != EtimDictionary::FileState::Unreadable) return;
    CString msg;
    msg.Format(
        "'%s' ETIM Merkmal Datei konnte nicht gelesen werden: %s.\nDas ETIM Datenmodell wird ohne ihren "
        "Inhalt aufgebaut.",
        CModulCSVImport::PathForMessage(base).c_str(), why.c_str());
    Ui().AfxMessageBox(msg, MB_OK | MB_ICONWARNING);
}

}  // namespace

void EtimRowRules::StartFile() {
    m_nStored = 0;
    m_nExtensions = 0;
    m_strMessages.Empty();
}

void EtimRowRules::Refuse(const CString& id, const char* why) {
    if (m_strMessages.GetLength() >= kMaxMessages) return;
    m_strMessages += id;
    m_strMessages += why;
}

void EtimRowRules::Apply(const CString& id, const CString& text) {
    if (id.IsEmpty()) return;
    EtimDictionary& d = m_dict;
    auto store = [&](CString& entry) {
        entry = text;
        ++m_nStored;
    };
    // a table entry for numbers lo..hi, else the line " > MAX!"
    auto table = [&](int prefixLength, CString* entries, int lo, int hi) {
        const int n = EtimDictionary::CodeNumber(id.c_str() + prefixLength);
        if (n >= lo && n <= hi) store(entries[n]);
        else Refuse(id, " > MAX!\r\n");
    };
    if (StartsWith(id, "EU00")) {
        table(4, d.m_astrUnitsEu00, 0, EtimDictionary::kEu00Count - 1);
    } else if (StartsWith(id, "EU57")) {
        table(4, d.m_astrUnitsEu57, 0, EtimDictionary::kEu57Count - 1);
    } else if (StartsWith(id, "EF")) {
        const int n = EtimDictionary::CodeNumber(id.c_str() + 2);
        if (n >= 1 && n < EtimDictionary::kFeatureCount) {
            store(d.m_astrFeatures[n]);
        } else if (n >= EtimDictionary::kFeatureCount) {
            Refuse(id, " > MAX_ETIM_EF!\r\n");
        } else if (n == 0) {
            // a code without a number of its own is kept whole among the extension codes
            if (m_nExtensions < EtimDictionary::kExtensionCount) {
                d.m_astrExtensionCodes[m_nExtensions] = id;
                d.m_astrExtensionTexts[m_nExtensions] = text;
                ++m_nExtensions;
                ++m_nStored;
            } else {
                Refuse(id, " > MAX_ETIM_EF_EXT!\r\n");
            }
        }
    } else if (StartsWith(id, "EV")) {
        table(2, d.m_astrValues, 0, EtimDictionary::kValueCount - 1);
    } else if (StartsWith(id, "EG")) {
        table(2, d.m_astrGroups, 0, EtimDictionary::kGroupCount - 1);
    } else if (StartsWith(id, "EC")) {
        table(2, d.m_astrClasses, 0, EtimDictionary::kClassCount - 1);
    }
}

EtimBuildResult BuildEtimDictionary(EtimDictionary& dictionary, const EtimBuildOptions& options) {
    // unattended services answer for nobody: no dialog may wait for a user
    const bool unattended = dynamic_cast<BatchUi*>(&Ui()) != nullptr;
    CModulCSVImport csv(options.mappingDialog);
    csv.Reset();
    csv.AddColumn("ID", "", 1);
    csv.AddColumn("TEXT", "", 1);
    EtimRowRules rules(dictionary);

    if (!options.base.IsEmpty()) StartFromBase(dictionary, options.base);

    CString folder;
    if (options.mainSettings) settings::GetText(*options.mainSettings, settings::Id::FolderImportCsv, folder);
    int stored = 0;  // entries stored from all tables

    for (const char* preset : kPresetNames) {
        FileDialogRequest request;
        request.save = false;
        request.folder = folder;
        request.fileName = preset;
        // the dialog names the table it wants ("ETIM-Tabelle FEATURE öffnen"):
        // five dialogs one after the other all titled alike would leave the
        // user guessing
        CString table = CString(preset).Mid(5);
        table.Truncate(table.GetLength() - 4);
        request.title = "ETIM-Tabelle " + table + " öffnen"_ansi;
        request.defaultExt = "csv";
        request.filter = "Excel/Text-Dateien (*.csv)|*.csv|TXT-Dateien (*.txt)|*.txt|Alle Dateien (*.*)|*.*||";
        request.mustExist = true;
        FileDialogResult chosen = Ui().FileDialog(request);
        if (!chosen.ok || chosen.path.IsEmpty()) continue;

        // a file that cannot be read is passed over (the engine has said why); the
        // other tables do not depend on it
        if (!csv.OpenImport(chosen.path) || !csv.OpenCsvFile(chosen.path)) continue;
        if (!csv.ImportDialog(settings::kCsvImportFile, settings::kCsvImportSection, unattended ? FALSE : TRUE)) {
            csv.Close();
            return EtimBuildResult::MappingCancelled;
        }
        rules.StartFile();
        try {
            ReadRows(csv, rules);
        } catch (const CFileException&) {
            // a read error ends this table; the rows read so far stay
            csv.Close();
            CString msg;
            msg.Format("(E:606#%d)\nBeim Lesen der Datei (%s) ist ein Fehler aufgetreten."_ansi, g_nCheckpoint.load(),
                       CModulCSVImport::PathForMessage(chosen.path).c_str());
            Ui().AfxMessageBox(msg, MB_OK);
        }

        CString messages = rules.Messages() + csv.GetImportMessages();
        if (!messages.IsEmpty()) {
            if (options.errorLog) options.errorLog(messages);
            else
                Ui().ShowMessageList("Beim Einlesen der Datei wurden folgende Fehler / Unterschiede festgestellt:",
                                     messages);
        }
        CString count;
        count.Format("%d ETIM Merkmale wurden eingelesen.", rules.Stored());
        Inform(count);
        stored += rules.Stored();
    }

    // Nothing read builds nothing: writing the dictionary held would replace
    // a dictionary built before with an empty one (or with the one the last
    // load read).
    if (stored == 0) {
        CString nothing;
        nothing.Format("Es wurden keine ETIM Merkmale eingelesen.\n'%s' ETIM Merkmal Datei wurde nicht gespeichert.",
                       CModulCSVImport::PathForMessage(options.target).c_str());
        Ui().AfxMessageBox(nothing, MB_OK | MB_ICONWARNING);
        return EtimBuildResult::NothingRead;
    }

    if (!WriteDictionary(dictionary, options.target)) {
        Inform("Ausgabedatei kann nicht erzeugt werden!");
        return EtimBuildResult::TargetFailed;
    }
    CString done;
    done.Format("'%s' ETIM Merkmal Datei wurde gespeichert.", CModulCSVImport::PathForMessage(options.target).c_str());
    Inform(done);
    return EtimBuildResult::Written;
}
