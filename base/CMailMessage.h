#pragma once
// An e-mail that the user's mail program opens in its compose window: the
// error report of the error dialog. It is handed over with xdg-email, started
// with an argument vector (never through a shell); subject, body, recipient
// and attachment paths are passed as option values, so no text of the report
// can act as an option or as a mailto address of its own.
//
// The mail program reads the attachments when it gets round to it, possibly
// after the caller has deleted the originals (the error dialog deletes the
// crash files when it closes). Send therefore attaches copies in a private
// folder of the per-user folder ("mail/report-XXXXXX", mode 0700); folders of
// reports older than a day are removed at the next Send.

#include <vector>

#include "platform/CString.h"
#include "platform/Types.h"

// Flags of Send, as callers pass them; the compose window always opens.
constexpr unsigned long MAPI_LOGON_UI = 0x00000001;
constexpr unsigned long MAPI_DIALOG = 0x00000008;

class CMailMessage {
public:
    enum Status {
        statusOk = 0,
        statusNoMailSystem = 1,  // xdg-email is not installed
        statusBadRecipient = 3,  // an address that is no plain address
        statusNoAttachment = 5,  // an attachment that is no readable file
    };

    // Looks for xdg-email; without it shows "Die Unterstützung für das
    // Mailsystem kann nicht geladen werden." and sets statusNoMailSystem.
    CMailMessage();

    // A plain address (local part, '@', domain; no blanks, no control
    // characters, not starting with '-'); FALSE otherwise.
    BOOL AddRecipient(const CString& address);
    // A file to attach, under displayName when given (its last path part).
    BOOL AddAttachment(const CString& path, const CString& displayName = CString());

    // Appends one blank per attachment to the body, copies the attachments
    // into a private folder and starts the mail program with the message. The
    // call returns when xdg-email has handed the message over. FALSE (and the
    // message "Fehler bei "Nachricht senden".") when that failed; FALSE without
    // a message when there is no mail system.
    BOOL Send(unsigned long flags = MAPI_DIALOG);

    CString m_strSubject;
    CString m_strBody;  // Windows-1252, lines ended by "\n"

private:
    struct Attachment {
        CString path;
        CString name;
    };
    int m_nStatus = statusOk;
    CString m_strProgram;  // the xdg-email found in PATH
    std::vector<CString> m_recipients;
    std::vector<Attachment> m_attachments;
};
