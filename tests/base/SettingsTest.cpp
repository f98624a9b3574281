#include "base/Settings.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/CIniEx.h"
#include "support/TestEnv.h"

namespace {

using settings::Id;

// The settings files as the program writes them, each key with a value that
// is not its default. Kept here by hand, apart from the table, so a key the
// table spells otherwise than the files do is found.
const char kMainFileWritten[] =
    "[einstellungen]\r\n"
    "erster_start=0\r\n"
    "anzeige_bis_ebene=4\r\n"
    "tausender_trennzeichen=1\r\n"
    "undo_ebenen=2\r\n"
    "max_dragdrop=77\r\n"
    "autosave=0\r\n"
    "autosave_intervall=9\r\n"
    "autosave_max=30\r\n"
    "autosave_cnt=12\r\n"
    "normal_beendet=1\r\n"
    "[window]\r\n"
    "len=44\r\n"
    "flags=2\r\n"
    "showCmd=3\r\n"
    "MinPosX=-1\r\n"
    "MinPosY=-2\r\n"
    "MaxPosX=-3\r\n"
    "MaxPosY=-4\r\n"
    "NormPosLeft=10\r\n"
    "NormPosTop=20\r\n"
    "NormPosRight=810\r\n"
    "NormPosBottom=620\r\n"
    "[update]\r\n"
    "aktiviert=0\r\n"
    "letzte suche=01.02.2026\r\n"
    "interval=21\r\n";

// What the rest of the program keeps, by file: section, then keys.
struct RefFile {
    const char* file;
    const char* text;
};
const RefFile kOtherFiles[] = {
    {"Pelmora.ini",
     "[einstellungen]\r\nservice=7391\r\nfehlerreport_adresse=a@b.de\r\nschema_zip_passwort=x\r\n"
     "[window]\r\nSplitterPos=250\r\n[update]\r\nserver=https://u.example/\r\n[Settings]\r\nX=5\r\nY=6\r\n"
     "[dateipfad]\r\nbmecat_laden=/a\r\nexcel_speichern=/b\r\ndb_speichern=/c\r\ngdz=/d\r\nimport_excel=/e\r\n"},
    {"dateipfad.ini",
     "[einstellungen]\r\ndateipfad_alle_gleich=1\r\n"
     "[dateipfad]\r\narbeitsdatei=/a\r\nprofil=/b\r\nfehlerprotokolldatei=/c\r\n"},
    {"suche.ini",
     "[preset]\r\nsearch_0=a\r\nreplace_0=b\r\nselect_3=1\r\ncheck_case=1\r\ncheck_words=1\r\nsel_found=2\r\n"
     "sel_only=1\r\n"},
    {"recent.ini", "[Recent File List]\r\nFile1=/a.pmw\r\n"},
    {"err_win.ini", "[Anzeige]\r\nx=1\r\ny=2\r\ncx=3\r\ncy=4\r\n"},
    // a section of csv.ini, of mdb.ini, and a profile
    {"csv.ini csv_etim.ini mdb.ini *.prf",
     "[Export Artikel (P;M;V;Z;G)]\r\nTrennzeichen=1\r\nHochkomma=0\r\nOpenOffice=1\r\nSoftReturn=13\r\n"
     "Zeichensatz=1\r\nNachkommazeichen=1\r\nKeine \xDC"
     "berschriftszeile=1\r\nTyp: Preise=0\r\nPos.: IDX=3\r\nSel.: IDX=1\r\nName: IDX=Nr\r\nWert: IDX=x\r\n"
     "Typ: IDX=TEXT\r\nTyp : IDX=TEXT\r\n"
     "[mdb_out]\r\nDatenbanktyp=2\r\nInitialisierung=DSN=x\r\nTabellenname=T\r\nTabelle l\xF6schen=1\r\n"
     "Tabelle aktualisieren=1\r\nAUTOINCREMENT Ersatz=SERIAL\r\nLONGCHAR Ersatz=TEXT\r\n"
     "Keine eckigen Klammern=1\r\nDezimaltrennzeichen Punkt=1\r\nKeine Hochkomma bei FLOAT=1\r\nTab.: IDX=id\r\n"},
};

// section -> keys, read line by line without the settings class
std::map<std::string, std::set<std::string>> KeysOf(const std::string& text) {
    std::map<std::string, std::set<std::string>> keys;
    std::istringstream in(text);
    std::string line, section;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 1 && line.front() == '[' && line.back() == ']') section = line.substr(1, line.size() - 2);
        else if (auto eq = line.find('='); eq != std::string::npos) keys[section].insert(line.substr(0, eq));
    }
    return keys;
}

std::string ReadBytes(const std::string& path) { return testenv::ReadFile(path); }

std::string WrittenBy(const std::string& before, const DocSettings& doc, const WindowPlacement& window,
                      settings::WriteScope scope) {
    std::string path = testenv::MakeTempDir("settings") + "/Pelmora.ini";
    if (!before.empty()) testenv::WriteFile(path, before);
    CIniEx ini;
    EXPECT_TRUE(ini.Open(path.c_str(), FALSE, TRUE));
    settings::WriteDocSettings(ini, doc, window, scope);
    EXPECT_TRUE(ini.WriteFile());
    return ReadBytes(path);
}

}  // namespace

// Every key of the document's settings is read into its member and written
// back under the same name, in the order and the form the file has.
TEST(SettingsTable, DocumentSettingsKeepTheirKeysOrderAndForm) {
    std::string read = kMainFileWritten;
    read.replace(read.find("normal_beendet=1"), 16, "normal_beendet=0\r\nservice=7391");
    std::string path = testenv::MakeTempDir("settings") + "/Pelmora.ini";
    testenv::WriteFile(path, read);
    CIniEx ini;
    ASSERT_TRUE(ini.Open(path.c_str(), FALSE, FALSE));
    DocSettings d;
    WindowPlacement w;
    settings::ReadDocSettings(ini, d, w);

    EXPECT_EQ(d.firstStart, 0);
    EXPECT_EQ(d.treeLevel, 4);
    EXPECT_TRUE(d.thousandsSeparator);
    EXPECT_EQ(d.undoLevels, 2);
    EXPECT_EQ(d.maxDragDrop, 77);
    EXPECT_EQ(d.autosave, 0);
    EXPECT_EQ(d.autosaveInterval, 9);
    EXPECT_EQ(d.autosaveMax, 30);
    EXPECT_EQ(d.autosaveCount, 12);
    EXPECT_EQ(d.normalExit, 0);
    EXPECT_EQ(d.service, 7391);
    EXPECT_EQ(w.length, 44u);
    EXPECT_EQ(w.flags, 2u);
    EXPECT_EQ(w.showCmd, 3u);
    EXPECT_EQ(w.minPosX, -1);
    EXPECT_EQ(w.minPosY, -2);
    EXPECT_EQ(w.maxPosX, -3);
    EXPECT_EQ(w.maxPosY, -4);
    EXPECT_EQ(w.normLeft, 10);
    EXPECT_EQ(w.normTop, 20);
    EXPECT_EQ(w.normRight, 810);
    EXPECT_EQ(w.normBottom, 620);
    EXPECT_EQ(d.autoUpdate, 0);
    EXPECT_EQ(d.lastUpdateSearch, "01.02.2026");
    EXPECT_EQ(d.updateInterval, 21);

    // into a new file: every key in its place; the service code is never written,
    // "normal_beendet" always as 1 by the first instance with a user
    EXPECT_EQ(WrittenBy("", d, w, {}), kMainFileWritten);
    // over the file read: values change in place, the rest stays
    std::string over = read;
    over.replace(over.find("normal_beendet=0"), 16, "normal_beendet=1");
    EXPECT_EQ(WrittenBy(read, d, w, {}), over);

    auto without = [](std::string text, const char* line) {
        text.erase(text.find(line), std::string(line).size());
        return text;
    };
    // a second instance leaves the backup record alone, "/auto" the exit mark
    EXPECT_EQ(WrittenBy("", d, w, {false, true}),
              without(without(kMainFileWritten, "autosave_cnt=12\r\n"), "normal_beendet=1\r\n"));
    EXPECT_EQ(WrittenBy("", d, w, {true, false}), without(kMainFileWritten, "normal_beendet=1\r\n"));
}

TEST(SettingsTable, MissingOrEmptyKeysGiveTheDefaults) {
    std::string path = testenv::MakeTempDir("settings") + "/Pelmora.ini";
    testenv::WriteFile(path, "[einstellungen]\r\nmax_dragdrop=\r\n");
    CIniEx ini;
    ASSERT_TRUE(ini.Open(path.c_str(), FALSE, FALSE));
    DocSettings d;
    d.maxDragDrop = 5;
    d.lastUpdateSearch = "x";
    WindowPlacement w;
    w.length = 9;
    settings::ReadDocSettings(ini, d, w);
    EXPECT_EQ(d.firstStart, 1);
    EXPECT_EQ(d.treeLevel, 1);
    EXPECT_EQ(d.maxDragDrop, 1000);
    EXPECT_EQ(d.autosaveInterval, 15);
    EXPECT_EQ(d.normalExit, 1);
    EXPECT_EQ(d.lastUpdateSearch, "");
    EXPECT_EQ(d.updateInterval, 14);
    EXPECT_EQ(w.length, 0u);
    EXPECT_EQ(settings::TextOr(ini, Id::ReportAddress), "fehlerreport@brenwick.de");
    EXPECT_EQ(settings::IntOr(ini, Id::ColumnPosition, settings::In("s", "IDX")), -1);
}

// Each row names a key that its file holds, and each key of the files has a
// row: a key misspelt in the table, or kept by no row, is named here.
TEST(SettingsTable, EveryRowIsAKeyOfItsFile) {
    std::map<std::string, std::map<std::string, std::set<std::string>>> files;
    auto add = [&](const std::string& file, const std::string& text) {
        for (auto& [section, keys] : KeysOf(text)) files[file][section].insert(keys.begin(), keys.end());
    };
    add("Pelmora.ini", kMainFileWritten);
    for (const RefFile& f : kOtherFiles) add(f.file, f.text);
    // the database export's file as the program ships it
    add(settings::kColumnFiles, ReadBytes(std::string(TEST_SOURCE_DIR) + "/../res/mdb.ini"));

    // a family matches the keys that start with it; a row without a section of
    // its own matches in any section of its files
    auto matches = [](const settings::Setting& row, const std::string& section, const std::string& key) {
        if (row.section && section != row.section) return false;
        return row.Has(settings::FAMILY) ? key.size() > std::strlen(row.key) && key.rfind(row.key, 0) == 0
                                         : key == row.key;
    };
    for (const settings::Setting& row : settings::kSettings) {
        bool found = false;
        for (auto& [section, keys] : files[row.file])
            for (const std::string& key : keys) found = found || matches(row, section, key);
        EXPECT_TRUE(found) << row.file << " [" << (row.section ? row.section : "*") << "] " << row.key;
    }
    for (auto& [file, sections] : files)
        for (auto& [section, keys] : sections)
            for (const std::string& key : keys) {
                bool found = false;
                for (const settings::Setting& row : settings::kSettings)
                    found = found || (file == row.file && matches(row, section, key));
                EXPECT_TRUE(found) << file << " [" << section << "] " << key << ": no row";
            }
}

// The program reads and writes settings only through the table: no call of
// the settings file's getters and setters names a section and a key itself.
TEST(SettingsUse, NoCodeBesideTheTableNamesAKey) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(TEST_SOURCE_DIR).parent_path();
    // CIniEx's getters and setters take three arguments (section, key, value);
    // the raw ones and the key search are for the table alone
    const std::regex call(
        R"(\b(GetValue|GetValueInt|GetValueUInt|GetValueBool|SetValue|SetValueInt|SetValueUInt|SetValueBool|GetRawValue|SetRawValue|FindKey)\s*\()");
    auto topLevelArguments = [](const std::string& text, size_t open) {
        int depth = 0, count = 1;
        bool quoted = false;
        for (size_t i = open; i < text.size(); ++i) {
            char ch = text[i];
            if (quoted) {
                if (ch == '\\') ++i;
                else if (ch == '"') quoted = false;
                continue;
            }
            if (ch == '"') quoted = true;
            else if (ch == '(') ++depth;
            else if (ch == ')' && --depth == 0) return (i == open + 1) ? 0 : count;
            else if (ch == ',' && depth == 1) ++count;
        }
        return count;
    };
    std::vector<std::string> found;
    for (const char* folder :
         {"platform", "base", "model", "reader", "export", "document", "dialogs", "views", "app"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const fs::path& p = entry.path();
            if (p.extension() != ".cpp" && p.extension() != ".h") continue;
            const std::string rel = fs::relative(p, root).string();
            if (rel == "base/CIniEx.cpp" || rel == "base/CIniEx.h" || rel == "base/Settings.cpp") continue;
            std::ifstream in(p);
            std::stringstream buf;
            buf << in.rdbuf();
            const std::string text = buf.str();
            for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it) {
                const std::string name = (*it)[1];
                const size_t open = size_t(it->position(0) + it->length(0) - 1);
                const size_t lineStart = text.rfind('\n', open) + 1;
                const std::string line = text.substr(lineStart, text.find('\n', open) - lineStart);
                if (line.find("override") != std::string::npos || line.find("//") < open - lineStart) continue;
                const bool raw = name == "GetRawValue" || name == "SetRawValue" || name == "FindKey";
                if (raw || topLevelArguments(text, open) == 3) found.push_back(rel + ": " + line);
            }
        }
    }
    EXPECT_TRUE(found.empty()) << [&] {
        std::string all;
        for (const std::string& f : found) all += f + "\n";
        return all;
    }();
}
