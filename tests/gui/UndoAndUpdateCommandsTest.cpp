// Undo, Redo and "Updates jetzt suchen" in the running program: the main
// window with its document, menus and views.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/treectrl.h>

#include "app/CMainFrame.h"
#include "app/CQuirvelApp.h"
#include "base/CommandIds.h"
#include "document/CQuirvelDoc.h"
#include "document/MenuTables.h"
#include "platform/Ansi.h"
#include "platform/UiServices.h"
#include "support/GuiTestSupport.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"
#include "views/CViewBaum.h"
#include "views/WxTreeCtrlAdapter.h"

namespace {

class RunningProgram : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string user = testenv::MakeTempDir("user");
        setenv("PELMORA_USER_DIR", user.c_str(), 1);
        testenv::WriteFile(user + "/Pelmora.ini", "[einstellungen]\r\nerster_start=0\r\n");
        xml = testenv::MakeTempDir("work") + "/small.xml";
        testenv::WriteFile(xml, testenv::ReadFile(std::string(TEST_SOURCE_DIR) + "/gui/fixtures/small.xml"));
        parts.realTimers = false;  // the test fires the timers itself
        ASSERT_TRUE(CreateMainWindow({}, parts));
        frame = parts.frame;
        doc = parts.doc.get();
        frame->Show();
        Pump();
    }
    void TearDown() override {
        if (frame) frame->Close(true);
        Pump();
        parts.docManager.reset();
        parts.doc.reset();
    }
    void Load(ScriptedUi& ui) {
        ui.ChoosePath(xml.c_str());
        ASSERT_TRUE(frame->ExecuteCommand(ID_LOAD_BMECAT));
        Pump();
    }
    // The wx menu item of a command after the menus were brought up to date.
    wxMenuItem* MenuItem(int id) {
        frame->UpdateWindowUI();
        return frame->GetMenuBar()->FindItem(menus::ToToolkitId(id));
    }
    // The document as a snapshot in the work-file format.
    std::unique_ptr<CMemFile> Snapshot() {
        auto file = std::make_unique<CMemFile>();
        CArchive ar(file.get(), CArchive::store);
        doc->Serialize(ar);
        ar.Close();
        return file;
    }
    CSet* Node(const char* supplierPid) {
        for (CSet* p = doc->Catalogue().Head(); p; p = p->Next())
            if (p->m_product.m_strSupplierPid == supplierPid) return p;
        return nullptr;
    }

    std::string xml;
    MainWindowParts parts;
    CMainFrame* frame = nullptr;
    CQuirvelDoc* doc = nullptr;
};

}  // namespace

TEST_F(RunningProgram, UndoAndRedoStayDisabledAndDoNothing) {
    ScopedUi<ScriptedUi> ui;
    Load(*ui);
    EXPECT_EQ(doc->GetLevels(), 0);
    EXPECT_EQ(doc->GetDisableCount(), 1);

    wxMenuItem* undo = MenuItem(ID_UNDO);
    ASSERT_NE(undo, nullptr);
    EXPECT_FALSE(undo->IsEnabled());
    EXPECT_EQ(undo->GetItemLabel().BeforeFirst('\t'), wxString::FromUTF8("&Rückgängig"));
    EXPECT_EQ(undo->GetItemLabel().AfterFirst('\t'), "Ctrl+Z");
    wxMenuItem* redo = MenuItem(ID_REDO);
    ASSERT_NE(redo, nullptr);
    EXPECT_FALSE(redo->IsEnabled());
    EXPECT_EQ(redo->GetItemLabel(), "&Wiederherstellen\tCtrl+Y");

    // Ctrl+Z, Ctrl+Y and the tree's undo change nothing
    frame->SetActiveView(frame->GetTreeView());
    const int count = doc->Catalogue().NodeCount();
    const bool modified = doc->IsModified();
    for (int id : {ID_UNDO, ID_REDO, ID_TREE_UNDO}) {
        EXPECT_FALSE(frame->QueryCommand(id).m_bEnabled) << id;
        frame->ExecuteCommand(id);
    }
    Pump();
    EXPECT_EQ(doc->Catalogue().NodeCount(), count);
    EXPECT_EQ(doc->IsModified(), modified);
    EXPECT_EQ(doc->GetPosition(), -1);
    EXPECT_TRUE(ui->CallsOf(ScriptedUi::Kind::Error).empty());
}

TEST_F(RunningProgram, SnapshotsOfTheDocumentAreUndoneAndRedone) {
    // the buffer itself works when switched on: the document is its snapshot hook
    ScopedUi<ScriptedUi> ui;
    Load(*ui);
    doc->SetUndoLevels(3);
    doc->PushUndo(Snapshot(), "Laden");
    ASSERT_NE(Node("K-1"), nullptr);
    ASSERT_EQ(Node("K-1")->GetCheck(), 1);
    Node("K-1")->SetCheck(0);
    doc->PushUndo(Snapshot(), "Auswahl");

    frame->SetActiveView(frame->GetTreeView());
    CCmdUI undo = frame->QueryCommand(ID_TREE_UNDO);
    EXPECT_TRUE(undo.m_bEnabled);
    EXPECT_EQ(undo.m_strText, "&Rückgängig (Auswahl)\tStrg+Z"_ansi);
    ASSERT_TRUE(frame->ExecuteCommand(ID_TREE_UNDO));
    Pump();
    ASSERT_NE(Node("K-1"), nullptr);
    EXPECT_EQ(Node("K-1")->GetCheck(), 1);
    // the tree was rebuilt over the loaded nodes
    ASSERT_NE(Node("K-1")->m_hItem, nullptr);
    wxTreeCtrl* tree = frame->GetTreeView()->GetTreeCtrl();
    EXPECT_EQ(tree->GetItemText(WxTreeCtrlAdapter::ToId(Node("K-1")->m_hItem)), "K-1 Kabel grau");

    CCmdUI redo = frame->QueryCommand(ID_REDO);
    EXPECT_TRUE(redo.m_bEnabled);
    EXPECT_EQ(redo.m_strText, "&Wiederherstellen (Auswahl)\tStrg+Y");
    ASSERT_TRUE(frame->ExecuteCommand(ID_REDO));
    Pump();
    EXPECT_EQ(Node("K-1")->GetCheck(), 0);
    EXPECT_TRUE(ui->CallsOf(ScriptedUi::Kind::Error).empty());
}

TEST_F(RunningProgram, CheckForUpdatesCommandRunsTheCheck) {
    // no server address is set: the command tells why it found nothing
    // (no network at all, or no server to reach)
    ScopedUi<ScriptedUi> ui;
    ASSERT_TRUE(frame->ExecuteCommand(ID_CHECK_UPDATES));
    auto boxes = ui->CallsOf(ScriptedUi::Kind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    const CString text = boxes[0].text;
    EXPECT_TRUE(text == "Es konnte keine Verbindung zum Update-Server hergestellt werden.[3]" ||
                text == "Es konnte keine Verbindung ins Internet hergestellt werden.[0]")
        << text;
}
