#include "platform/ErrnoText.h"

#include <cerrno>

#include "platform/Ansi.h"

CString GermanErrnoText(int err) {
    const char* text = nullptr;
    switch (err) {
        case ENOENT: text = "Datei oder Ordner nicht gefunden"; break;
        case EACCES: text = "Zugriff verweigert"; break;
        case EPERM: text = "Vorgang nicht erlaubt"; break;
        case EROFS: text = "Der Datenträger ist schreibgeschützt"_ansi; break;
        case ENOSPC: text = "Nicht genügend Speicherplatz"_ansi; break;
        case EDQUOT: text = "Das Speicherkontingent ist erschöpft"_ansi; break;
        case EFBIG: text = "Die Datei ist zu groß"_ansi; break;
        case EISDIR: text = "Es ist ein Ordner"; break;
        case ENOTDIR: text = "Ein Teil des Pfades ist kein Ordner"; break;
        case ENAMETOOLONG: text = "Der Name ist zu lang"; break;
        case ELOOP: text = "Symbolische Verknüpfung, der nicht gefolgt wird"_ansi; break;
        case EEXIST: text = "Die Datei existiert bereits"; break;
        case EMFILE:
        case ENFILE: text = "Zu viele geöffnete Dateien"_ansi; break;
        case EIO: text = "Ein-/Ausgabefehler"; break;
        case EBUSY: text = "Gerät oder Datei ist belegt"_ansi; break;
        case ETXTBSY: text = "Die Datei wird gerade ausgeführt"_ansi; break;
        case EXDEV: text = "Verschieben zwischen Datenträgern ist nicht möglich"_ansi; break;
        case ENXIO: text = "Kein Empfänger am anderen Ende (Gerät oder Pipe ohne Leser)"_ansi; break;
        case ENODEV: text = "Gerät nicht vorhanden"_ansi; break;
        case EPIPE: text = "Der Empfänger hat die Verbindung geschlossen"_ansi; break;
        case EAGAIN: text = "Vorübergehend nicht verfügbar"_ansi; break;
        case EINTR: text = "Unterbrochen"; break;
        case EINVAL: text = "Ungültiges Argument"_ansi; break;
        case ESPIPE: text = "Positionieren ist nicht möglich"_ansi; break;
        case ENOMEM: text = "Nicht genügend Arbeitsspeicher"_ansi; break;
        case ENOTEMPTY: text = "Der Ordner ist nicht leer"; break;
        case ETIMEDOUT: text = "Zeitüberschreitung"_ansi; break;
        case ECONNREFUSED: text = "Verbindung abgelehnt"; break;
        case ESTALE: text = "Veraltete Dateizugriffsnummer (Netzlaufwerk)"; break;
        default: break;
    }
    if (text) return CString(text);
    CString t;
    t.Format("Systemfehler %d", err);
    return t;
}
