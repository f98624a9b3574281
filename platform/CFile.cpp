#include "platform/CFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// ---- CFile -------------------------------------------------------------------

CFile::CFile(const char* path, unsigned flags) {
    CFileException err;
    if (!Open(path, flags, &err)) throw err;
}

CFile::~CFile() { Abort(); }

bool CFile::Open(const char* path, unsigned flags, CFileException* error) {
    Abort();
    m_strPath = path ? path : "";
    int oflags = O_CLOEXEC;
    switch (flags & 3) {
        case modeWrite: oflags |= O_WRONLY; break;
        case modeReadWrite: oflags |= O_RDWR; break;
        default: oflags |= O_RDONLY; break;
    }
    if (flags & modeCreate) {
        oflags |= O_CREAT;
        if (!(flags & modeNoTruncate)) oflags |= O_TRUNC;
    }
    int fd;
    do {
        fd = ::open(m_strPath.c_str(), oflags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        int e = errno;
        if (error) {
            error->m_cause = CFileException::CauseFromErrno(e);
            error->m_lOsError = e;
            error->m_strFileName = m_strPath;
        }
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        if (error) {
            error->m_cause = CFileException::accessDenied;
            error->m_lOsError = EISDIR;
            error->m_strFileName = m_strPath;
        }
        return false;
    }
    m_fd = fd;
    return true;
}

void CFile::ThrowErrno(int err) const { throw CFileException(CFileException::CauseFromErrno(err), err, m_strPath); }

void CFile::Close() {
    if (m_fd < 0) return;
    int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && errno != EINTR) ThrowErrno(errno);
}

void CFile::Abort() noexcept {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

unsigned CFile::Read(void* buf, unsigned count) {
    if (m_fd < 0) throw CFileException(CFileException::genericException, EBADF, m_strPath);
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::read(m_fd, static_cast<char*>(buf) + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowErrno(errno);
        }
        if (n == 0) break;
        done += size_t(n);
    }
    return unsigned(done);
}

void CFile::Write(const void* buf, unsigned count) {
    if (m_fd < 0) throw CFileException(CFileException::genericException, EBADF, m_strPath);
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(m_fd, static_cast<const char*>(buf) + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowErrno(errno);
        }
        done += size_t(n);
    }
}

uint64_t CFile::Seek(int64_t off, SeekPosition from) {
    int whence = from == begin ? SEEK_SET : (from == current ? SEEK_CUR : SEEK_END);
    off_t r = ::lseek(m_fd, off_t(off), whence);
    if (r < 0) ThrowErrno(errno);
    return uint64_t(r);
}

uint64_t CFile::GetPosition() const {
    off_t r = ::lseek(m_fd, 0, SEEK_CUR);
    if (r < 0) ThrowErrno(errno);
    return uint64_t(r);
}

uint64_t CFile::GetLength() const {
    struct stat st;
    if (fstat(m_fd, &st) != 0) ThrowErrno(errno);
    return uint64_t(st.st_size);
}

void CFile::Flush() {
    if (m_fd >= 0 && ::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS) ThrowErrno(errno);
}

// ---- CMemFile ------------------------------------------------------------------

CMemFile::CMemFile(const void* data, size_t size)
    : m_data(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size) {}

unsigned CMemFile::Read(void* buf, unsigned count) {
    size_t n = std::min<size_t>(count, m_data.size() - std::min(m_pos, m_data.size()));
    if (n) std::memcpy(buf, m_data.data() + m_pos, n);
    m_pos += n;
    return unsigned(n);
}

void CMemFile::Write(const void* buf, unsigned count) {
    if (m_pos + count > m_data.size()) m_data.resize(m_pos + count);
    std::memcpy(m_data.data() + m_pos, buf, count);
    m_pos += count;
}

uint64_t CMemFile::Seek(int64_t off, SeekPosition from) {
    int64_t base = from == begin ? 0 : (from == current ? int64_t(m_pos) : int64_t(m_data.size()));
    int64_t p = base + off;
    if (p < 0) throw CFileException(CFileException::badSeek, EINVAL, CString());
    m_pos = size_t(p);
    return m_pos;
}

// ---- CSafeFile -----------------------------------------------------------------

CSafeFile::~CSafeFile() { Discard(); }

int CreateTempBeside(const CString& targetPath, CString& tempPath) {
    CString dir = ".";
    int slash = targetPath.ReverseFind('/');
    if (slash == 0)
        dir = "/";
    else if (slash > 0)
        dir = targetPath.Left(slash);
    CString tmpl = dir + "/.pelmora-XXXXXX";
    char* buf = tmpl.GetBuffer(tmpl.GetLength());
    int fd = mkstemp(buf);
    tmpl.ReleaseBuffer();
    if (fd < 0) return -1;
    struct stat st;
    if (::stat(targetPath.c_str(), &st) == 0) {
        fchmod(fd, st.st_mode & 07777);
    } else {
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    tempPath = tmpl;
    return fd;
}

bool CSafeFile::OpenFor(const char* targetPath, CFileException* error) {
    Discard();
    m_strTarget = targetPath ? targetPath : "";
    CString temp;
    int fd = CreateTempBeside(m_strTarget, temp);
    if (fd < 0) {
        int e = errno;
        if (error) {
            error->m_cause = CFileException::CauseFromErrno(e);
            error->m_lOsError = e;
            error->m_strFileName = m_strTarget;
        }
        return false;
    }
    m_fd = fd;
    m_strTemp = temp;
    m_strPath = m_strTarget;
    return true;
}

void CSafeFile::Commit() {
    if (m_fd < 0 || m_strTemp.IsEmpty()) throw CFileException(CFileException::genericException, EBADF, m_strTarget);
    if (::fsync(m_fd) != 0 && errno != EINVAL) {
        int e = errno;
        Discard();
        throw CFileException(CFileException::CauseFromErrno(e), e, m_strTarget);
    }
    int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && errno != EINTR) {
        int e = errno;
        ::unlink(m_strTemp.c_str());
        m_strTemp.Empty();
        throw CFileException(CFileException::CauseFromErrno(e), e, m_strTarget);
    }
    if (::rename(m_strTemp.c_str(), m_strTarget.c_str()) != 0) {
        int e = errno;
        ::unlink(m_strTemp.c_str());
        m_strTemp.Empty();
        throw CFileException(CFileException::CauseFromErrno(e), e, m_strTarget);
    }
    m_strTemp.Empty();
}

void CSafeFile::Discard() noexcept {
    Abort();
    if (!m_strTemp.IsEmpty()) ::unlink(m_strTemp.c_str());
    m_strTemp.Empty();
}
