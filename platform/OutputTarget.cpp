#include "platform/OutputTarget.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

OutputTarget ResolveOutputTarget(const CString& path) {
    OutputTarget t;
    t.path = path;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return t;  // a new file
    if (::access(path.c_str(), W_OK) != 0) {
        t.allowed = false;
        return t;
    }
    if (!S_ISREG(st.st_mode)) {
        t.inPlace = true;
        return t;
    }
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        t.path = real;
        std::free(real);
    }
    return t;
}
