#include "platform/Exceptions.h"

#include <cerrno>

#include "platform/Ansi.h"

CFileException::CFileException(int cause, int osError, const CString& fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {
    m_what = "file error " + std::to_string(cause) + " (" + std::to_string(osError) + ") " + fileName.str();
}

int CFileException::CauseFromErrno(int err) {
    switch (err) {
        case ENOENT: return fileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG: return badPath;
        case EMFILE:
        case ENFILE: return tooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR: return accessDenied;
        case ENOSPC:
        case EDQUOT: return diskFull;
        case ESPIPE:
        case EINVAL: return badSeek;
        case EIO: return hardIO;
        case EBUSY:
        case ETXTBSY: return sharingViolation;
        default: return genericException;
    }
}

CString CFileException::GetErrorMessage() const {
    CString msg;
    const char* name = m_strFileName.IsEmpty() ? "unbekannt"_ansi : m_strFileName.c_str();
    switch (m_cause) {
        case fileNotFound: msg.Format("%s wurde nicht gefunden."_ansi, name); break;
        case badPath: msg.Format("%s enthält einen ungültigen Pfad."_ansi, name); break;
        case tooManyOpenFiles: msg.Format("%s konnte nicht geöffnet werden, da zu viele Dateien geöffnet sind."_ansi, name); break;
        case accessDenied: msg.Format("Zugriff auf %s verweigert."_ansi, name); break;
        case diskFull: msg.Format("Der Datenträger ist voll beim Zugriff auf %s."_ansi, name); break;
        case endOfFile: msg.Format("Es wurde versucht, über das Ende von %s hinaus zu lesen."_ansi, name); break;
        case badSeek: msg.Format("Fehler beim Positionieren in %s."_ansi, name); break;
        case hardIO: msg.Format("Ein Hardware-E/A-Fehler ist beim Zugriff auf %s aufgetreten."_ansi, name); break;
        case sharingViolation: msg.Format("Zugriffsverletzung bei %s."_ansi, name); break;
        default: msg.Format("Unbekannter Fehler beim Zugriff auf %s."_ansi, name); break;
    }
    return msg;
}

CArchiveException::CArchiveException(int cause, const CString& fileName) : m_cause(cause), m_strFileName(fileName) {
    m_what = "archive error " + std::to_string(cause) + " " + fileName.str();
}

CString CArchiveException::GetErrorMessage() const {
    CString msg;
    const char* name = m_strFileName.IsEmpty() ? "unbekannt"_ansi : m_strFileName.c_str();
    switch (m_cause) {
        case endOfFile: msg.Format("Es wurde versucht, über das Ende von %s hinaus zu lesen."_ansi, name); break;
        case badSchema: msg.Format("%s hat eine unerwartete Formatversion."_ansi, name); break;
        case readOnly: msg.Format("Es wurde versucht, in das zum Lesen geöffnete Archiv %s zu schreiben."_ansi, name); break;
        case writeOnly: msg.Format("Es wurde versucht, aus dem zum Schreiben geöffneten Archiv %s zu lesen."_ansi, name); break;
        default: msg.Format("%s hat ein ungültiges Format."_ansi, name); break;
    }
    return msg;
}

CMemoryException::CMemoryException() { m_what = "out of memory"; }

CString CMemoryException::GetErrorMessage() const { return CString("Nicht genügend Arbeitsspeicher."_ansi); }
