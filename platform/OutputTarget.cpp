#include "platform/OutputTarget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

OutputTarget Refused(const CString& path, int error) {
    OutputTarget t;
    t.path = path;
    t.allowed = false;
    t.error = error;
    return t;
}

}  // namespace

OutputTarget ResolveOutputTarget(const CString& path) {
    OutputTarget t;
    t.path = path;
    struct stat lst;
    if (::lstat(path.c_str(), &lst) != 0) return t;  // a new file (or a folder that fails later)
    struct stat st = lst;
    // a link that points nowhere: the file it names was not found
    if (S_ISLNK(lst.st_mode) && ::stat(path.c_str(), &st) != 0) return Refused(path, ENOENT);
    if (S_ISDIR(st.st_mode)) return Refused(path, EISDIR);
    if (::access(path.c_str(), W_OK) != 0) return Refused(path, errno);
    if (!S_ISREG(st.st_mode)) {
        t.inPlace = true;
        return t;
    }
    // access() lets the superuser write anything; a file without any write
    // permission bit was made read-only on purpose
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return Refused(path, EACCES);
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        t.path = real;
        std::free(real);
    }
    return t;
}

int OpenInPlaceTarget(const CString& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}
