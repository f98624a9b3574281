// The detail views in the main window: the article view with its rows, its
// picture and its edits, the reference jump, the header view and its sorting,
// the group view; the picture cell's drawing, cache and opening.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>

#include <gtk/gtk.h>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/grid.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include "app/CMainFrame.h"
#include "app/CQuirvelApp.h"
#include "base/CommandIds.h"
#include "document/CQuirvelDoc.h"
#include "platform/Ansi.h"
#include "platform/UiServices.h"
#include "platform/wx/WxText.h"
#include "support/AllocatedBytes.h"
#include "support/GuiTestSupport.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"
#include "views/CViewArtikel.h"
#include "views/CViewBaum.h"
#include "views/CViewGruppe.h"
#include "views/CViewKatalog.h"

namespace {

using Kind = ScriptedUi::Kind;

void SavePicture(const std::string& path, int w, int h, const wxColour& colour, wxBitmapType type) {
    wxImage img(w, h);
    img.SetRGB(wxRect(0, 0, w, h), colour.Red(), colour.Green(), colour.Blue());
    ASSERT_TRUE(img.SaveFile(wxString::FromUTF8(path.c_str()), type));
}

class DetailViews : public ::testing::Test {
protected:
    void SetUp() override {
        std::string user = testenv::MakeTempDir("user");
        setenv("PELMORA_USER_DIR", user.c_str(), 1);
        testenv::WriteFile(user + "/Pelmora.ini", "[einstellungen]\r\nerster_start=0\r\n");
        work = testenv::MakeTempDir("work");
        testenv::WriteFile(work + "/detail.xml", testenv::ReadFile(Fixture("detail.xml")));
        ::mkdir((work + "/bilder").c_str(), 0755);
        SavePicture(work + "/bilder/rot.jpg", 64, 48, *wxRED, wxBITMAP_TYPE_JPEG);
        parts.realTimers = false;  // the test fires the timers itself
        ASSERT_TRUE(CreateMainWindow({}, parts));
        frame = parts.frame;
        doc = parts.doc.get();
        frame->SetSize(1200, 900);
        frame->Show();
        Pump();
        ui->ChoosePath((work + "/detail.xml").c_str());
        ASSERT_TRUE(frame->ExecuteCommand(ID_LOAD_BMECAT));
        Pump();
        ui->Clear();
        article = dynamic_cast<CViewArtikel*>(frame->GetRightView(VIEW_ARTICLE));
        header = dynamic_cast<CViewKatalog*>(frame->GetRightView(VIEW_CATALOG));
        group = dynamic_cast<CViewGruppe*>(frame->GetRightView(VIEW_GROUP));
        ASSERT_TRUE(article && header && group);
    }
    void TearDown() override {
        if (frame) {
            frame->Close(true);
            Pump();
        }
        parts.docManager.reset();
        parts.doc.reset();
    }

    void Select(const char* key) {
        for (CSet* p = doc->Catalogue().Head(); p; p = p->Next()) {
            CString k =
                p->m_nType == NODE_GROUP && p->m_pGroup ? p->m_pGroup->m_strGroupId : p->m_product.m_strSupplierPid;
            if (k == key && p->m_hItem) {
                frame->GetTreeView()->GetTreeCtrl()->SelectItem(WxTreeCtrlAdapter::ToId(p->m_hItem));
                Pump();
                return;
            }
        }
        ADD_FAILURE() << "no node " << key;
    }
    CGridCtrl& Model() { return article->GetGridModel(); }
    wxGrid* Grid() { return article->GetAdapter()->GetGrid(); }
    int RowOf(CGridCtrl& m, const char* key, int from = 1) {
        for (int r = from; r < m.GetRowCount(); ++r)
            if (m.GetItemText(r, COL_KEY) == key) return r;
        return -1;
    }
    // The wx grid shows the model: same rows, same texts, hidden rows 0 high.
    void ExpectGridShowsModel(CDetailGridView* view) {
        CGridCtrl& m = view->GetGridModel();
        wxGrid* g = view->GetAdapter()->GetGrid();
        ASSERT_EQ(g->GetNumberRows(), m.GetRowCount() - 1);
        for (int r = 1; r < m.GetRowCount(); ++r) {
            EXPECT_EQ(g->GetRowLabelValue(r - 1), wxString(m.GetItemText(r, 0).c_str()));
            EXPECT_EQ(FromWx(g->GetCellValue(r - 1, 0)), m.GetItemText(r, 1));
            EXPECT_EQ(g->GetRowSize(r - 1) == 0, m.GetRow(r)->hidden) << r;
        }
    }
    // Types a text into the open editor and ends the edit as Enter would.
    void TypeAndEnd(int row, const wxString& value) {
        wxGridCellEditor* editor = Grid()->GetCellEditor(row - 1, 1);
        auto* text = dynamic_cast<wxTextCtrl*>(editor->GetControl());
        editor->DecRef();
        ASSERT_NE(text, nullptr);
        text->SetValue(value);
        Grid()->DisableCellEditControl();
        Pump();
    }
    // Starts the grid's own in-place edit in a model cell; true when an editor opened.
    bool StartEdit(int row, int col) {
        Grid()->SetGridCursor(row - 1, col - 1);
        Grid()->EnableCellEditControl();
        return Grid()->IsCellEditControlEnabled();
    }
    // A model cell drawn by the grid's own renderer for it (not read back from
    // the screen, where other test windows may lie on top).
    wxImage DrawCell(int row, int col, int width, int height) {
        auto* defaults =
            new wxGridCellAttr(*wxBLACK, *wxWHITE, Grid()->GetDefaultCellFont(), wxALIGN_LEFT, wxALIGN_TOP);
        defaults->SetKind(wxGridCellAttr::Default);
        wxGridCellAttr* attr = Grid()->GetTable()->GetAttr(row - 1, col - 1, wxGridCellAttr::Any);
        attr->SetDefAttr(defaults);
        wxGridCellRenderer* renderer = attr->GetRenderer(Grid(), row - 1, col - 1);
        wxBitmap bmp(width, height);
        {
            wxMemoryDC dc(bmp);
            renderer->Draw(*Grid(), *attr, dc, wxRect(0, 0, width, height), row - 1, col - 1, false);
        }
        renderer->DecRef();
        attr->DecRef();
        defaults->DecRef();
        return bmp.ConvertToImage();
    }

    ScopedUi<ScriptedUi> ui;
    std::string work;
    MainWindowParts parts;
    CMainFrame* frame = nullptr;
    CQuirvelDoc* doc = nullptr;
    CViewArtikel* article = nullptr;
    CViewKatalog* header = nullptr;
    CViewGruppe* group = nullptr;
};

TEST_F(DetailViews, ArticleViewShowsRowsAndTheJpegThumbnail) {
    Select("K-1");
    ASSERT_EQ(frame->GetCurrentViewId(), VIEW_ARTICLE);
    CGridCtrl& m = Model();
    // one feature block with one feature, one price block with one price, one
    // MIME entry, one reference
    EXPECT_EQ(m.GetRowCount(), 56 + 4 + 5 + 4 + 9 + 7 + 5);
    EXPECT_EQ(m.GetItemText(1, COL_VALUE), "K-1");
    EXPECT_EQ(m.GetItemText(RowOf(m, "PRODUCT_PRICE"), COL_VALUE).Left(11), "12,50 EUR (");
    EXPECT_EQ(m.GetItemText(RowOf(m, "REFERENCE"), COL_VALUE), "K-2 <<<Kabel schwarz>>>");
    ExpectGridShowsModel(article);
    EXPECT_EQ(Grid()->GetColLabelValue(0), "Feldname");
    EXPECT_EQ(Grid()->GetColLabelValue(1), "Wert");

    // the picture: found below the catalogue folder and MIME_ROOT in another letter case
    ASSERT_EQ(article->GetLogic().m_pictureRows.size(), 1u);
    int pic = article->GetLogic().m_pictureRows[0];
    EXPECT_EQ(Grid()->GetRowSize(pic - 1), kPictureRowHeight);
    int placeholder = -1;
    wxBitmap thumb =
        article->GetPictureCells().RenderThumbnail(*m.GetCell(pic, COL_VALUE), wxSize(300, 200), &placeholder);
    EXPECT_EQ(placeholder, 0);
    EXPECT_EQ(thumb.GetWidth(), 266);  // 64 x 48 in a 200 high cell: a 266 x 200 box
    EXPECT_EQ(thumb.GetHeight(), 200);
    // drawn: red in the middle of the picture (centred, never enlarged), white beside it
    wxImage drawn = DrawCell(pic, COL_VALUE, Grid()->GetColSize(1), Grid()->GetRowSize(pic - 1));
    EXPECT_GT(drawn.GetRed(101 + 32, 76 + 24), 200);
    EXPECT_LT(drawn.GetGreen(101 + 32, 76 + 24), 60);
    EXPECT_GT(drawn.GetGreen(20, 100), 200);
    EXPECT_GT(drawn.GetRed(101 + 70, 76 + 24), 200);
    EXPECT_GT(drawn.GetGreen(101 + 70, 76 + 24), 200);
    // the caption cell draws the tree: a box for the branch, then the caption
    wxImage caption = DrawCell(pic, COL_CAPTION, 300, kPictureRowHeight);
    int box = article->GetAdapter()->LevelCentre(m.GetRow(pic)->level);
    EXPECT_LT(caption.GetRed(box - 4, 100), 200);  // the box's grey edge
    if (const char* keep = std::getenv("PELMORA_SCREENSHOT")) {
        WindowPixels(frame, wxRect(frame->GetClientSize())).SaveFile(wxString::FromUTF8(keep), wxBITMAP_TYPE_PNG);
    }
}

TEST_F(DetailViews, EditsStoreKeptFieldsAndRefuseTheOthers) {
    Select("K-1");
    CGridCtrl& m = Model();
    CSet* k1 = doc->Catalogue().Current();
    doc->SetModifiedFlag(FALSE);
    article->GetTreeColumn().TreeDisplayOutline(255);  // the price rows in sight
    m.Refresh();

    // a field that is not kept opens no editor
    EXPECT_FALSE(StartEdit(RowOf(m, "FNAME"), COL_VALUE));
    EXPECT_FALSE(StartEdit(RowOf(m, "KEYWORD"), COL_CAPTION));
    EXPECT_FALSE(doc->IsModified());

    int row = RowOf(m, "PRICE_AMOUNT");
    ASSERT_TRUE(StartEdit(row, COL_VALUE));
    TypeAndEnd(row, "5.678,56");
    EXPECT_DOUBLE_EQ(k1->m_product.m_priceDetails.m_priceList.m_dPriceAmount, 5678.56);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(m.GetItemText(RowOf(m, "PRODUCT_PRICE"), COL_VALUE).Left(13), "5678,56 EUR (");

    row = RowOf(m, "DESCRIPTION_SHORT");
    ASSERT_TRUE(StartEdit(row, COL_VALUE));
    TypeAndEnd(row, wxString::FromUTF8("Kabel weiß"));
    EXPECT_EQ(k1->m_product.m_details.m_strDescriptionShort, "Kabel weiß"_ansi);
    EXPECT_EQ(m.GetItemText(RowOf(m, "PRODUCT_DETAILS"), COL_VALUE), "Kabel weiß"_ansi);

    // a text of several lines keeps them
    row = RowOf(m, "DESCRIPTION_LONG");
    EXPECT_EQ(Grid()->GetCellValue(row - 1, 1), "Zeile eins\nZeile zwei");
    ASSERT_TRUE(StartEdit(row, COL_VALUE));
    TypeAndEnd(row, "Zeile eins\nZeile drei");
    EXPECT_EQ(k1->m_product.m_details.m_strDescriptionLong, "Zeile eins\r\nZeile drei");
    ExpectGridShowsModel(article);
}

// A text of megabytes in a value cell: the cell draws its beginning at once
// (laying out the whole text took seconds on every repaint); what the editor
// takes from the grid is the whole text.
TEST_F(DetailViews, HugeTextsAreDrawnCutAndKeptWhole) {
    Select("K-1");
    CGridCtrl& m = Model();
    int row = RowOf(m, "DESCRIPTION_SHORT");
    ASSERT_GT(row, 0);
    std::string huge;
    while (huge.size() < 5 * 1024 * 1024) huge += "Beschreibung ";
    m.SetItemText(row, COL_VALUE, CString(huge));
    // the work of the drawing, counted in memory asked for: some 100 KB for
    // the beginning, while a layout of the whole text takes a wide copy of
    // it alone (20 MB)
    const size_t before = testenv::AllocatedBytes();
    wxImage drawn = DrawCell(row, COL_VALUE, 400, Grid()->GetRowSize(row - 1));
    EXPECT_LT(testenv::AllocatedBytes() - before, huge.size());
    int dark = 0;
    for (int x = 0; x < drawn.GetWidth(); ++x)
        for (int y = 0; y < drawn.GetHeight(); ++y) dark += drawn.GetRed(x, y) < 128;
    EXPECT_GT(dark, 50) << "the beginning of the text is drawn";
    EXPECT_EQ(Grid()->GetCellValue(row - 1, COL_VALUE - 1).length(), huge.size());
}

TEST_F(DetailViews, StartingAnEditOnAReferenceJumpsToItsArticle) {
    Select("K-1");
    CGridCtrl& m = Model();
    EXPECT_FALSE(StartEdit(RowOf(m, "REFERENCE"), COL_VALUE));
    Pump();
    ASSERT_NE(doc->Catalogue().Current(), nullptr);
    EXPECT_EQ(doc->Catalogue().Current()->m_product.m_strSupplierPid, "K-2");
    EXPECT_EQ(m.GetItemText(1, COL_VALUE), "K-2");
    EXPECT_FALSE(Grid()->IsCellEditControlEnabled());
    ExpectGridShowsModel(article);
}

TEST_F(DetailViews, TreeBoxesOpenAndCloseBranches) {
    Select("K-1");
    CGridCtrl& m = Model();
    WxGridAdapter* a = article->GetAdapter();
    int block = RowOf(m, "PRODUCT_FEATURES");
    int fname = RowOf(m, "REFERENCE_FEATURE_SYSTEM_NAME");
    bool open = !m.GetRow(fname)->hidden;
    int box = a->LevelCentre(m.GetRow(block)->level);
    EXPECT_FALSE(a->ClickTreeCell(block, COL_CAPTION, box + 3 * a->TreeIndent()));  // on the text: nothing
    ASSERT_TRUE(a->ClickTreeCell(block, COL_CAPTION, box));
    Pump();
    EXPECT_EQ(m.GetRow(fname)->hidden, open);
    EXPECT_EQ(Grid()->GetRowSize(fname - 1) == 0, open);
    ExpectGridShowsModel(article);

    // a cell the program selects becomes the grid's cursor, and follows its
    // field when a refill moves it
    int keyword = RowOf(m, "KEYWORD");
    m.SetSelectedCell(keyword, COL_VALUE);
    m.Refresh();
    EXPECT_EQ(Grid()->GetGridCursorRow(), keyword - 1);
    EXPECT_EQ(Grid()->GetGridCursorCol(), COL_VALUE - 1);
    int order = RowOf(m, "ORDER_UNIT");
    Grid()->SetGridCursor(order - 1, 1);
    EXPECT_EQ(m.GetFocusRow(), order);
    Select("K-2");  // no branches above ORDER_UNIT
    EXPECT_EQ(Grid()->GetGridCursorRow(), RowOf(m, "ORDER_UNIT") - 1);
}

TEST_F(DetailViews, PictureCellOpensFoundFilesAndAsksForMissingOnes) {
    std::vector<CString> opened;
    article->GetPictureCells().SetLauncher([&](const CString& target, bool) {
        opened.push_back(target);
        return true;
    });
    Select("K-1");
    int pic = article->GetLogic().m_pictureRows.at(0);
    EXPECT_FALSE(StartEdit(pic, COL_VALUE));  // no text editor: the picture opens
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], (work + "/bilder/rot.jpg").c_str());

    // the next article's picture is missing; the user shows it in another folder
    std::string other = testenv::MakeTempDir("elsewhere");
    ::mkdir((other + "/bilder").c_str(), 0755);
    SavePicture(other + "/bilder/fehlt.jpg", 10, 10, *wxBLUE, wxBITMAP_TYPE_JPEG);
    Select("K-2");
    pic = article->GetLogic().m_pictureRows.at(0);
    int placeholder = 0;
    article->GetPictureCells().RenderThumbnail(*Model().GetCell(pic, COL_VALUE), wxSize(300, 200), &placeholder);
    EXPECT_EQ(placeholder, CGridCellPicture::BITMAP_NOT_FOUND);
    doc->SetModifiedFlag(FALSE);
    ui->ChoosePath((other + "/bilder/fehlt.jpg").c_str());
    EXPECT_FALSE(StartEdit(pic, COL_VALUE));
    Pump();
    auto dialogs = ui->CallsOf(Kind::OpenFile);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].request.fileName, "fehlt.jpg");
    // the folder shown is looked in after the catalogue's own
    EXPECT_EQ(doc->Catalogue().m_strPictureFolder, (work + "/\n" + other + "/bilder/").c_str());
    EXPECT_TRUE(doc->IsModified());
    pic = article->GetLogic().m_pictureRows.at(0);
    article->GetPictureCells().RenderThumbnail(*Model().GetCell(pic, COL_VALUE), wxSize(300, 200), &placeholder);
    EXPECT_EQ(placeholder, 0);

    // a launcher that fails: the message names the code and the file
    article->GetPictureCells().SetLauncher([](const CString&, bool) { return false; });
    EXPECT_FALSE(StartEdit(pic, COL_VALUE));
    auto boxes = ui->CallsOf(Kind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "FEHLER (31): Datei 'fehlt.jpg' konnte nicht im Datenverzeichnis gefunden werden\noder es gibt keine "
              "gültige Verknüpfung zu dieser Dateiendung."_ansi);
}

TEST_F(DetailViews, HeaderViewShowsTheHeaderAndSortsOnTitleClicks) {
    Select("K-1");
    frame->GetTreeView()->GetTreeCtrl()->SelectItem(WxTreeCtrlAdapter::ToId(doc->Catalogue().Head()->m_hItem));
    Pump();
    ASSERT_EQ(frame->GetCurrentViewId(), VIEW_CATALOG);
    CGridCtrl& m = header->GetGridModel();
    ASSERT_EQ(m.GetRowCount(), 70);
    EXPECT_EQ(m.GetItemText(1, COL_VALUE), "2005");
    EXPECT_EQ(m.GetItemText(CBMECatHeader().FindFieldId("CATALOG"), COL_VALUE), "Detailkatalog");
    EXPECT_EQ(m.GetItemText(CBMECatHeader().FindFieldId("_ADDRESS"), COL_VALUE), "");
    EXPECT_EQ(m.GetItemText(CBMECatHeader().FindFieldId("SUPPLIER"), COL_VALUE), "Lieferant Süd"_ansi);
    ExpectGridShowsModel(header);
    wxGrid* g = header->GetAdapter()->GetGrid();
    g->SetGridCursor(3, 1);
    g->EnableCellEditControl();
    EXPECT_FALSE(g->IsCellEditControlEnabled());  // nothing in the header is edited

    WxGridAdapter* a = header->GetAdapter();
    ASSERT_TRUE(a->ClickTitle(COL_VALUE));  // by the values' bytes: "deu" last
    EXPECT_EQ(g->GetCellValue(68, 1), "deu");
    EXPECT_EQ(g->GetCellValue(0, 1), "");
    ASSERT_TRUE(a->ClickTitle(COL_VALUE));
    EXPECT_EQ(g->GetCellValue(0, 1), "deu");
    ASSERT_TRUE(a->ClickTitle(0));  // the corner: by number
    EXPECT_EQ(g->GetRowLabelValue(9), "10");
    EXPECT_FALSE(article->GetAdapter()->ClickTitle(COL_VALUE));  // the article grid does not sort
}

TEST_F(DetailViews, GroupViewEditsTheGroup) {
    Select("10");
    ASSERT_EQ(frame->GetCurrentViewId(), VIEW_GROUP);
    EXPECT_EQ(group->GetIdEdit()->GetValue(), "10");
    EXPECT_EQ(group->GetNameEdit()->GetValue(), "Kabel");
    EXPECT_EQ(group->GetDescriptionEdit()->GetValue(), "Leitungen");
    doc->SetModifiedFlag(FALSE);
    CSet* node = doc->Catalogue().Current();

    group->GetNameEdit()->SetValue("Leitungen");  // typing sends the change
    EXPECT_EQ(node->m_pGroup->m_strGroupName, "Leitungen");
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(frame->GetTreeView()->GetTreeCtrl()->GetItemText(WxTreeCtrlAdapter::ToId(node->m_hItem)), "10 Leitungen");
    group->GetDescriptionEdit()->SetValue("Zeile 1\nZeile 2");
    EXPECT_EQ(node->m_pGroup->m_strGroupDescription, "Zeile 1\r\nZeile 2");

    // an article leaves the fields as they were
    Select("K-1");
    EXPECT_EQ(group->GetNameEdit()->GetValue(), "Leitungen");
}

// A text of 240,000 letters without a blank, where the user edits it, is laid
// out in a way the toolkit does quickly: the group's description breaks it
// between letters, the editor of an article's cell keeps it on one line
// (wrapping at words, with letters only where a word does not fit, took half
// a minute and more). Ordinary text wraps at words in both.
TEST_F(DetailViews, TextsWithoutBlanksAreLaidOutQuicklyWhereTheyAreEdited) {
    auto wrapOf = [](wxWindow* edit) {
        GtkWidget* view = gtk_bin_get_child(GTK_BIN(edit->m_widget));
        return gtk_text_view_get_wrap_mode(GTK_TEXT_VIEW(view));
    };
    const std::string letters(240000, 'x');
    Select("10");
    CSet* node = doc->Catalogue().Current();
    EXPECT_EQ(wrapOf(group->GetDescriptionEdit()), GTK_WRAP_WORD_CHAR);
    node->m_pGroup->m_strGroupDescription = CString(letters);
    Select("K-1");
    Select("10");
    EXPECT_EQ(wrapOf(group->GetDescriptionEdit()), GTK_WRAP_CHAR);
    EXPECT_EQ(group->GetDescriptionEdit()->GetValue().length(), letters.size()) << "the whole text";
    group->GetDescriptionEdit()->SetValue("Zeile 1 und Zeile 2");  // typed over
    EXPECT_EQ(wrapOf(group->GetDescriptionEdit()), GTK_WRAP_WORD_CHAR);

    Select("K-1");
    const int row = RowOf(Model(), "DESCRIPTION_LONG");
    auto editorWrap = [&] {
        wxGridCellEditor* editor = Grid()->GetCellEditor(row - 1, COL_VALUE - 1);
        GtkWrapMode mode = wrapOf(editor->GetControl());
        editor->DecRef();
        Grid()->DisableCellEditControl();
        Pump();
        return mode;
    };
    ASSERT_TRUE(StartEdit(row, COL_VALUE));
    EXPECT_EQ(editorWrap(), GTK_WRAP_WORD_CHAR);
    doc->Catalogue().Current()->m_product.m_details.m_strDescriptionLong = CString(letters);
    article->OnUpdate(nullptr, 0, nullptr);
    ASSERT_TRUE(StartEdit(row, COL_VALUE));
    EXPECT_EQ(editorWrap(), GTK_WRAP_NONE);
}

// ---- the picture cell alone ---------------------------------------------------------------------

TEST(PictureCell, DecodesOnceAndAgainWhenTheFileChanges) {
    std::string dir = testenv::MakeTempDir("pics");
    SavePicture(dir + "/a.jpg", 400, 100, *wxGREEN, wxBITMAP_TYPE_JPEG);
    SavePicture(dir + "/b.png", 10, 10, *wxGREEN, wxBITMAP_TYPE_PNG);
    SavePicture(dir + "/c.bmp", 50, 50, *wxBLUE, wxBITMAP_TYPE_BMP);
    // a JPEG header that declares 60000 x 60000 pixels
    testenv::WriteFile(dir + "/huge.jpg",
                       std::string("\xFF\xD8\xFF\xC0\x00\x0B\x08\xEA\x60\xEA\x60\x01\x01\x11\x00", 15));
    testenv::WriteFile(dir + "/w.wbmp", std::string("\x00\x00\x08\x02\xF0\x0F", 6));
    testenv::WriteFile(dir + "/m.wmf", std::string("\xD7\xCD\xC6\x9A", 4) + std::string(40, '\0'));

    CGridCellPicture cells;
    CGridCell cell;
    cell.m_nType = GVCELL_PICTURE;
    cell.SetDataFolder((dir + "/").c_str());
    struct Case {
        const char* name;
        int placeholder;
        int w, h;
    } cases[] = {
        {"a.jpg", 0, 300, 75},  // wider than the cell: scaled into a 300 x 75 box
        {"c.bmp", 0, 200, 200},
        {"w.wbmp", 0, 300, 75},
        {"b.png", CGridCellPicture::BITMAP_CANNOT_SHOW, 200, 200},
        {"m.wmf", CGridCellPicture::BITMAP_CANNOT_SHOW, 200, 200},  // no metafile renderer
        {"huge.jpg", CGridCellPicture::BITMAP_CANNOT_SHOW, 200, 200},
        {"missing.jpg", CGridCellPicture::BITMAP_NOT_FOUND, 200, 200},
        {"http://example.com/a.jpg", CGridCellPicture::BITMAP_CANNOT_SHOW, 200, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cell.m_strFileName = c.name;
        int placeholder = -1;
        wxBitmap bmp = cells.RenderThumbnail(cell, wxSize(300, 200), &placeholder);
        EXPECT_EQ(placeholder, c.placeholder);
        EXPECT_EQ(bmp.GetWidth(), c.w);
        EXPECT_EQ(bmp.GetHeight(), c.h);
    }
    imagedecode::Status st;
    EXPECT_FALSE(CGridCellPicture::LoadPicture((dir + "/huge.jpg").c_str(), &st).IsOk());
    EXPECT_EQ(st, imagedecode::Status::TooLarge);

    cell.m_strFileName = "a.jpg";
    int decodes = cells.DecodeCount();
    cells.RenderThumbnail(cell, wxSize(300, 200));
    cells.RenderThumbnail(cell, wxSize(500, 200));
    EXPECT_EQ(cells.DecodeCount(), decodes);
    // the file is replaced: decoded again
    SavePicture(dir + "/a.jpg", 100, 100, *wxRED, wxBITMAP_TYPE_JPEG);
    struct utimbuf later {
        1000000000, 1000000000
    };
    ::utime((dir + "/a.jpg").c_str(), &later);
    wxBitmap bmp = cells.RenderThumbnail(cell, wxSize(300, 200));
    EXPECT_EQ(cells.DecodeCount(), decodes + 1);
    EXPECT_EQ(bmp.GetWidth(), 200);
    // a small picture sits in the middle of its white box, not enlarged
    wxImage img = bmp.ConvertToImage();
    EXPECT_GT(img.GetRed(100, 100), 240);
    EXPECT_LT(img.GetGreen(100, 100), 40);
    EXPECT_EQ(img.GetGreen(10, 10), 255);
}

}  // namespace
