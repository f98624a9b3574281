/*
 * Shows the FEHLER dialog for one error. DoModalFehler fills the number line and the text, looks
 * up the crash files, builds the window on first use and runs it modally. The send button passes
 * that same number, text and crash list to SendErrorReport. The crash files are deleted once the
 * modal loop returns.
 */
#include "dialogs/CDlgFehler.h"

#include <cmath>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "base/CTool.h"
#include "dialogs/CLabel.h"
#include "platform/Ansi.h"
#include "platform/Checkpoint.h"
#include "platform/wx/WxText.h"

CDlgFehler::CDlgFehler(wxWindow* parent) : m_pParent(parent) {}

int CDlgFehler::DoModalFehler(unsigned number, const CString& text) {
    m_strNumber = ErrorNumberLine(number, g_nCheckpoint.load());
    m_strText = text;
    m_crashFiles = FindCrashFiles();
    // A window already created is reused. If creation fails, the dialog is not shown and the
    // result is wxID_CANCEL, but the crash files are still deleted below.
    int result = (GetHandle() || CreateDialog()) ? ShowModal() : wxID_CANCEL;
    DeleteCrashFiles(m_crashFiles);
    return result;
}

bool CDlgFehler::CreateDialog() {
    if (!Create(m_pParent, wxID_ANY, "FEHLER", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)) return false;
    // The base size is given in dialog units, so it follows the font; the long texts wrap 40
    // pixels narrower than that width.
    const wxSize size = ConvertDialogToPixels(wxSize(303, 202));
    const int wrap = size.x - 40;

    auto* heading = new wxStaticText(this, wxID_ANY, "Folgender Fehler ist aufgetreten:");
    m_pNumber = new CLabel(this, IDC_NUMBER);
    m_pText = new CLabel(this, IDC_TEXT);
    auto* hint = new wxStaticText(
        this, wxID_ANY,
        ToWx("Hinweis:\nWenn es sich um einen Fehler des Programms handelt, senden sie bitte die Fehlermeldung an "
             "die Brenwick (Taste rechts unten) .\nFügen Sie am besten noch die benutzte Datei bei und ein paar "
             "kurze beschreibende Sätze. Danke."_ansi));
    hint->Wrap(wrap);
    auto* ok = new wxButton(this, wxID_OK, "OK");
    m_pSend = new wxButton(this, IDC_SEND, "Fehlermeldung senden");
    ok->SetDefault();

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(ok, 0);
    buttons->AddStretchSpacer(1);
    buttons->Add(m_pSend, 0);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(heading, 0, wxLEFT | wxRIGHT | wxTOP, 15);
    top->Add(m_pNumber, 0, wxLEFT | wxRIGHT | wxTOP, 15);
    top->Add(m_pText, 0, wxLEFT | wxRIGHT | wxTOP, 15);
    top->AddStretchSpacer(1);
    top->Add(hint, 0, wxLEFT | wxRIGHT | wxTOP, 15);
    top->Add(buttons, 0, wxEXPAND | wxALL, 15);
    SetSizer(top);

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnSendErrorReport(); }, IDC_SEND);

    // The labels get their bold fonts and texts first, so the wrap and the sizes below are
    // measured on the final text.
    if (!OnInitDialog()) return false;
    m_pText->Wrap(wrap);
    SetSize(size);
    SetMinSize(GetBestSize());
    // Fit may shrink the window below the base size for a short text; each side is then brought
    // back up, e.g. a fit of 400x300 against a base of 450x280 ends as 450x300.
    Fit();
    if (GetSize().x < size.x || GetSize().y < size.y)
        SetSize(wxSize(std::max(GetSize().x, size.x), std::max(GetSize().y, size.y)));
    CentreOnParent();
    return true;
}

bool CDlgFehler::OnInitDialog() {
    // The number's font size is 14 scaled by the display factor and rounded, e.g. 14 × 1.25 =
    // 17.5, which rounds to 18.
    m_pNumber->SetFontSize(int(std::lround(14 * CTool::GetDpiScale()))).SetFontBold(TRUE);
    m_pText->SetFontBold(TRUE);
    m_pNumber->SetText(m_strNumber);
    m_pText->SetText(m_strText);
    return true;
}

void CDlgFehler::OnSendErrorReport() {
    // the mail program's compose window comes up while the program waits
    wxWindowDisabler disabler;
    wxBusyCursor busy;
    // The report gets the same number line, text and crash list that the dialog shows.
    SendErrorReport(m_strNumber, m_strText, m_crashFiles);
}
