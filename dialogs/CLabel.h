#pragma once
// The static text of most dialogs: its own text colour, weight, underline and
// size, and optionally a link: a click opens the label's own text (the about
// box shows the maker's web address this way).
//
// A generic static text, because a native GTK label gets no mouse clicks.
// Only web and mail addresses are opened (IsOpenableLinkText): a label shows
// whatever text it is given, and that must never start a program or open a
// local file.

#include <functional>

#include <wx/cursor.h>
#include <wx/font.h>
#include <wx/generic/stattextg.h>
#include <wx/utils.h>

#include "platform/CString.h"
#include "platform/Types.h"

// "http://", "https://" or "mailto:" (any letter case) followed by at least
// one character, with no blank or control character anywhere.
bool IsOpenableLinkText(const wxString& text);

class CLabel : public wxGenericStaticText {
public:
    CLabel(wxWindow* parent, wxWindowID id, const wxString& text = wxString(), const wxPoint& pos = wxDefaultPosition,
           const wxSize& size = wxDefaultSize, long style = 0);

    // Each setter rebuilds the font from the whole description, so bold and a
    // size set one after the other both stay; each returns the label.
    CLabel& SetTextColor(const wxColour& colour);
    CLabel& SetFontBold(BOOL bold);
    CLabel& SetFontUnderline(BOOL underline);
    // Character height (without the line's leading) in pixels of the screen.
    CLabel& SetFontSize(int size);
    // With TRUE a click opens the text; without, clicks do nothing.
    CLabel& SetLink(BOOL link);
    // The cursor over the label; a null cursor gives the default.
    CLabel& SetLinkCursor(const wxCursor& cursor);

    // The text as the program holds it (Windows-1252, lines ended by CR LF),
    // shown as it stands: '&' is no mnemonic here.
    void SetText(const CString& text);
    CString GetText() const;

    bool IsLink() const { return m_bLink; }
    bool IsBold() const { return m_bBold; }
    bool IsUnderlined() const { return m_bUnderline; }
    int GetFontSize() const { return m_nSize; }  // 0: the default size

    // How this label's link is opened: the default browser unless the
    // creator gives another.
    using Opener = std::function<bool(const wxString& url)>;
    void SetOpener(Opener opener) { m_opener = std::move(opener); }

private:
    void ReconstructFont();
    void OnLeftDown(wxMouseEvent& event);

    wxFont m_baseFont;  // the default GUI font the description starts from
    bool m_bBold = false;
    bool m_bUnderline = false;
    int m_nSize = 0;
    bool m_bLink = false;
    Opener m_opener = [](const wxString& url) { return wxLaunchDefaultBrowser(url); };
};
