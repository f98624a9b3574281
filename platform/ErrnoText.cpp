/*
 * Maps POSIX error numbers to fixed German phrases for messages shown to the user. Each literal
 * carries the _ansi suffix, so the phrases come out in the encoding the messages use. Numbers
 * without a case of their own fall through to a formatted "Systemfehler N", which carries no
 * German reason. The function keeps no state. The file and archive messages in Exceptions.cpp call
 * it to name the reason behind an access or disk error.
 */
#include "platform/ErrnoText.h"

#include <cerrno>

#include "platform/Ansi.h"

CString GermanErrnoText(int err) {
    switch (err) {
    case ENOENT: return CString("Datei oder Ordner nicht gefunden"_ansi);
    case EACCES: return CString("Zugriff verweigert"_ansi);
    case EPERM: return CString("Vorgang nicht zulässig"_ansi);
    case ENOSPC: return CString("Nicht genügend Speicherplatz auf dem Datenträger"_ansi);
    case EDQUOT: return CString("Speicherkontingent überschritten"_ansi);
    case EROFS: return CString("Der Datenträger ist schreibgeschützt"_ansi);
    case EISDIR: return CString("Der Pfad ist ein Ordner, keine Datei"_ansi);
    case ENOTDIR: return CString("Ein Teil des Pfades ist kein Ordner"_ansi);
    case EEXIST: return CString("Die Datei ist bereits vorhanden"_ansi);
    case EIO: return CString("Ein-/Ausgabefehler"_ansi);
    case ENAMETOOLONG: return CString("Der Dateiname ist zu lang"_ansi);
    case ELOOP: return CString("Zu viele Ebenen symbolischer Verknüpfungen"_ansi);
    case EMFILE: return CString("Zu viele geöffnete Dateien"_ansi);
    case EBUSY: return CString("Gerät oder Ressource ist belegt"_ansi);
    case ETXTBSY: return CString("Die Programmdatei ist belegt"_ansi);
    case EFBIG: return CString("Die Datei ist zu groß"_ansi);
    case ENFILE: return CString("Zu viele geöffnete Dateien im System"_ansi);
    case EXDEV: return CString("Verschieben zwischen Datenträgern ist nicht möglich"_ansi);
    // ENXIO is described as the case of a device or pipe with no reader at the other end.
    case ENXIO: return CString("Kein Empfänger am anderen Ende (Gerät oder Pipe ohne Leser)"_ansi);
    case ENODEV: return CString("Gerät nicht vorhanden"_ansi);
    case EPIPE: return CString("Der Empfänger hat die Verbindung geschlossen"_ansi);
    // On Linux EWOULDBLOCK has the same value as EAGAIN, so this case answers for both.
    case EAGAIN: return CString("Vorübergehend nicht verfügbar"_ansi);
    case EINTR: return CString("Unterbrochen"_ansi);
    case EINVAL: return CString("Ungültiges Argument"_ansi);
    case ESPIPE: return CString("Positionieren ist nicht möglich"_ansi);
    case ENOMEM: return CString("Nicht genügend Arbeitsspeicher"_ansi);
    case ENOTEMPTY: return CString("Der Ordner ist nicht leer"_ansi);
    case ESTALE: return CString("Veraltete Dateizugriffsnummer (Netzlaufwerk)"_ansi);
    // For example, err 0 has no case of its own and gives "Systemfehler 0".
    default: {
        CString s;
        s.Format("Systemfehler %d", err);
        return s;
    }
    }
}
