// Reads arbitrary bytes as a CSV file through the import: separator guess,
// the mapping step without a dialog, then every record with GetValue, with and
// without a change log. Must never crash, loop without taking bytes, hand out
// a value longer than the import's limit or grow the column table beyond it.
#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "export/CModulCSVImport.h"
#include "platform/UiServices.h"

namespace {

const std::string& TempPath() {
    static const std::string path = [] {
        char tmpl[] = "/tmp/fuzz_csvimport-XXXXXX";
        int fd = mkstemp(tmpl);
        if (fd >= 0) close(fd);
        return std::string(tmpl);
    }();
    return path;
}

void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    // no settings file can be made for the mapping step (writing one with its
    // sync for every input would take most of the time): a folder below a
    // plain file cannot exist, so the identity assignment is used
    setenv("PELMORA_USER_DIR", (TempPath() + "/user").c_str(), 1);
    static UiInstallation quiet(std::make_unique<BatchUi>([](const CString&) {}));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 400000) return 0;
    Setup();
    FILE* f = fopen(TempPath().c_str(), "wb");
    if (!f) return 0;
    fwrite(data, 1, size, f);
    fclose(f);

    CModulCSVImport csv;
    csv.Reset();
    csv.AddColumn("ID", "", 1);
    csv.AddColumn("TEXT", "", 1);
    csv.AddColumn("ID", "", size % 2 ? 1 : 0);  // a second column of the same name
    const CString path = TempPath().c_str();
    if (!csv.OpenImport(path) || !csv.OpenCsvFile(path)) return 0;
    if (!csv.ImportDialog("fuzz_csvimport.ini", "Import", FALSE)) abort();
    CString id, text, log;
    for (size_t records = 0;; ++records) {
        if (records > size + 2) abort();  // every record takes at least one byte
        csv.ClearValues();
        const BOOL more = csv.ReadRecord();
        csv.GetValue("ID", &id, nullptr, "");
        csv.GetValue("TEXT", &text, records % 3 ? nullptr : &log, " (Satz)");
        // a value comes back with CR LF for each LF: at most twice the limit
        if (id.GetLength() > 2 * kCsvCutThreshold || text.GetLength() > 2 * kCsvCutThreshold) abort();
        if (csv.GetColumnCount() > kMaxCsvColumns) abort();
        if (log.GetLength() > 1000000) log.Empty();
        if (!more) break;
    }
    csv.Close();
    return 0;
}
