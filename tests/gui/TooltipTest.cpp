// The catalogue tree's tooltips as a user meets them with the display's mouse:
// a label the window cuts shows whole in a tooltip while the pointer rests on
// it; the tooltip is never one of an item that has gone (another catalogue
// loaded, the tree closed to a level) nor follows a drag into another window,
// and a label of hundreds of thousands of letters gets a tooltip that keeps
// to the screen.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include <wx/dnd.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include "app/CMainFrame.h"
#include "base/CommandIds.h"
#include "document/CQuirvelDoc.h"
#include "platform/UiServices.h"
#include "platform/wx/WxFramePlacement.h"
#include "support/GuiTestSupport.h"
#include "support/MainWindowFixture.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"
#include "support/TimedScript.h"
#include "support/WindowManager.h"
#include "views/CDragDropTreeCtrl.h"
#include "views/CViewBaum.h"

namespace {

// The tooltip window GTK shows now (null: none).
GtkWidget* ShownTooltip() {
    GtkWidget* shown = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* l = windows; l; l = l->next)
        if (gtk_window_get_type_hint(GTK_WINDOW(l->data)) == GDK_WINDOW_TYPE_HINT_TOOLTIP &&
            gtk_widget_get_visible(GTK_WIDGET(l->data)))
            shown = GTK_WIDGET(l->data);
    g_list_free(windows);
    return shown;
}

void FindLabelText(GtkWidget* widget, std::string& text) {
    if (GTK_IS_LABEL(widget)) text += gtk_label_get_text(GTK_LABEL(widget));
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(
            GTK_CONTAINER(widget), [](GtkWidget* child, gpointer data) { FindLabelText(child, *static_cast<std::string*>(data)); },
            &text);
}

// The text of the tooltip on the screen ("" when none is shown).
std::string ShownTooltipText() {
    std::string text;
    if (GtkWidget* tip = ShownTooltip()) FindLabelText(tip, text);
    return text;
}

// The size of the tooltip window on the screen.
wxSize ShownTooltipSize() {
    GtkWidget* tip = ShownTooltip();
    GdkWindow* window = tip ? gtk_widget_get_window(tip) : nullptr;
    return window ? wxSize(gdk_window_get_width(window), gdk_window_get_height(window)) : wxSize();
}

std::string Catalogue(const std::string& groupName, const std::string& articleText) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<BMECAT version=\"2005\"><HEADER><CATALOG><LANGUAGE>deu</LANGUAGE><CATALOG_ID>B</CATALOG_ID>"
           "<CATALOG_VERSION>1</CATALOG_VERSION></CATALOG></HEADER><T_NEW_CATALOG><CATALOG_GROUP_SYSTEM>"
           "<CATALOG_STRUCTURE type=\"root\"><GROUP_ID>1</GROUP_ID><GROUP_NAME>Sortiment</GROUP_NAME>"
           "<PARENT_ID>0</PARENT_ID></CATALOG_STRUCTURE>"
           "<CATALOG_STRUCTURE type=\"node\"><GROUP_ID>10</GROUP_ID><GROUP_NAME>" +
           groupName +
           "</GROUP_NAME><PARENT_ID>1</PARENT_ID></CATALOG_STRUCTURE>"
           "<CATALOG_STRUCTURE type=\"leaf\"><GROUP_ID>11</GROUP_ID><GROUP_NAME>Dosen</GROUP_NAME>"
           "<PARENT_ID>10</PARENT_ID></CATALOG_STRUCTURE></CATALOG_GROUP_SYSTEM>"
           "<PRODUCT mode=\"new\"><SUPPLIER_PID>K-1</SUPPLIER_PID><PRODUCT_DETAILS><DESCRIPTION_SHORT>" +
           articleText +
           "</DESCRIPTION_SHORT></PRODUCT_DETAILS></PRODUCT>"
           "<PRODUCT_TO_CATALOGGROUP_MAP><PROD_ID>K-1</PROD_ID><CATALOG_GROUP_ID>11</CATALOG_GROUP_ID>"
           "</PRODUCT_TO_CATALOGGROUP_MAP></T_NEW_CATALOG></BMECAT>\n";
}

// A text of words, far wider than the tree.
std::string LongName(const char* word) {
    std::string name;
    while (name.size() < 300) name += std::string(word) + " ";
    return name + "Ende";
}

class Tooltips : public MainWindowFixture {
protected:
    void Load(const std::string& bytes) {
        const std::string xml = work + "/katalog.xml";
        testenv::WriteFile(xml, bytes);
        ScopedUi<ScriptedUi> ui;
        ui->ChoosePath(xml.c_str()).Answer(IDYES);
        ASSERT_TRUE(frame->ExecuteCommand(ID_LOAD_BMECAT));
        Pump();
        Tree()->ExpandAll();
        Pump();
    }
    CDragDropTreeCtrl* Tree() { return frame->GetTreeView()->GetTreeCtrl(); }
    // The item whose label holds text.
    wxTreeItemId ItemWith(const std::string& text) {
        std::function<wxTreeItemId(wxTreeItemId)> find = [&](wxTreeItemId parent) -> wxTreeItemId {
            wxTreeItemIdValue cookie;
            for (wxTreeItemId i = Tree()->GetFirstChild(parent, cookie); i.IsOk();
                 i = Tree()->GetNextChild(parent, cookie)) {
                if (Tree()->GetItemText(i).utf8_string().find(text) != std::string::npos) return i;
                if (wxTreeItemId found = find(i); found.IsOk()) return found;
            }
            return wxTreeItemId();
        };
        return find(Tree()->GetRootItem());
    }
    // Moves the display's pointer onto the item's label and lets it rest there.
    void RestOn(const wxTreeItemId& item) {
        wxRect rc;
        ASSERT_TRUE(Tree()->GetBoundingRect(item, rc, true));
        const wxPoint at = Tree()->ClientToScreen(wxPoint(rc.x + 40, rc.y + rc.height / 2));
        sim.MouseMove(at - wxPoint(3, 0));
        Pump();
        sim.MouseMove(at);
        Pump();
    }

    wxUIActionSimulator sim;
};

}  // namespace

// A tooltip shown under a resting pointer goes when what it named has gone:
// after another catalogue is loaded, and after the tree is closed to its
// first level; the tree keeps no such label to show again when the pointer
// comes back.
TEST_F(Tooltips, NoTooltipOfAnItemThatHasGone) {
    Start(wxRect(0, 0, 900, 700));
    const std::string name = LongName("Installationsrohre");
    struct Step {
        const char* what;
        std::function<void()> run;
    } steps[] = {
        {"another catalogue loaded", [&] { Load(Catalogue("Kurz", "Dose")); }},
        {"the tree closed to its first level with Ctrl+Alt+1", [&] {
             Tree()->SetFocus();
             Pump();
             sim.Char('1', wxMOD_CONTROL | wxMOD_ALT);
             EXPECT_TRUE(WaitFor([&] { return doc->Settings().treeLevel == 0; })) << "the key reached the tree";
         }},
    };
    for (const Step& step : steps) {
        Load(Catalogue(name, "Kabel"));
        const wxTreeItemId item = ItemWith("Installationsrohre");
        ASSERT_TRUE(item.IsOk());
        RestOn(item);
        ASSERT_TRUE(WaitFor([&] { return ShownTooltipText().find("Ende") != std::string::npos; })) << step.what;
        ASSERT_EQ(ShownTooltipText().substr(0, 21), "10 Installationsrohre") << step.what;

        step.run();  // the pointer stays where it is
        Pump();
        EXPECT_TRUE(WaitFor([&] { return ShownTooltipText().find("Installationsrohre") == std::string::npos; }))
            << step.what << ": " << ShownTooltipText();
        EXPECT_EQ(Tree()->GetToolTipText().Find("Installationsrohre"), wxNOT_FOUND) << step.what;
    }
}

// A group name of 240,000 letters without a blank: its tooltip stands within
// the screen (it was a window 8,009 pixels wide), beginning with the name and
// marked where it is cut.
TEST_F(Tooltips, ALongLabelKeepsToTheScreen) {
    Start(wxRect(0, 0, 900, 700));
    const std::string name = "Rohr" + std::string(240000, 'x');
    Load(Catalogue(name, "Kabel"));
    const wxTreeItemId item = ItemWith("Rohrxxxx");
    ASSERT_TRUE(item.IsOk());
    RestOn(item);
    ASSERT_TRUE(WaitFor([&] { return ShownTooltip() != nullptr && ShownTooltipSize().x > 1; }));
    Pump();
    const wxRect screen = ScreenAreaOf(frame);
    const wxSize size = ShownTooltipSize();
    EXPECT_LE(size.x, screen.width) << size.x << "x" << size.y;
    EXPECT_LE(size.y, screen.height) << size.x << "x" << size.y;
    const std::string text = ShownTooltipText();
    EXPECT_EQ(text.substr(0, 11), "10 Rohrxxxx") << "the name begins on the first line";
    EXPECT_EQ(text.substr(text.size() - 3), "\xE2\x80\xA6") << "the cut is marked";
}

// A drag from the tree into another window: the tree's tooltip does not come
// along (drawn by the program the drag began in, it stood over the other
// window until the pointer came back).
TEST_F(Tooltips, NoTooltipFollowsADragIntoAnotherWindow) {
    WindowManagerOnDisplay wm;
    ASSERT_TRUE(wm.Running()) << wm.Why();
    Start(wxRect(0, 0, 900, 700));
    auto* other = new wxFrame(nullptr, wxID_ANY, "Ziel", wxPoint(950, 100), wxSize(250, 250));
    auto* panel = new wxPanel(other);
    struct Accept : wxDropTarget {
        Accept() : wxDropTarget(CreateTransferDataObject()) {}
        wxDragResult OnData(wxCoord, wxCoord, wxDragResult def) override { return def; }
    };
    panel->SetDropTarget(new Accept);
    other->Show();
    ASSERT_TRUE(WaitFor([&] { return other->IsShownOnScreen(); }));

    Load(Catalogue(LongName("Installationsrohre"), "Kabel"));
    const wxTreeItemId item = ItemWith("Installationsrohre");
    ASSERT_TRUE(item.IsOk());
    RestOn(item);
    ASSERT_TRUE(WaitFor([&] { return ShownTooltip() != nullptr; }));

    const wxPoint from = wxGetMousePosition();
    const wxPoint to = other->GetScreenRect().GetPosition() + wxPoint(120, 120);
    sim.MouseDown();
    Pump();
    std::vector<std::function<void()>> steps;
    for (int i = 1; i <= 10; ++i)
        steps.push_back([&, i] { sim.MouseMove(from + (to - from) * i / 10); });
    // resting over the other window for a while, as GTK shows a tooltip after half a second
    std::vector<std::string> seen;
    for (int i = 0; i < 20; ++i)
        steps.push_back([&, i] {
            sim.MouseMove(to + wxPoint(i % 2, 0));
            seen.push_back(ShownTooltipText());
        });
    steps.push_back([&] { sim.MouseUp(); });
    // and after the drop, with the pointer still over the other window
    for (int i = 0; i < 25; ++i) steps.push_back([&] { seen.push_back(ShownTooltipText()); });
    TimedScript script(std::move(steps));
    ASSERT_TRUE(WaitFor([&] { return script.Done(); }, 60000));
    Pump();
    for (const std::string& text : seen) EXPECT_EQ(text, "") << "a tooltip over the other window";
    other->Destroy();
    Pump();
}
