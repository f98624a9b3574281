/*
 * Hands an e-mail to the user's mail program through xdg-email, started with an argument vector.
 * The constructor looks xdg-email up in PATH, and Send refuses to run without it. AddRecipient and
 * AddAttachment check their input, record a failure status and return FALSE on bad input. Send
 * then builds the argument list from the subject, the body, copies of the attachments and the
 * recipients.
 */
#include "base/CMailMessage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/Ansi.h"
#include "platform/Checkpoint.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/UiServices.h"

namespace fs = std::filesystem;

namespace {

bool IsAtext(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    for (const char* p = ".!#$%&'*+/=?^_`{|}~-"; *p; ++p)
        if (c == *p) return true;
    return false;
}

// local@domain with the characters of an address and nothing else: no blank,
// no ':' (so never a "mailto:" URL of its own), not an option.
bool IsPlainAddress(const CString& address) {
    int at = address.Find('@');
    // Find gives -1 without '@', so at <= 0 rejects both a missing '@' and an empty local part; an
    // empty domain or a second '@' fails too. For example, "a@b" has at = 1 and length 3 and
    // passes.
    if (at <= 0 || at == address.GetLength() - 1 || address.Find('@', at + 1) >= 0) return false;
    // A leading '-' would be taken by xdg-email as an option.
    if (address[0] == '-') return false;
    for (int i = 0; i < address.GetLength(); ++i)
        if (i != at && !IsAtext(address[i])) return false;
    return true;
}

CString Utf8(const CString& ansi) { return CString(cp::AnsiToUtf8(ansi.view())); }

// The private folder for this report's attachments; earlier reports' folders
// older than a day go first. Empty when it cannot be made.
fs::path MakeReportFolder() {
    std::error_code ec;
    fs::path base = fs::path(paths::UserFolder(true).str()) / "mail";
    fs::create_directories(base, ec);
    // The mode is set even when the folder already existed; a failure (also when the folder could
    // not be made) yields an empty path and Send attaches nothing.
    if (chmod(base.c_str(), 0700) != 0) return {};
    const auto dayAgo = fs::file_time_type::clock::now() - std::chrono::hours(24);
    // A listing error just ends the clean-up; it never stops the new folder from being made.
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        // Only real directories named report-*, not symlinks, whose last change is over 24 hours
        // old are removed.
        if (it->path().filename().string().rfind("report-", 0) == 0 && it->is_directory(e2) && !it->is_symlink(e2) &&
            fs::last_write_time(it->path(), e2) < dayAgo)
            fs::remove_all(it->path(), e2);
    }
    std::string tmpl = (base / "report-XXXXXX").string();
    // mkdtemp replaces the XXXXXX with a unique name and creates the folder with mode 0700.
    if (!mkdtemp(tmpl.data())) return {};
    return tmpl;
}

}  // namespace

CMailMessage::CMailMessage() {
    SetCheckpoint(9451);
    m_strProgram = proc::FindInPath("xdg-email");
    SetCheckpoint(9452);
    if (m_strProgram.IsEmpty()) {
        Ui().AfxMessageBox("Die Unterstützung für das Mailsystem kann nicht geladen werden."_ansi);
        m_nStatus = statusNoMailSystem;
    }
    SetCheckpoint(9453);
}

BOOL CMailMessage::AddRecipient(const CString& address) {
    SetCheckpoint(9457);
    CString trimmed(address);
    trimmed.Trim();
    if (!IsPlainAddress(trimmed)) {
        m_nStatus = statusBadRecipient;
        return FALSE;
    }
    SetCheckpoint(9458);
    m_recipients.push_back(trimmed);
    return TRUE;
}

BOOL CMailMessage::AddAttachment(const CString& path, const CString& displayName) {
    SetCheckpoint(9460);
    if (!paths::FileExists(path)) {
        m_nStatus = statusNoAttachment;
        return FALSE;
    }
    SetCheckpoint(9461);
    CString name = paths::FileName(displayName.IsEmpty() ? path : displayName);
    // A name that is empty, "." or ".." would not name a file in the copy folder, so the file's
    // own name is used.
    if (name.IsEmpty() || name == "." || name == "..") name = paths::FileName(path);
    m_attachments.push_back({path, name});
    return TRUE;
}

BOOL CMailMessage::Send(unsigned long flags) {
    SetCheckpoint(9462);
    if (m_nStatus == statusNoMailSystem || m_strProgram.IsEmpty()) return FALSE;

    // one blank per attachment, where the attachment's position in the text is
    for (size_t i = 0; i < m_attachments.size(); ++i) m_strBody += ' ';

    SetCheckpoint(9463);
    // --utf8 tells xdg-email that the texts are UTF-8, so the Windows-1252 subject and body are
    // converted first.
    std::vector<CString> args = {"--utf8", "--subject", Utf8(m_strSubject), "--body", Utf8(m_strBody)};
    bool copied = true;
    if (!m_attachments.empty()) {
        fs::path folder = MakeReportFolder();
        copied = !folder.empty();
        // The loop stops at the first copy that fails; the --attach pair of that copy is still
        // added.
        for (size_t i = 0; copied && i < m_attachments.size(); ++i) {
            // two attachments of the same name get different copies
            std::string name = m_attachments[i].name.str();
            fs::path copy = folder / name;
            // For example, a second "log.txt" at i = 1 becomes "2_log.txt".
            if (fs::exists(copy)) copy = folder / (std::to_string(i + 1) + "_" + name);
            std::error_code ec;
            copied = fs::copy_file(m_attachments[i].path.str(), copy, fs::copy_options::overwrite_existing, ec);
            if (copied) chmod(copy.c_str(), 0600);
            args.push_back("--attach");
            args.push_back(CString(copy.string()));
        }
    }
    // Recipients come last, after all options; AddRecipient has already rejected any address
    // starting with '-'.
    for (const CString& to : m_recipients) args.push_back(to);

    SetCheckpoint(9464);
    proc::RunResult result;
    // The program starts only when every copy succeeded; otherwise the default result reaches the
    // check below.
    if (copied) result = proc::Run(m_strProgram, args);
    SetCheckpoint(9465);
    if (!result.Succeeded()) {
        Ui().AfxMessageBox("Fehler bei \"Nachricht senden\".");
        return FALSE;
    }
    SetCheckpoint(9466);
    return TRUE;
}
