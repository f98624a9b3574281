// The cell editor on a value of a megabyte, opened and typed in as a user
// does (keys through the display's input, the X test extension): it opens
// and takes keys at the cost of the lines they touch, not of the whole
// value, copies the value as it is and gives it back byte for byte.

#include <gtest/gtest.h>

#include <string>

#include <gtk/gtk.h>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/grid.h>
#include <wx/uiaction.h>

#include "app/CMainFrame.h"
#include "base/CommandIds.h"
#include "document/CQuirvelDoc.h"
#include "model/DetailGrids.h"
#include "platform/UiServices.h"
#include "platform/wx/WxText.h"
#include "support/GuiTestSupport.h"
#include "support/MainWindowFixture.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"
#include "support/TextLayouts.h"
#include "views/CViewArtikel.h"
#include "views/CViewBaum.h"

namespace {

// A catalogue of one article whose long text is `text` (UTF-8, nothing in it to escape).
std::string Catalogue(const std::string& text) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<BMECAT version=\"2005\"><HEADER><CATALOG><LANGUAGE>deu</LANGUAGE><CATALOG_ID>B</CATALOG_ID>"
           "<CATALOG_VERSION>1</CATALOG_VERSION><CATALOG_NAME>Lang</CATALOG_NAME></CATALOG></HEADER><T_NEW_CATALOG>"
           "<PRODUCT mode=\"new\"><SUPPLIER_PID>A-1</SUPPLIER_PID><PRODUCT_DETAILS>"
           "<DESCRIPTION_SHORT>kurz</DESCRIPTION_SHORT><DESCRIPTION_LONG>" +
           text + "</DESCRIPTION_LONG></PRODUCT_DETAILS></PRODUCT></T_NEW_CATALOG></BMECAT>\n";
}

class CellEditor : public MainWindowFixture {
protected:
    void Open(const std::string& text) {
        testenv::WriteFile(work + "/lang.xml", Catalogue(text));
        ScopedUi<ScriptedUi> ui;
        ui->ChoosePath((work + "/lang.xml").c_str());
        Menu(ID_LOAD_BMECAT);
        Settle();
        article = doc->EditCatalogue().FindArticleByPid("A-1");
        ASSERT_NE(article, nullptr);
        frame->GetTreeView()->SelectNodeItem(article->m_hItem);
        Settle();
        view = dynamic_cast<CViewArtikel*>(frame->GetRightView(VIEW_ARTICLE));
        ASSERT_NE(view, nullptr);
        CGridCtrl& m = view->GetGridModel();
        for (int r = 1; r < m.GetRowCount(); ++r)
            if (m.GetItemText(r, COL_KEY) == "DESCRIPTION_LONG") row = r - 1;
        ASSERT_GE(row, 0);
    }
    wxGrid* Grid() { return view->GetAdapter()->GetGrid(); }
    // The grid's cursor on the value, the keys going to the grid.
    void ChooseValue() {
        Grid()->SetGridCursor(row, COL_VALUE - 1);
        Grid()->MakeCellVisible(row, COL_VALUE - 1);
        Grid()->GetGridWindow()->SetFocus();
        Settle();
        ASSERT_TRUE(Grid()->GetGridWindow()->HasFocus());
    }
    // A click on the chosen cell, the current one, opens its editor as a
    // user opens it (F2 is the table-view switch wherever the focus is).
    void OpenEditor() {
        const wxRect cell = Grid()->CellToRect(row, COL_VALUE - 1);
        sim.MouseMove(Grid()->GetGridWindow()->ClientToScreen(
            Grid()->CalcScrolledPosition(wxPoint(cell.x + 20, cell.y + cell.height / 2))));
        Settle();
        // the grid takes a click for the editor only as a slow second click
        // on its current cell; one taken otherwise is given again, as a user
        // clicks again
        for (int attempt = 0; attempt < 5 && !Grid()->IsCellEditControlShown(); ++attempt) {
            sim.MouseClick();
            Settle();
            WaitFor([this] { return Grid()->IsCellEditControlShown(); }, 2000);
        }
    }
    void Key(int key, int modifiers = wxMOD_NONE) {
        sim.Char(key, modifiers);
        Settle();
    }
    // Until the program has nothing left to do: the display has sent what
    // the input asked for, and the toolkit has laid out the whole text.
    static void Settle() {
        gdk_display_sync(gdk_display_get_default());
        ASSERT_TRUE(WaitFor([] {
            for (int i = 0; i < 1000 && g_main_context_pending(nullptr); ++i) g_main_context_iteration(nullptr, FALSE);
            return !g_main_context_pending(nullptr);
        }));
    }

    CSet* article = nullptr;
    CViewArtikel* view = nullptr;
    int row = -1;  // the wx row of the long text
    wxUIActionSimulator sim;
};

// The measure of work: the longest text laid out at once while the editor
// opened, and what a key laid out. A value of a megabyte in one line was laid
// out whole for both (and measured whole as one line to size the editor):
// minutes for 8 MB, most of a minute a key. Lines of a few thousand
// characters stay far below the bound.
constexpr size_t kBound = 64 * 1024;

TEST_F(CellEditor, AValueOfAMegabyteOpensAndTakesKeysAtTheCostOfItsLines) {
    Start(wxRect(0, 0, 1100, 800));
    std::string words;  // UTF-8, umlauts and all
    while (words.size() < (1u << 20)) words += "Mantelleitung gr\xC3\xBC" "n f\xC3\xBCr \xE2\x80\x9E" "au\xC3\x9F" "en\xE2\x80\x9C 5 \xE2\x82\xAC ";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"letters without a blank", std::string(1u << 20, 'x')},
        {"words on one line, a short line after them", words + "\nZweite Zeile"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Open(c.text);
        const CString value = article->m_product.m_details.m_strDescriptionLong;
        ASSERT_GT(value.GetLength(), 800 * 1000);

        ChooseValue();
        testenv::TextLaidOut(true);
        OpenEditor();
        ASSERT_TRUE(Grid()->IsCellEditControlShown());
        EXPECT_LT(testenv::TextLaidOut(true).longest, kBound) << "laid out at once while the editor opened";

        // the editor opens with the value selected: it copies as it is
        Key('C', wxMOD_CONTROL);
        wxTextDataObject copied;
        ASSERT_TRUE(wxTheClipboard->Open());
        EXPECT_TRUE(wxTheClipboard->GetData(copied));
        wxTheClipboard->Close();
        EXPECT_TRUE(copied.GetText() == ToWxLines(value)) << "copied " << copied.GetText().length() << " characters";

        Key(WXK_END, wxMOD_CONTROL);
        const size_t before = testenv::TextLaidOut(true).bytes;
        Key('q');
        EXPECT_LT(testenv::TextLaidOut().bytes - before, kBound) << "laid out for one key";

        Key(WXK_RETURN);
        ASSERT_TRUE(WaitFor([this] { return !Grid()->IsCellEditControlEnabled(); }));
        Settle();
        EXPECT_TRUE(article->m_product.m_details.m_strDescriptionLong == value + "q") << "the value byte for byte";
        doc->SetModifiedFlag(FALSE);
    }
}

}  // namespace
