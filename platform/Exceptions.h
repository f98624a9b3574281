/*
 * Declares a small exception hierarchy on std::exception. CException keeps the what() text in
 * m_what, which each derived constructor fills, and requires a German message for the error
 * dialog. CFileException carries a cause, the system error number and the file name;
 * CArchiveException carries a cause and the file name; CMemoryException carries only its text.
 * Catching const std::exception& gets all of them, and a dynamic_cast to CException reaches the
 * message.
 */
#pragma once
// The exception kinds the data commands catch: file, archive and memory errors.

#include <exception>
#include <string>

#include "platform/CString.h"

class CException : public std::exception {
public:
    const char* what() const noexcept override { return m_what.c_str(); }
    // German text for the error dialog, in Windows-1252.
    virtual CString GetErrorMessage() const = 0;

protected:
    // what() hands out this string's c_str, which stays valid as long as the exception lives.
    std::string m_what;
};

class CFileException : public CException {
public:
    enum Cause {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
    };
    // An osError of 0 means no system number, and the messages then use their general wording.
    CFileException(int cause = none, int osError = 0, const CString& fileName = CString());
    // Turns an errno value into one of the causes below; unknown values give genericException.
    static int CauseFromErrno(int err);

    int m_cause;
    int m_lOsError;
    CString m_strFileName;
    CString GetErrorMessage() const override;
};

class CArchiveException : public CException {
public:
    enum Cause {
        none = 0,
        genericException = 1,
        readOnly = 2,
        endOfFile = 3,
        writeOnly = 4,
        badIndex = 5,
        badClass = 6,
        badSchema = 7,
    };
    explicit CArchiveException(int cause = none, const CString& fileName = CString());

    int m_cause;
    CString m_strFileName;
    CString GetErrorMessage() const override;
};

class CMemoryException : public CException {
public:
    CMemoryException();
    CString GetErrorMessage() const override;
};
