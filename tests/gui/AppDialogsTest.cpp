// The about, welcome and autosave dialogs.

#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "dialogs/CDlgAbout.h"
#include "dialogs/CDlgAutosave.h"
#include "dialogs/CDlgWelcome.h"
#include "dialogs/CLabel.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "platform/wx/WxText.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"

// The scripted UI records each message box instead of showing it, so the two OnShowIniFolder calls
// below can be checked afterwards through CallsOf, in the order they happened.
TEST(AboutDialog, TextsLinkAndTheIniFolder) {
    ScopedUi<ScriptedUi> ui;
    CDlgAbout dlg(nullptr);
    dlg.m_strText = "Pelmora (V?)";
    ASSERT_TRUE(dlg.CreateDialog());
    EXPECT_EQ(FromWx(dlg.GetTitle()),
              "Info \xFC"
              "ber Pelmora");
    EXPECT_EQ(FromWx(dlg.m_pText->GetLabel()), "Pelmora (V?)");
    EXPECT_FALSE(dlg.m_strVersionLine.IsEmpty());
    EXPECT_TRUE(dlg.m_link->IsLink());
    EXPECT_TRUE(dlg.m_link->IsUnderlined());
    EXPECT_NE(dlg.FindWindow(CDlgAbout::IDC_INI), nullptr);

    // For the first call the user folder is pointed at a path that is never created, so the dialog
    // reports error 2 and names that path in the message.
    std::string missing = testenv::TempRoot() + "/kein-ordner";
    setenv("PELMORA_USER_DIR", missing.c_str(), 1);
    dlg.OnShowIniFolder();
    std::string there = testenv::MakeTempDir("ini");
    setenv("PELMORA_USER_DIR", there.c_str(), 1);
    CString opened;
    // For the second call the folder exists but the replaced opener records it and returns false,
    // which the dialog must report as error 31.
    dlg.m_fnOpenFolder = [&](const CString& folder) {
        opened = folder;
        return false;
    };
    dlg.OnShowIniFolder();
    EXPECT_EQ(opened, there.c_str());
    auto boxes = ui->CallsOf(ScriptedUi::Kind::MessageBox);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, ("FEHLER (2): INI-Verzeichnis '" + missing + "' konnte nicht gefunden werden.").c_str());
    // Left(11) takes exactly the prefix "FEHLER (31)", so only the error number is pinned and the
    // rest of that message may vary.
    EXPECT_EQ(boxes[1].text.Left(11), "FEHLER (31)");
    dlg.Destroy();
}

TEST(WelcomeDialog, TextsAndButtons) {
    CDlgWelcome dlg(nullptr);
    ASSERT_TRUE(dlg.CreateDialog());
    EXPECT_EQ(dlg.m_headline->GetText(), "Willkommen bei \r\nPelmora");
    EXPECT_TRUE(dlg.m_headline->IsBold());
    EXPECT_EQ(dlg.m_headline->GetFontSize(), 16);
    EXPECT_EQ(dlg.m_text->GetFontSize(), 14);
    auto* ok = dynamic_cast<wxButton*>(dlg.FindWindow(wxID_OK));
    auto* cancel = dynamic_cast<wxButton*>(dlg.FindWindow(wxID_CANCEL));
    ASSERT_TRUE(ok && cancel);
    EXPECT_EQ(FromWx(ok->GetLabel()), "\"Schritt f\xFCr Schritt\"-Anleitung ");
    EXPECT_EQ(FromWx(cancel->GetLabel()), "Sofort starten");
    dlg.Destroy();
}

// The minutes value is not range-checked: -3 typed into the control comes back unchanged after
// TransferDataFromWindow.
TEST(AutosaveDialog, TakesAnyWholeNumberAndEscapeCancels) {
    CDlgAutosave dlg(nullptr);
    dlg.m_nMinutes = 15;
    ASSERT_TRUE(dlg.CreateDialog());
    ASSERT_TRUE(dlg.TransferDataToWindow());
    EXPECT_EQ(dlg.m_pMinutes->GetValue(), "15");
    // ChangeValue sets the text without sending a change event, so the field only reaches
    // m_nMinutes through TransferDataFromWindow.
    dlg.m_pMinutes->ChangeValue("-3");
    ASSERT_TRUE(dlg.TransferDataFromWindow());
    EXPECT_EQ(dlg.m_nMinutes, -3);
    EXPECT_EQ(dlg.GetEscapeId(), wxID_CANCEL);
    EXPECT_EQ(FromWx(dlg.GetTitle()), "Automatische Sicherung");
    dlg.Destroy();
}
