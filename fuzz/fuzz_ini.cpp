// Reads arbitrary bytes as a settings file, reads and changes some values and
// writes it back. Checks that what the program wrote reads back unchanged and
// that a multi-line value survives.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "base/CIniEx.h"

namespace {

const std::string& WorkDir() {
    static std::string dir = [] {
        std::string tmpl = "/tmp/fuzz_ini-XXXXXX";
        if (!mkdtemp(tmpl.data())) std::abort();
        return tmpl;
    }();
    return dir;
}

std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The names in the first line of the input, so that lookups hit real entries.
void NamesFromInput(const std::string& text, CString& section, CString& key) {
    size_t end = text.find('\n');
    std::string line = text.substr(0, end == std::string::npos ? text.size() : end);
    size_t eq = line.find('=');
    key = CString(line.substr(0, eq == std::string::npos ? line.size() : eq));
    section = CString(line.size() > 2 ? line.substr(1, line.size() - 2) : line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = WorkDir() + "/fuzz.ini";
    const std::string input(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(input.data(), std::streamsize(input.size()));
    }

    CString section, key;
    NamesFromInput(input, section, key);
    std::string first;
    {
        CIniEx ini;
        if (!ini.Open(path.c_str())) std::abort();
        CString text;
        int n = 0;
        unsigned u = 0;
        bool b = false;
        ini.GetValue(section, key, text);
        ini.GetValueInt(section, key, n);
        ini.GetValueUInt(" ", key, u);
        ini.GetValueBool(section, "a", b);
        ini.SetValue(section, key, text + "!");
        ini.SetValue("fz", "k", "v1\r\nv2\nv3");
        if (!ini.WriteFile()) std::abort();
        first = Slurp(path);
    }
    // a file the program wrote is a fixed point of reading and writing
    {
        CIniEx ini;
        if (!ini.Open(path.c_str(), false)) std::abort();
        CString text;
        if (!ini.GetValue("fz", "k", text) || text != "v1\r\nv2\r\nv3") std::abort();
        ini.SetValue("fz", "k", "other");
        ini.SetValue("fz", "k", "v1\rv2\rv3");
        if (!ini.WriteFile()) std::abort();
        if (Slurp(path) != first) std::abort();
    }
    return 0;
}
