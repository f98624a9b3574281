#pragma once
// The welcome dialog of the first start: it offers the step-by-step guide
// (OK) or to start at once (Cancel).

#include <wx/dialog.h>

class CLabel;

class CDlgWelcome : public wxDialog {
public:
    enum { IDD = 110, IDC_HEADLINE = 1079, IDC_TEXT = 1080, IDC_BITMAP = 379 };

    explicit CDlgWelcome(wxWindow* parent);
    int ShowModal() override;
    // The window, filled, without showing it.
    bool CreateDialog();

    CLabel* m_headline = nullptr;
    CLabel* m_text = nullptr;

private:
    bool OnInitDialog();
    bool m_bCreated = false;
};
