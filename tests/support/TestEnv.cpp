#include "support/TestEnv.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testenv {

const std::string& TempRoot() {
    static std::string root = [] {
        std::string tmpl = (fs::temp_directory_path() / "pelmora-test-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        return tmpl;
    }();
    return root;
}

void IsolateFolders() {
    const std::string& root = TempRoot();
    for (const char* sub : {"user", "documents", "program", "program/res"}) fs::create_directories(root + "/" + sub);
    setenv("PELMORA_USER_DIR", (root + "/user").c_str(), 1);
    setenv("PELMORA_DOCUMENTS_DIR", (root + "/documents").c_str(), 1);
    setenv("PELMORA_PROGRAM_DIR", (root + "/program").c_str(), 1);
    setenv("PELMORA_DATA_DIR", (root + "/program/res").c_str(), 1);
}

std::string MakeTempDir(const std::string& hint) {
    std::string tmpl = TempRoot() + "/" + hint + "-XXXXXX";
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    return tmpl;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

}  // namespace testenv
