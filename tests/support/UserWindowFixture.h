#pragma once
// The main window driven as a user drives it: clicks and keys go through the
// display's input (the X test extension), and GTK's own file dialogs are
// answered as they come up.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include <wx/grid.h>
#include <wx/timer.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include "app/CMainFrame.h"
#include "base/CommandIds.h"
#include "document/CQuirvelDoc.h"
#include "platform/UiServices.h"
#include "platform/wx/WxUiServices.h"
#include "support/GuiTestSupport.h"
#include "support/MainWindowFixture.h"
#include "support/ScriptedUi.h"
#include "views/CViewArtikel.h"
#include "views/CViewBaum.h"
#include "views/WxTreeCtrlAdapter.h"

// The program's real dialogs (GTK's file chooser) with the questions answered
// from a queue: No when it is empty.
class RealDialogsUi : public pelmora::wx::WxUiServices {
public:
    int MessageBox(const CString& text, const CString& caption, UINT style) override {
        questions.push_back(text);
        if (answers.empty()) return IDNO;
        int a = answers.front();
        answers.pop_front();
        return a;
    }
    void ShowMessageList(const CString&, const CString&) override {}
    void ShowError(int code, const CString&) override { ADD_FAILURE() << "error dialog " << code; }

    std::vector<CString> questions;
    std::deque<int> answers;
};

// GTK's file dialog on the screen that has not been answered yet, or null.
inline GtkWidget* ShownChooser() {
    GList* tops = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* n = tops; n; n = n->next) {
        auto* w = GTK_WIDGET(n->data);
        if (GTK_IS_FILE_CHOOSER_DIALOG(w) && gtk_widget_get_mapped(w) && !g_object_get_data(G_OBJECT(w), "answered"))
            found = w;
    }
    g_list_free(tops);
    return found;
}

// Answers the file dialogs the program opens, one answer a dialog, in turn. A
// question of GTK's own (a message box over a file dialog) is refused and counted.
class ChooserAnswers {
public:
    using Answer = std::function<void(GtkFileChooser*)>;
    ChooserAnswers() {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Poll(); });
        m_timer.Start(50);
    }
    ~ChooserAnswers() { m_timer.Stop(); }
    void Add(Answer a) { m_answers.push_back(std::move(a)); }
    size_t Pending() const { return m_answers.size(); }

    int toolkitQuestions = 0;

    static void Accept(GtkFileChooser* c, const std::string& folder, const char* typed) {
        gchar* shown = gtk_file_chooser_get_current_folder(c);
        EXPECT_EQ(std::string(shown ? shown : ""), folder);
        g_free(shown);
        gtk_file_chooser_set_current_name(c, typed);
        gtk_dialog_response(GTK_DIALOG(c), GTK_RESPONSE_ACCEPT);
    }
    static void Cancel(GtkFileChooser* c) { gtk_dialog_response(GTK_DIALOG(c), GTK_RESPONSE_CANCEL); }

private:
    void Poll() {
        GList* tops = gtk_window_list_toplevels();
        for (GList* n = tops; n; n = n->next) {
            auto* w = GTK_WIDGET(n->data);
            if (GTK_IS_MESSAGE_DIALOG(w) && gtk_widget_get_mapped(w) && !g_object_get_data(G_OBJECT(w), "answered")) {
                g_object_set_data(G_OBJECT(w), "answered", GINT_TO_POINTER(1));
                ++toolkitQuestions;
                gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_CANCEL);
                // the file dialog stays open: the next answer is for it
                for (GList* m = tops; m; m = m->next)
                    if (GTK_IS_FILE_CHOOSER_DIALOG(m->data)) g_object_set_data(G_OBJECT(m->data), "answered", nullptr);
            }
        }
        g_list_free(tops);
        if (m_answers.empty()) return;
        GtkWidget* w = ShownChooser();
        if (!w) return;
        // the dialog reads its folder after it is shown; it answers only then
        gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(w));
        g_free(folder);
        if (!folder) return;
        g_object_set_data(G_OBJECT(w), "answered", GINT_TO_POINTER(1));
        Answer a = std::move(m_answers.front());
        m_answers.pop_front();
        a(GTK_FILE_CHOOSER(w));
    }
    wxTimer m_timer;
    std::deque<Answer> m_answers;
};

class UserWindowFixture : public MainWindowFixture {
protected:
    void Start() { MainWindowFixture::Start(wxRect(0, 0, 1100, 800)); }
    void LoadCatalogue(ScriptedUi& ui, const char* name) {
        ui.ChoosePath((work + "/" + name).c_str());
        Menu(ID_LOAD_BMECAT);
    }
    CSet* Article(const char* pid) { return doc->EditCatalogue().FindArticleByPid(pid); }
    CString ShortText(const char* pid) { return Article(pid)->m_product.m_details.m_strDescriptionShort; }
    wxTreeCtrl* Tree() { return frame->GetTreeView()->GetTreeCtrl(); }
    CViewArtikel* ArticleView() { return dynamic_cast<CViewArtikel*>(frame->GetRightView(VIEW_ARTICLE)); }
    wxGrid* Grid() { return ArticleView()->GetAdapter()->GetGrid(); }
    int RowOf(const char* key) {
        CGridCtrl& m = ArticleView()->GetGridModel();
        for (int r = 1; r < m.GetRowCount(); ++r)
            if (m.GetItemText(r, COL_KEY) == key) return r;
        return -1;
    }
    CString CellText(const char* key) { return ArticleView()->GetGridModel().GetItemText(RowOf(key), COL_VALUE); }
    wxTreeItemId ItemOf(const char* pid) { return WxTreeCtrlAdapter::ToId(Article(pid)->m_hItem); }

    // -- input as a user gives it ---------------------------------------------------------------
    void ClickAt(wxPoint screen, int button = wxMOUSE_BTN_LEFT, bool twice = false) {
        sim.MouseMove(screen);
        Pump(2);
        if (twice) sim.MouseDblClick(button);
        else sim.MouseClick(button);
        Pump();
    }
    void ClickTreeItem(const char* pid) {
        wxTreeItemId id = WxTreeCtrlAdapter::ToId(Article(pid)->m_hItem);
        Tree()->EnsureVisible(id);
        Pump();
        wxRect rc;
        ASSERT_TRUE(Tree()->GetBoundingRect(id, rc, true));
        // the middle of the label, or of its part that the tree shows
        const int shown = std::max(1, Tree()->GetClientSize().x - rc.x);
        ClickAt(Tree()->ClientToScreen(wxPoint(rc.x + std::min(rc.width, shown) / 2, rc.y + rc.height / 2)));
    }
    // A click on the check box of an article's item, found as the control
    // finds it: the point left of the label that it takes for the state icon.
    void ClickCheckBox(const char* pid) {
        const wxTreeItemId id = ItemOf(pid);
        Tree()->EnsureVisible(id);
        Pump();
        wxRect label;
        ASSERT_TRUE(Tree()->GetBoundingRect(id, label, true));
        const int y = label.y + label.height / 2;
        for (int x = label.x; x >= 0; --x) {
            int flags = 0;
            if (Tree()->HitTest(wxPoint(x, y), flags) == id && (flags & wxTREE_HITTEST_ONITEMSTATEICON)) {
                ClickAt(Tree()->ClientToScreen(wxPoint(x, y)));
                return;
            }
        }
        FAIL() << "no check box left of " << pid;
    }
    // The screen point inside the value cell of a row of the article grid.
    wxPoint ValueCell(const char* key) { return ValueCellOfRow(RowOf(key)); }
    wxPoint ValueCellOfRow(int modelRow) {
        int row = modelRow - 1;
        Grid()->MakeCellVisible(row, 1);
        Pump();
        wxRect rc = Grid()->CellToRect(row, 1);
        wxPoint p = Grid()->CalcScrolledPosition(wxPoint(rc.x + 40, rc.y + rc.height / 2));
        return Grid()->GetGridWindow()->ClientToScreen(p);
    }
    // Double click on a value cell, as a user opens its editor.
    void OpenEditor(const char* key) {
        ClickAt(ValueCell(key));
        ClickAt(ValueCell(key), wxMOUSE_BTN_LEFT, true);
        ASSERT_TRUE(WaitFor([this] { return Grid()->IsCellEditControlShown(); })) << key;
    }
    void Type(const char* text) {
        sim.Text(text);
        Pump();
    }
    void Key(int key, int modifiers = wxMOD_NONE) {
        sim.Char(key, modifiers);
        Pump();
    }

    wxUIActionSimulator sim;
};

