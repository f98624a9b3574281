/*
 * Builds two texts for each of the file, archive and memory exceptions. The first is an English
 * what() string, fixed in the constructor. The second is a German Windows-1252 message that
 * GetErrorMessage makes on demand from the cause and the file name. CauseFromErrno folds errno
 * values into the file causes, several numbers to one cause. The original number stays in
 * m_lOsError, so a message can still name it where the cause alone says too little.
 */
#include "platform/Exceptions.h"

#include <cerrno>

#include "platform/Ansi.h"
#include "platform/CodePage.h"
#include "platform/ErrnoText.h"

CFileException::CFileException(int cause, int osError, const CString& fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {
    // what() returns a pointer into m_what, so the text is built once here; for example, cause 2,
    // error 2 and "a.dat" give "file error 2 (2) a.dat".
    m_what = "file error " + std::to_string(cause) + " (" + std::to_string(osError) + ") " + fileName.str();
}

// Numbers without a case, 0 among them, give genericException. EROFS and EISDIR count as access
// denied, so the message later adds their own reason.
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
    // the file name holds the file system's bytes (UTF-8), the message Windows-1252
    const CString shown = cp::IsValidUtf8(m_strFileName.view()) ? cp::Utf8ToAnsi(m_strFileName.view()) : m_strFileName;
    const char* name = shown.IsEmpty() ? "unbekannt"_ansi : shown.c_str();
    switch (m_cause) {
    case fileNotFound: msg.Format("%s wurde nicht gefunden."_ansi, name); break;
    case badPath: msg.Format("%s enthält einen ungültigen Pfad."_ansi, name); break;
    case tooManyOpenFiles:
        msg.Format("%s konnte nicht geöffnet werden, da zu viele Dateien geöffnet sind."_ansi, name);
        break;
    case accessDenied:
        // a read-only medium, a folder or a refused special file say why
        if (m_lOsError != 0 && m_lOsError != EACCES)
            msg.Format("Zugriff auf %s verweigert (%s)."_ansi, name, GermanErrnoText(m_lOsError).c_str());
        else msg.Format("Zugriff auf %s verweigert."_ansi, name);
        break;
    case invalidFile: msg.Format("%s ist keine reguläre Datei."_ansi, name); break;
    case diskFull:
        msg.Format("%s: %s kann nicht geschrieben werden."_ansi,
                   GermanErrnoText(m_lOsError ? m_lOsError : ENOSPC).c_str(), name);
        break;
    case endOfFile: msg.Format("Es wurde versucht, über das Ende von %s hinaus zu lesen."_ansi, name); break;
    case badSeek: msg.Format("Fehler beim Positionieren in %s."_ansi, name); break;
    case hardIO: msg.Format("Ein Hardware-E/A-Fehler ist beim Zugriff auf %s aufgetreten."_ansi, name); break;
    case sharingViolation: msg.Format("Zugriffsverletzung bei %s."_ansi, name); break;
    // Reached by none, genericException, removeCurrentDir, directoryFull and lockViolation, which
    // have no case above.
    default:
        if (m_lOsError != 0)
            msg.Format("Fehler beim Zugriff auf %s: %s."_ansi, name, GermanErrnoText(m_lOsError).c_str());
        else msg.Format("Unbekannter Fehler beim Zugriff auf %s."_ansi, name);
        break;
    }
    return msg;
}

CArchiveException::CArchiveException(int cause, const CString& fileName) : m_cause(cause), m_strFileName(fileName) {
    m_what = "archive error " + std::to_string(cause) + " " + fileName.str();
}

CString CArchiveException::GetErrorMessage() const {
    CString msg;
    // Unlike CFileException, the name is used as stored, with no UTF-8 conversion.
    const char* name = m_strFileName.IsEmpty() ? "unbekannt"_ansi : m_strFileName.c_str();
    switch (m_cause) {
    case endOfFile: msg.Format("Es wurde versucht, über das Ende von %s hinaus zu lesen."_ansi, name); break;
    case badSchema: msg.Format("%s hat eine unerwartete Formatversion."_ansi, name); break;
    case readOnly:
        msg.Format("Es wurde versucht, in das zum Lesen geöffnete Archiv %s zu schreiben."_ansi, name);
        break;
    case writeOnly:
        msg.Format("Es wurde versucht, aus dem zum Schreiben geöffneten Archiv %s zu lesen."_ansi, name);
        break;
    // none, genericException, badIndex and badClass all read as an invalid format.
    default: msg.Format("%s hat ein ungültiges Format."_ansi, name); break;
    }
    return msg;
}

CMemoryException::CMemoryException() { m_what = "out of memory"; }

CString CMemoryException::GetErrorMessage() const { return CString("Nicht genügend Arbeitsspeicher."_ansi); }
