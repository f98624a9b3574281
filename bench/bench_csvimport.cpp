// CSV import benchmark: writes a CSV file of N rows in two columns (an ID and
// a text with umlauts; some values quoted, with separators and line breaks
// inside), reads it with the buffered text file's ReadLine alone, then through
// the import (ReadRecord and GetValue of both fields), in the same run, and
// prints both rates and their ratio. Then builds ETIM.mod from five ETIM
// tables of the real sizes.
//
//   bench_csvimport [N=1000000] [folder=$TMPDIR]
//
// Goals: the import within 2 times the bare line reading, with a peak memory
// that does not grow with the file; ETIM.mod from the five tables in under
// one second.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/CMyFile.h"
#include "bench/Measure.h"
#include "export/CModulCSVImport.h"
#include "export/EtimBuilder.h"
#include "platform/UiServices.h"
#include "reader/EtimDictionary.h"
#include "tests/support/ScriptedUi.h"

namespace {

using bench::Now;
using bench::StatusKb;

// Rows as the ETIM tables and other CSV files have them; every 10th value is
// quoted, every 50th holds the separator, every 200th a line break.
void WriteCsv(const std::string& path, int rows, bool utf8) {
    const char* words1252[] = {
        "Gr\xF6\xDF"
        "e",
        "L\xE4nge",
        "Schutzart f\xFCr Au\xDF"
        "enbereich",
        "Nennstrom",
        "\xDC"
        "berspannungsschutz",
        "Farbe gr\xFCn"};
    const char* wordsUtf8[] = {
        "Gr\xC3\xB6\xC3\x9F"
        "e",
        "L\xC3\xA4nge",
        "Schutzart f\xC3\xBCr Au\xC3\x9F"
        "enbereich",
        "Nennstrom",
        "\xC3\x9C"
        "berspannungsschutz",
        "Farbe gr\xC3\xBCn"};
    const char** words = utf8 ? wordsUtf8 : words1252;
    std::string out = "ID;TEXT\r\n";
    char id[32];
    std::FILE* f = std::fopen(path.c_str(), "wb");
    for (int r = 0; r < rows; ++r) {
        std::snprintf(id, sizeof id, "EF%06d", r % 1000000);
        out += id;
        out += ';';
        std::string text = std::string(words[r % 6]) + " " + words[(r / 6) % 6];
        if (r % 50 == 0) text += "; mit Trennzeichen";
        if (r % 200 == 0) text += "\r\nzweite Zeile";
        if (r % 10 == 0 || r % 50 == 0 || r % 200 == 0) out += "\"" + text + "\"";
        else out += text;
        out += "\r\n";
        if (out.size() > (1 << 20)) {
            std::fwrite(out.data(), 1, out.size(), f);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
}

double ReadLines(const std::string& path, long& lines) {
    double t0 = Now();
    CMyFile file;
    file.OpenRead(path.c_str());
    file.GetLength();
    lines = 0;
    size_t bytes = 0;
    while (!file.m_bEof) {
        bool complete = true;  // the import's own line reading
        bytes += file.ReadLineView(complete).size();
        if (complete) ++lines;
    }
    file.Close();
    double t = Now() - t0;
    if (bytes == 0) std::printf("(nothing read)\n");
    return t;
}

double Import(const std::string& path, long& records, long& peakGrowthKb) {
    double t0 = Now();
    long hwm0 = StatusKb("VmHWM:");
    CModulCSVImport csv;
    csv.Reset();
    csv.AddColumn("ID", "", 1);
    csv.AddColumn("TEXT", "", 1);
    csv.OpenImport(path.c_str());
    csv.OpenCsvFile(path.c_str());
    csv.ImportDialog("bench_csvimport.ini", "Import", FALSE);
    const CString idField = "ID", textField = "TEXT", noLabel;
    CString id, text;
    records = 0;
    size_t chars = 0;
    for (;;) {
        csv.ClearValues();
        BOOL more = csv.ReadRecord();
        csv.GetValue(idField, &id, nullptr, noLabel);
        csv.GetValue(textField, &text, nullptr, noLabel);
        chars += size_t(id.GetLength() + text.GetLength());
        ++records;
        if (!more) break;
    }
    csv.Close();
    peakGrowthKb = StatusKb("VmHWM:") - hwm0;
    if (chars == 0) std::printf("(nothing imported)\n");
    return Now() - t0;
}

void Compare(const char* label, const std::string& path) {
    const double mb = double(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
    double tRead = 1e9, tImport = 1e9, firstRatio = 0;
    long lines = 0, records = 0, growth = 0, maxGrowth = 0;
    for (int round = 0; round < 5; ++round) {  // the best of five, alternating
        const double r = ReadLines(path, lines), i = Import(path, records, growth);
        if (round == 0) firstRatio = i / r;
        tRead = std::min(tRead, r);
        tImport = std::min(tImport, i);
        maxGrowth = std::max(maxGrowth, growth);
    }
    std::printf("%s: %.1f MB, %ld lines, %ld records\n", label, mb, lines, records);
    std::printf("  CMyFile::ReadLine alone     %8.1f MB/s  (%.3f s)\n", mb / tRead, tRead);
    std::printf("  ReadRecord + GetValue       %8.1f MB/s  (%.3f s)\n", mb / tImport, tImport);
    std::printf("  ratio import / line reading %8.2f  (goal: at most 2; first round alone %.2f)\n", tImport / tRead,
                firstRatio);
    std::printf("  peak memory growth during the import: %ld KB\n", maxGrowth);
}

// An ETIM table: ids written with idFormat (for example "EF%06d") from first on.
std::string WriteTable(const std::string& dir, const char* name, const char* idFormat, int first, int rows) {
    std::string path = dir + "/" + name;
    std::string out = "ID;TEXT\r\n";
    char id[32];
    for (int i = 0; i < rows; ++i) {
        std::snprintf(id, sizeof id, idFormat, first + i);
        out += id;
        out += ";Bezeichnung f\xFCr ";
        out += id;
        out += "\r\n";
    }
    std::ofstream(path, std::ios::binary) << out;
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    int n = argc > 1 ? std::atoi(argv[1]) : 1000000;
    std::string folder = argc > 2 ? argv[2] : std::filesystem::temp_directory_path().string();
    std::string dir = folder + "/bench_csvimport." + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    // the import keeps its column assignment in the per-user settings: a private folder
    setenv("PELMORA_USER_DIR", dir.c_str(), 1);
    auto quiet = std::make_unique<UiInstallation>(std::make_unique<BatchUi>([](const CString&) {}));

    std::string csv1252 = dir + "/rows1252.csv", csvUtf8 = dir + "/rowsutf8.csv";
    WriteCsv(csv1252, n, false);
    WriteCsv(csvUtf8, n, true);
    Compare("Windows-1252 file", csv1252);
    Compare("UTF-8 file", csvUtf8);

    // ETIM.mod from five tables of the real sizes
    const std::string tables[] = {
        WriteTable(dir, "ETIM UNIT.csv", "EU57%04d", 0, 1300), WriteTable(dir, "ETIM FEATURE.csv", "EF%06d", 1, 26999),
        WriteTable(dir, "ETIM VALUE.csv", "EV%06d", 0, 25000), WriteTable(dir, "ETIM GROUP.csv", "EG%06d", 0, 27000),
        WriteTable(dir, "ETIM CLASS.csv", "EC%06d", 0, 13000),
    };
    auto ui = std::make_unique<ScriptedUi>();
    for (const std::string& t : tables) ui->ChoosePath(t.c_str());
    ScriptedUi* scripted = ui.get();
    UiInstallation scriptedInstallation(std::move(ui));
    auto dict = std::make_unique<EtimDictionary>();
    EtimBuildOptions options;
    options.target = (dir + "/ETIM.mod").c_str();
    double t0 = Now();
    EtimBuildResult r = BuildEtimDictionary(*dict, options);
    double tBuild = Now() - t0;
    int stored = 0;
    for (const auto& c : scripted->CallsOf(ScriptedUi::Kind::MessageBox)) {
        int k = 0;
        if (std::sscanf(c.text.c_str(), "%d ETIM Merkmale", &k) == 1) stored += k;
    }
    std::printf("ETIM.mod from five tables (%d entries stored): %.3f s  (goal: under 1 s)%s\n", stored, tBuild,
                r == EtimBuildResult::Written ? "" : "  NOT WRITTEN");

    std::filesystem::remove_all(dir);
    return 0;
}
