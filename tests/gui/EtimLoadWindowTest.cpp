// A catalogue loaded while the per-user ETIM.mod cannot be read: the window
// shows what the document holds, and Ctrl+S, typed through the display's
// input, saves what the window shows.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include <wx/statusbr.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include "app/CMainFrame.h"
#include "base/CommandIds.h"
#include "document/CQuirvelDoc.h"
#include "platform/Ansi.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "support/GuiTestSupport.h"
#include "support/MainWindowFixture.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"
#include "views/CViewBaum.h"
#include "views/WxTreeCtrlAdapter.h"

namespace {

using Kind = ScriptedUi::Kind;

class DamagedEtimWindow : public MainWindowFixture {
protected:
    // The article numbers of the articles the tree shows, from the item texts.
    std::set<std::string> ArticlesInTheTree() {
        wxTreeCtrl* tree = frame->GetTreeView()->GetTreeCtrl();
        std::set<std::string> shown;
        for (CSet* p = doc->Catalogue().Head(); p; p = p->Next()) {
            if (p->m_nType != NODE_ARTICLE || !p->m_hItem) continue;
            const wxTreeItemId id = WxTreeCtrlAdapter::ToId(p->m_hItem);
            if (!id.IsOk()) continue;
            const std::string pid = p->m_product.m_strSupplierPid.str();
            if (tree->GetItemText(id).StartsWith(wxString::FromUTF8(pid.c_str()) + " ")) shown.insert(pid);
        }
        return shown;
    }
};

}  // namespace

TEST_F(DamagedEtimWindow, LoadShowsTheWholeCatalogueAndCtrlSSavesIt) {
    const std::string mod = user + "/ETIM.mod";
    testenv::WriteFile(mod, "");  // an empty dictionary file
    ScopedUi<ScriptedUi> ui;
    Start(wxRect(0, 0, 1000, 700));
    ui->ChoosePath((work + "/small.xml").c_str());
    Menu(ID_LOAD_BMECAT);

    // the tree shows every article the document holds, and the status bar
    // counts what the tree shows (every article is selected after a load)
    const std::set<std::string> all{"K-1", "K-2", "S-1"};
    EXPECT_EQ(ArticlesInTheTree(), all);
    EXPECT_EQ(int(frame->GetTreeView()->GetTreeCtrl()->GetCount()), doc->Catalogue().NodeCount());
    const std::string n = std::to_string(ArticlesInTheTree().size());
    const wxString counted = wxString::FromUTF8((n + " von " + n + " selektiert").c_str());
    EXPECT_TRUE(WaitFor([&] { return frame->GetStatusBar()->GetStatusText(1) == counted; }))
        << frame->GetStatusBar()->GetStatusText(1) << " / " << counted;

    // Ctrl+S writes the work file with what the window shows
    const std::string pmw = work + "/small.pmw";
    frame->Raise();
    Pump();
    wxUIActionSimulator sim;
    sim.Char('S', wxMOD_CONTROL);
    ASSERT_TRUE(WaitFor([&] { return paths::FileExists(pmw.c_str()) && !doc->IsModified(); }));
    CQuirvelDoc saved;
    ASSERT_TRUE(saved.OnOpenDocument(pmw.c_str()));
    std::set<std::string> inFile;
    for (CSet* p = saved.Catalogue().Head(); p; p = p->Next())
        if (p->m_nType == NODE_ARTICLE) inFile.insert(p->m_product.m_strSupplierPid.str());
    EXPECT_EQ(inFile, ArticlesInTheTree());

    // no error that blames the catalogue; the message list names the file and why
    EXPECT_TRUE(ui->CallsOf(Kind::Error).empty());
    auto lists = ui->CallsOf(Kind::MessageList);
    EXPECT_EQ(lists.size(), 1u);
    for (const auto& list : lists)
        EXPECT_NE(list.text.Find(CString(mod.c_str()) + " ETIM-Merkmalsdatei konnte nicht gelesen werden: " +
                                 "die Datei ist leer. Der Katalog wurde ohne ETIM-Texte geladen."),
                  -1)
            << list.text.str();
}
