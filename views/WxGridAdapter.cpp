#include "views/WxGridAdapter.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/generic/gridctrl.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include "base/CTool.h"
#include "model/TextWrap.h"
#include "platform/wx/WxText.h"

namespace {

wxColour ToColour(COLORREF cr) { return wxColour(cr & 0xFF, (cr >> 8) & 0xFF, (cr >> 16) & 0xFF); }

// A node icon (rows with children) and a field icon (rows without), drawn
// here so that they scale with the screen.
wxBitmap MakeIcon(int size, bool node) {
    const wxColour key(255, 0, 255);
    wxBitmap bmp(size, size, 24);
    {
        wxMemoryDC dc(bmp);
        dc.SetBackground(wxBrush(key));
        dc.Clear();
        const int m = size / 8;
        if (node) {
            dc.SetPen(wxPen(wxColour(150, 110, 20)));
            dc.SetBrush(wxBrush(wxColour(240, 200, 90)));
            dc.DrawRectangle(m, m + size / 8, size / 2 - m, size / 6);  // the tab
            dc.DrawRectangle(m, m + size / 4, size - 2 * m, size - 2 * m - size / 4);
        } else {
            dc.SetPen(wxPen(wxColour(90, 90, 90)));
            dc.SetBrush(*wxWHITE_BRUSH);
            dc.DrawRectangle(m + size / 8, m, size - 2 * m - size / 4, size - 2 * m);
            dc.SetPen(wxPen(wxColour(120, 140, 200)));
            for (int y = m + size / 4; y < size - 2 * m; y += std::max(2, size / 6))
                dc.DrawLine(m + size / 4, y, size - m - size / 4, y);
        }
    }
    bmp.SetMask(new wxMask(bmp, key));
    return bmp;
}

}  // namespace

// ---- the table ---------------------------------------------------------------------------------

class WxGridTable : public wxGridTableBase {
public:
    explicit WxGridTable(WxGridAdapter* adapter) : m_pAdapter(adapter) {}
    void Detach() { m_pAdapter = nullptr; }

    int GetNumberRows() override {
        if (!m_pAdapter) return 0;
        const CGridCtrl& m = m_pAdapter->GetModel();
        return std::max(0, m.GetRowCount() - m.GetFixedRowCount());
    }
    int GetNumberCols() override {
        if (!m_pAdapter) return 0;
        const CGridCtrl& m = m_pAdapter->GetModel();
        return std::max(0, m.GetColumnCount() - m.GetFixedColumnCount());
    }
    wxString GetValue(int row, int col) override {
        const CGridCell* cell = Cell(row, col);
        return cell ? ToWxLines(cell->m_strText) : wxString();
    }
    void SetValue(int row, int col, const wxString& value) override { SetText(row, col, FromWxLines(value)); }
    void SetText(int row, int col, const CString& text) {
        if (m_pAdapter) m_pAdapter->GetModel().SetItemText(ModelRow(row), ModelCol(col), text);
    }
    bool IsEmptyCell(int row, int col) override {
        const CGridCell* cell = Cell(row, col);
        return !cell || (cell->m_strText.IsEmpty() && !cell->IsPicture());
    }
    wxString GetRowLabelValue(int row) override {
        return m_pAdapter ? ToWx(m_pAdapter->GetModel().GetItemText(ModelRow(row), 0)) : wxString();
    }
    wxString GetColLabelValue(int col) override {
        return m_pAdapter ? ToWx(m_pAdapter->GetModel().GetItemText(0, ModelCol(col))) : wxString();
    }
    bool CanHaveAttributes() override { return true; }
    wxGridCellAttr* GetAttr(int row, int col, wxGridCellAttr::wxAttrKind kind) override;

    // The cell editor's text control, once an edit has ended: GTK moves every
    // child of the cells' window along when the grid scrolls, a hidden one as
    // well (a critical warning each time); the next edit makes a new one.
    void DropHiddenEditorControl() {
        if (m_pMultiLineEditor && m_pMultiLineEditor->IsCreated() && !m_pMultiLineEditor->GetControl()->IsShown())
            m_pMultiLineEditor->Destroy();
    }

    int ModelRow(int row) const { return row + (m_pAdapter ? m_pAdapter->GetModel().GetFixedRowCount() : 0); }
    int ModelCol(int col) const { return col + (m_pAdapter ? m_pAdapter->GetModel().GetFixedColumnCount() : 0); }
    const CGridCell* Cell(int row, int col) const {
        return m_pAdapter ? m_pAdapter->GetModel().GetCell(ModelRow(row), ModelCol(col)) : nullptr;
    }
    WxGridAdapter* Adapter() const { return m_pAdapter; }

private:
    WxGridAdapter* m_pAdapter;
    wxGridCellRenderer* Renderer(int which);
    wxGridCellRenderer* m_renderers[4] = {};
    wxGridCellEditor* m_pMultiLineEditor = nullptr;

public:
    ~WxGridTable() override {
        for (wxGridCellRenderer* r : m_renderers)
            if (r) r->DecRef();
        if (m_pMultiLineEditor) m_pMultiLineEditor->DecRef();
    }
};

// ---- renderers -----------------------------------------------------------------------------------

namespace {

// The display's font as WrapText measures with it.
class DcTextMeasure : public ITextMeasure {
public:
    explicit DcTextMeasure(wxDC& dc) : m_dc(dc) {}
    void PartialWidths(std::string_view text, std::vector<int>& widths) override {
        wxArrayInt w;
        m_dc.GetPartialTextExtents(ToWx(CString(text)), w);
        widths.assign(w.begin(), w.end());
    }

private:
    wxDC& m_dc;
};

// The lines of a cell's text at a width in the dc's font, at most maxLines.
WrappedText CellLines(wxDC& dc, const CGridCell& cell, int width, size_t maxLines) {
    DcTextMeasure measure(dc);
    return WrapText(cell.m_strText.view(), width, maxLines, measure);
}

// The width a value's lines are wrapped to in a column: the grid paints a cell
// its column less the pixel of its grid line, and the text keeps two pixels
// off either side. Drawing and fitting the row both wrap at this width, so a
// row is as high as the lines it is drawn with (at a width one pixel apart a
// text that just fits was fitted as one line and drawn as two, cut in half).
int WrapWidth(const wxGrid& grid, int col) { return grid.GetColSize(col) - 1 - 4; }

// Values: one line centred vertically; longer texts wrapped from the top.
// Only the lines the cell has room for are laid out: a text of megabytes
// costs a repaint what a few lines cost. The editor still gets the whole text.
class ValueRenderer : public wxGridCellRenderer {
public:
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override {
        wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
        auto* table = static_cast<WxGridTable*>(grid.GetTable());
        const CGridCell* cell = table ? table->Cell(row, col) : nullptr;
        if (!cell || rect.width <= 0 || rect.height <= 0) return;
        SetTextColoursAndFont(grid, attr, dc, isSelected);
        int hAlign, vAlign;
        attr.GetAlignment(&hAlign, &vAlign);
        const int lineHeight = std::max(1, dc.GetCharHeight());
        // only lines that the cell shows whole (inside the pixel kept above
        // and below): a row capped at its line limit has room for a part of
        // the next line, which stood cut in half at its bottom edge
        const int whole = std::max(1, (rect.height - 2) / lineHeight);
        const WrappedText text = CellLines(dc, *cell, WrapWidth(grid, col), size_t(whole));
        wxArrayString lines;
        for (std::string_view line : text.lines) lines.Add(ToWx(CString(line)));
        wxDCClipper clip(dc, rect);
        if (lines.size() == 1 && !text.more)
            grid.DrawTextRectangle(dc, lines, rect.Deflate(2, 0), hAlign, wxALIGN_CENTRE);
        else
            grid.DrawTextRectangle(dc, lines, rect.Deflate(2, 1), hAlign, wxALIGN_TOP);
    }
    wxSize GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col) override {
        auto* table = static_cast<WxGridTable*>(grid.GetTable());
        const CGridCell* cell = table ? table->Cell(row, col) : nullptr;
        dc.SetFont(attr.GetFont());
        const int width = grid.GetColSize(col);
        const size_t lines =
            cell ? CellLines(dc, *cell, WrapWidth(grid, col), WxGridAdapter::kMaxFittedLines).lines.size() : size_t(1);
        return wxSize(width, int(lines) * dc.GetCharHeight() + 4);
    }
    wxGridCellRenderer* Clone() const override { return new ValueRenderer; }
};

// Texts that keep to one line (the element names beside the values): what
// the column's width does not take is cut, and the row is never made higher
// for them.
class LineRenderer : public wxGridCellStringRenderer {
public:
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override {
        wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
        SetTextColoursAndFont(grid, attr, dc, isSelected);
        int hAlign, vAlign;
        attr.GetAlignment(&hAlign, &vAlign);
        wxDCClipper clip(dc, rect);
        grid.DrawTextRectangle(dc, grid.GetCellValue(row, col).BeforeFirst('\n'), rect.Deflate(2, 0), hAlign,
                               wxALIGN_CENTRE);
    }
    wxSize GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col) override {
        dc.SetFont(attr.GetFont());
        return dc.GetTextExtent(grid.GetCellValue(row, col).BeforeFirst('\n')) + wxSize(4, 0);
    }
    wxGridCellRenderer* Clone() const override { return new LineRenderer; }
};

class TreeRenderer : public wxGridCellStringRenderer {
public:
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override {
        wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
        auto* table = static_cast<WxGridTable*>(grid.GetTable());
        WxGridAdapter* a = table ? table->Adapter() : nullptr;
        const CGridCtrl::Row* mr = a ? a->GetModel().GetRow(table->ModelRow(row)) : nullptr;
        if (!mr) return;
        wxDCClipper clip(dc, rect);
        CTreeColumn* tree = a->GetTree();
        const int level = std::max<int>(1, mr->level);
        const int indent = a->TreeIndent();
        const int mid = rect.y + rect.height / 2;
        const int x = rect.x + a->LevelCentre(level);
        if (!tree || tree->GetShowLines()) {
            dc.SetPen(wxPen(ToColour(CTreeColumn::kLineColour)));
            for (int k = 1; k < level && k < 32; ++k)
                if (mr->lineMask & (1u << k))
                    dc.DrawLine(rect.x + a->LevelCentre(k), rect.y, rect.x + a->LevelCentre(k), rect.GetBottom() + 1);
            if (row > 0) dc.DrawLine(x, rect.y, x, mid);
            if (!mr->lastSibling) dc.DrawLine(x, mid, x, rect.GetBottom() + 1);
            dc.DrawLine(x, mid, x + indent / 2 + 1, mid);
        }
        if (mr->hasChildren) {
            const int h = 4;  // half the box
            dc.SetPen(wxPen(wxColour(128, 128, 128)));
            dc.SetBrush(*wxWHITE_BRUSH);
            dc.DrawRectangle(x - h, mid - h, 2 * h + 1, 2 * h + 1);
            dc.SetPen(*wxBLACK_PEN);
            dc.DrawLine(x - h + 2, mid, x + h - 1, mid);
            if (!mr->expanded) dc.DrawLine(x, mid - h + 2, x, mid + h - 1);
        }
        int tx = rect.x + level * indent + 2;
        if (!tree || tree->GetUseImages()) {
            const wxBitmap& icon = mr->hasChildren ? a->NodeIcon() : a->FieldIcon();
            dc.DrawBitmap(icon, tx, mid - icon.GetHeight() / 2, true);
            tx += icon.GetWidth() + 3;
        }
        SetTextColoursAndFont(grid, attr, dc, isSelected);
        grid.DrawTextRectangle(dc, grid.GetCellValue(row, col),
                               wxRect(tx, rect.y, std::max(0, rect.GetRight() - tx), rect.height), wxALIGN_LEFT,
                               wxALIGN_CENTRE);
    }
    wxSize GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col) override {
        wxSize s = wxGridCellStringRenderer::GetBestSize(grid, attr, dc, row, col);
        return wxSize(s.x + 5 * 16 + 20, s.y);
    }
    wxGridCellRenderer* Clone() const override { return new TreeRenderer; }
};

class PictureRenderer : public wxGridCellRenderer {
public:
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override {
        wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
        auto* table = static_cast<WxGridTable*>(grid.GetTable());
        WxGridAdapter* a = table ? table->Adapter() : nullptr;
        const CGridCell* cell = table ? table->Cell(row, col) : nullptr;
        if (!a || !cell || !a->GetPictureHandler() || rect.width <= 0 || rect.height <= 0) return;
        wxDCClipper clip(dc, rect);
        a->GetPictureHandler()->Draw(dc, rect, *cell);
    }
    wxSize GetBestSize(wxGrid&, wxGridCellAttr&, wxDC&, int, int) override { return wxSize(200, 200); }
    wxGridCellRenderer* Clone() const override { return new PictureRenderer; }
};

}  // namespace

// ---- the cell editor ------------------------------------------------------------------------------

namespace {

#ifdef __WXGTK__
GtkTextView* TextView(wxTextCtrl* text) {
    GtkWidget* scrolled = text ? text->m_widget : nullptr;
    GtkWidget* view = scrolled && GTK_IS_BIN(scrolled) ? gtk_bin_get_child(GTK_BIN(scrolled)) : nullptr;
    return view && GTK_IS_TEXT_VIEW(view) ? GTK_TEXT_VIEW(view) : nullptr;
}
#endif

// The editor of every text cell: a multi-line text control that takes the
// value from the model and gives it back there as the model holds it
// (Windows-1252, line breaks CR LF). A long paragraph stands in it in lines of
// its own (EditorTextFromValue): a value of megabytes opens in about the time
// it takes to copy it, and a key costs what the line it changes costs.
class CellTextEditor : public wxGridCellAutoWrapStringEditor {
public:
    void BeginEdit(int row, int col, wxGrid* grid) override {
        const CGridCell* cell = static_cast<WxGridTable*>(grid->GetTable())->Cell(row, col);
        m_start = cell ? cell->m_strText : CString();
        Hold(m_start, true);
        Text()->SetFocus();
    }
    bool EndEdit(int, int, const wxGrid*, const wxString&, wxString* newval) override {
        m_new = Held();
        if (m_new == m_start) return false;
        if (newval) *newval = ToWxLines(m_new);
        return true;
    }
    void ApplyEdit(int row, int col, wxGrid* grid) override {
        static_cast<WxGridTable*>(grid->GetTable())->SetText(row, col, m_new);
        m_new.Empty();
    }
    void Reset() override { Hold(m_start, false); }
    wxString GetValue() const override { return ToWxLines(Held()); }
    wxGridCellEditor* Clone() const override { return new CellTextEditor; }

private:
    // The value into the control, the caret at its end, all of it selected
    // or not. The control shows the beginning of the text, as the cell does:
    // sent to the end of a long text before the toolkit had laid out the lines
    // between, it laid them all out at every repaint on the way.
    void Hold(const CString& value, bool select) {
#ifdef __WXGTK__
        if (GtkTextView* view = TextView(Text())) {
            const EditorText text = EditorTextFromValue(value.view());
            // a value without blanks stays unwrapped: broken at a pixel's width,
            // between letters or at words, it took the toolkit minutes
            gtk_text_view_set_wrap_mode(view, text.wrap ? GTK_WRAP_WORD_CHAR : GTK_WRAP_NONE);
            GtkTextBuffer* buffer = gtk_text_view_get_buffer(view);
            gtk_text_buffer_set_text(buffer, text.utf8.data(), int(text.utf8.size()));
            if (!text.breaks.empty()) {
                // the display breaks out of sight and out of what is copied
                GtkTextTag* hidden = gtk_text_tag_table_lookup(gtk_text_buffer_get_tag_table(buffer), kHiddenTag);
                if (!hidden) hidden = gtk_text_buffer_create_tag(buffer, kHiddenTag, "invisible", TRUE, nullptr);
                for (size_t at : text.breaks) {
                    GtkTextIter from, to;
                    gtk_text_buffer_get_iter_at_offset(buffer, &from, int(at));
                    to = from;
                    gtk_text_iter_forward_char(&to);
                    gtk_text_buffer_apply_tag(buffer, hidden, &from, &to);
                }
            }
            GtkTextIter start, end;
            gtk_text_buffer_get_bounds(buffer, &start, &end);
            gtk_text_buffer_select_range(buffer, &end, select ? &start : &end);
            return;
        }
#endif
        Text()->SetValue(ToWxLines(value));
        Text()->SetInsertionPointEnd();
        if (select) Text()->SelectAll();
    }
    // The value the control holds now.
    CString Held() const {
#ifdef __WXGTK__
        if (GtkTextView* view = TextView(Text())) {
            GtkTextBuffer* buffer = gtk_text_view_get_buffer(view);
            GtkTextIter from, to;
            gtk_text_buffer_get_bounds(buffer, &from, &to);
            gchar* utf8 = gtk_text_buffer_get_text(buffer, &from, &to, FALSE);  // without the display breaks
            CString value = ValueFromEditorText(utf8 ? utf8 : "");
            g_free(utf8);
            return value;
        }
#endif
        return FromWxLines(Text()->GetValue());
    }

    static constexpr const char* kHiddenTag = "display-break";
    CString m_start, m_new;
};

}  // namespace

wxGridCellRenderer* WxGridTable::Renderer(int which) {
    if (!m_renderers[which]) {
        if (which == 0) m_renderers[0] = new TreeRenderer;
        else if (which == 1) m_renderers[1] = new PictureRenderer;
        else if (which == 2) m_renderers[2] = new ValueRenderer;
        else m_renderers[3] = new LineRenderer;
    }
    m_renderers[which]->IncRef();
    return m_renderers[which];
}

wxGridCellAttr* WxGridTable::GetAttr(int row, int col, wxGridCellAttr::wxAttrKind) {
    const CGridCell* cell = Cell(row, col);
    if (!cell) return nullptr;
    auto* attr = new wxGridCellAttr;
    CTreeColumn* tree = m_pAdapter->GetTree();
    int mc = ModelCol(col);
    if (tree && tree->GetGrid() && mc == tree->GetColumn()) attr->SetRenderer(Renderer(0));
    else if (cell->IsPicture()) attr->SetRenderer(Renderer(1));
    else if (cell->m_nFormat & DT_WORDBREAK) attr->SetRenderer(Renderer(2));
    else attr->SetRenderer(Renderer(3));
    // No text runs on over its empty neighbours: a line is cut, a value wraps
    // in its own cell. The editor stays over its cell as well (to widen it,
    // the grid measured the whole value as one line: minutes for megabytes).
    attr->SetOverflow(false);
    if (cell->m_crFgClr != CLR_DEFAULT) attr->SetTextColour(ToColour(cell->m_crFgClr));
    int h = (cell->m_nFormat & DT_CENTER)  ? wxALIGN_CENTRE
            : (cell->m_nFormat & DT_RIGHT) ? wxALIGN_RIGHT
                                           : wxALIGN_LEFT;
    attr->SetAlignment(h, wxALIGN_TOP);
    if (!cell->IsPicture()) {
        // Every text may get a line break (Shift+Return or Alt+Return in the
        // editor), so every text is edited in a multi-line editor. One editor
        // for all cells: the grid asks for the editor again when the edit ends
        // and must get the one that holds the text.
        if (!m_pMultiLineEditor) m_pMultiLineEditor = new CellTextEditor;
        m_pMultiLineEditor->IncRef();
        attr->SetEditor(m_pMultiLineEditor);
    }
    return attr;
}

// ---- the adapter ---------------------------------------------------------------------------------

WxGridAdapter::WxGridAdapter(wxWindow* parent, wxWindowID id, CGridCtrl& model, CTreeColumn* tree)
    : m_model(model), m_pTree(tree) {
    double scale = CTool::GetDpiScale();
    m_nIconSize = scale > 1.0 ? 24 : 16;
    m_nIndent = m_nIconSize;
    m_nodeIcon = MakeIcon(m_nIconSize, true);
    m_fieldIcon = MakeIcon(m_nIconSize, false);

    m_pGrid = new wxGrid(parent, id, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxBORDER_THEME);
    m_pTable = new WxGridTable(this);
    m_pGrid->SetTable(m_pTable, true, wxGrid::wxGridSelectCells);
    m_pGrid->SetRowLabelSize(30);
    m_pGrid->SetRowLabelAlignment(wxALIGN_RIGHT, wxALIGN_CENTRE);
    m_pGrid->SetColLabelAlignment(wxALIGN_LEFT, wxALIGN_CENTRE);
    m_pGrid->EnableEditing(true);
    m_pGrid->DisableDragRowSize();
    m_pGrid->Bind(wxEVT_KEY_DOWN, &WxGridAdapter::OnKeyDown, this);
    // "Kopieren" of the menu and the toolbar goes to the window with the focus
    m_pGrid->Bind(wxEVT_MENU, &WxGridAdapter::OnCopyCommand, this, wxID_COPY);
    m_pGrid->GetGridWindow()->Bind(wxEVT_SET_FOCUS, &WxGridAdapter::OnGridFocus, this);
    m_pGrid->Bind(wxEVT_GRID_EDITOR_HIDDEN, &WxGridAdapter::OnEditorHidden, this);
    m_pGrid->Bind(wxEVT_GRID_EDITOR_SHOWN, &WxGridAdapter::OnEditorShown, this);
    m_pGrid->Bind(wxEVT_GRID_EDITOR_CREATED, &WxGridAdapter::OnEditorCreated, this);
    m_pGrid->Bind(wxEVT_GRID_CELL_CHANGED, &WxGridAdapter::OnCellChanged, this);
    m_pGrid->Bind(wxEVT_GRID_SELECT_CELL, &WxGridAdapter::OnSelectCell, this);
    m_pGrid->Bind(wxEVT_GRID_LABEL_LEFT_CLICK, &WxGridAdapter::OnLabelLeftClick, this);
    m_pGrid->Bind(wxEVT_GRID_CELL_LEFT_CLICK, &WxGridAdapter::OnCellLeftClick, this);
    m_model.SetDisplay(this);
    GridChanged();
}

WxGridAdapter::~WxGridAdapter() {
    m_model.SetDisplay(nullptr);
    if (m_pGrid) {
        m_pGrid->Unbind(wxEVT_KEY_DOWN, &WxGridAdapter::OnKeyDown, this);
        m_pGrid->Unbind(wxEVT_MENU, &WxGridAdapter::OnCopyCommand, this, wxID_COPY);
        m_pGrid->GetGridWindow()->Unbind(wxEVT_SET_FOCUS, &WxGridAdapter::OnGridFocus, this);
        m_pGrid->Unbind(wxEVT_GRID_EDITOR_HIDDEN, &WxGridAdapter::OnEditorHidden, this);
        m_pGrid->Unbind(wxEVT_GRID_EDITOR_SHOWN, &WxGridAdapter::OnEditorShown, this);
        m_pGrid->Unbind(wxEVT_GRID_EDITOR_CREATED, &WxGridAdapter::OnEditorCreated, this);
        m_pGrid->Unbind(wxEVT_GRID_CELL_CHANGED, &WxGridAdapter::OnCellChanged, this);
        m_pGrid->Unbind(wxEVT_GRID_SELECT_CELL, &WxGridAdapter::OnSelectCell, this);
        m_pGrid->Unbind(wxEVT_GRID_LABEL_LEFT_CLICK, &WxGridAdapter::OnLabelLeftClick, this);
        m_pGrid->Unbind(wxEVT_GRID_CELL_LEFT_CLICK, &WxGridAdapter::OnCellLeftClick, this);
    }
    // the grid outlives this object for a moment (its parent deletes it)
    if (m_pTable) m_pTable->Detach();
}

void WxGridAdapter::ApplyColumnWidths() {
    m_pGrid->BeginBatch();
    if (m_model.GetFixedColumnCount() > 0) m_pGrid->SetRowLabelSize(m_model.GetColumnWidth(0));
    for (int c = m_model.GetFixedColumnCount(); c < m_model.GetColumnCount(); ++c)
        m_pGrid->SetColSize(c - m_model.GetFixedColumnCount(), m_model.GetColumnWidth(c));
    FitRowHeights();
    m_pGrid->EndBatch();
}

int WxGridAdapter::FittedRowHeight(wxDC& dc, int r, int normal) {
    int best = normal, lineHeight = 0;
    for (int c = 0; c < m_pGrid->GetNumberCols(); ++c) {
        // only the values that wrap their words; the other columns keep one line
        const CGridCell* cell = m_pTable->Cell(r, c);
        if (!cell || cell->IsPicture() || cell->m_strText.IsEmpty() || !(cell->m_nFormat & DT_WORDBREAK)) continue;
        dc.SetFont(m_pGrid->GetCellFont(r, c));
        const int line = dc.GetCharHeight();
        lineHeight = std::max(lineHeight, line);
        // as the value renderer wraps it, and no line more than the height takes
        const WrappedText text = CellLines(dc, *cell, WrapWidth(*m_pGrid, c), kMaxFittedLines + 1);
        if (text.lines.size() > 1 || text.more) best = std::max(best, int(text.lines.size()) * line + 4);
    }
    return std::min(best, std::max(normal, kMaxFittedLines * lineHeight + lineHeight / 2));
}

void WxGridAdapter::FitRowHeights() {
    wxClientDC dc(m_pGrid->GetGridWindow());
    const int fixedRows = m_model.GetFixedRowCount();
    const int normal = m_pGrid->GetDefaultRowSize();
    for (int r = 0; r < m_pGrid->GetNumberRows(); ++r) {
        // only rows of the normal height take the height of their text
        if (m_model.GetRowHeight(r + fixedRows) != CGridCtrl::kDefaultRowHeight) continue;
        int h = FittedRowHeight(dc, r, normal);
        if (m_pGrid->GetRowSize(r) != h) m_pGrid->SetRowSize(r, h);
    }
}

void WxGridAdapter::CommitEdit() {
    // an editor that is only about to open (its start is being decided) holds nothing yet
    if (!m_pGrid || !m_pGrid->IsCellEditControlEnabled() || !m_pGrid->IsCellEditControlShown()) return;
    m_pGrid->DisableCellEditControl();
}

bool WxGridAdapter::BreakLineInEditor() {
    if (!m_pGrid || !m_pGrid->IsCellEditControlShown()) return false;
    const int row = m_pGrid->GetGridCursorRow(), col = m_pGrid->GetGridCursorCol();
    wxGridCellEditorPtr editor(m_pGrid->GetCellEditor(row, col));
    auto* text = editor ? dynamic_cast<wxTextCtrl*>(editor->GetControl()) : nullptr;
    if (!text || !text->IsMultiLine()) return true;  // nothing to break, but the edit stays where it is
    text->WriteText("\n");
    // the row as high as the lines typed so far, the editor over it
    wxClientDC dc(m_pGrid->GetGridWindow());
    dc.SetFont(m_pGrid->GetCellFont(row, col));
    const int line = dc.GetCharHeight();
    const int lines = std::min(kMaxFittedLines, text->GetNumberOfLines());
    const int wanted = std::max(m_pGrid->GetDefaultRowSize(), lines * line + line / 2 + 4);
    if (m_pGrid->GetRowSize(row) < wanted) {
        m_pGrid->SetRowSize(row, wanted);
        wxRect rect = m_pGrid->CellToRect(row, col);
        rect.SetPosition(m_pGrid->CalcScrolledPosition(rect.GetPosition()));
        editor->SetSize(rect);
        m_pGrid->MakeCellVisible(row, col);
    }
    return true;
}

int WxGridAdapter::ValueColumn() const {
    // the first column beside the tree column of names
    const int tree = m_pTree ? m_pTree->GetColumn() - m_model.GetFixedColumnCount() : -1;
    if (m_pGrid->GetNumberCols() == 0) return -1;
    return tree == 0 && m_pGrid->GetNumberCols() > 1 ? 1 : 0;
}

void WxGridAdapter::ShowCursorCell() {
    if (!m_pGrid || m_bSyncing) return;
    const int rows = m_pGrid->GetNumberRows(), cols = m_pGrid->GetNumberCols();
    if (rows == 0 || cols == 0) return;
    int r = m_pGrid->GetGridCursorRow(), c = m_pGrid->GetGridCursorCol();
    if (r >= 0 && r < rows && c >= 0 && c < cols && m_pGrid->GetRowSize(r) > 0) {
        if (!m_pGrid->IsVisible(r, c, false)) m_pGrid->MakeCellVisible(r, c);
        return;
    }
    // the first row shown at the top, in the first column beside the tree (the values)
    int x0 = 0, y0 = 0;
    m_pGrid->CalcUnscrolledPosition(0, 0, &x0, &y0);
    r = std::max(0, m_pGrid->YToRow(y0, true));
    while (r < rows && m_pGrid->GetRowSize(r) == 0) ++r;
    if (r >= rows) return;
    m_pGrid->SetGridCursor(r, std::max(0, ValueColumn()));
}

void WxGridAdapter::OnGridFocus(wxFocusEvent& event) {
    event.Skip();
    // after the grid's own handling of the focus
    std::weak_ptr<bool> alive = m_alive;
    m_pGrid->CallAfter([this, alive] {
        if (!alive.expired() && m_pGrid->GetGridWindow()->HasFocus()) ShowCursorCell();
    });
}

void WxGridAdapter::OnCopyCommand(wxCommandEvent& event) {
    // an open editor copies what is selected in it
    if (m_pGrid->IsCellEditControlShown()) {
        event.Skip();
        return;
    }
    CopyCells();
}

void WxGridAdapter::OnEditorHidden(wxGridEvent& event) {
    event.Skip();
    QueueFocusBack();
    // once the grid has taken the text from the editor
    std::weak_ptr<bool> alive = m_alive;
    m_pGrid->CallAfter([this, alive] {
        if (!alive.expired() && !m_pGrid->IsCellEditControlEnabled()) m_pTable->DropHiddenEditorControl();
    });
}

void WxGridAdapter::QueueFocusBack() {
    // The grid hands the focus back to its cells when the editor closes, but
    // GTK can lose it on the way while the editor's window goes (and the
    // view's refill runs the event loop): wx still names the cells, the keys
    // go nowhere, the cursor does not show, and an arrow key moves GTK's
    // focus to the tree. Unless the user took the focus elsewhere, the cells
    // get it for real.
    std::weak_ptr<bool> alive = m_alive;
    m_pGrid->CallAfter([this, alive] {
        if (alive.expired()) return;
        wxWindow* cells = m_pGrid->GetGridWindow();
        wxWindow* focus = wxWindow::FindFocus();
        if (focus && focus != m_pGrid && focus != cells) return;
        auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(m_pGrid));
        if (!top || !top->IsActive() || !m_pGrid->IsShownOnScreen() || m_pGrid->IsCellEditControlShown()) return;
#ifdef __WXGTK__
        GtkWidget* widget = cells->m_wxwindow ? cells->m_wxwindow : cells->m_widget;
        if (widget && !gtk_widget_has_focus(widget)) gtk_widget_grab_focus(widget);
#else
        cells->SetFocus();
#endif
    });
}

void WxGridAdapter::OnKeyDown(wxKeyEvent& event) {
    // Return ends the edit as always; with Shift or Alt it breaks the line
    // (the editor hands its keys to the grid first: taken here, they go no
    // further). Ctrl+Return the editor itself takes as a line break.
    const int key = event.GetKeyCode();
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && (event.ShiftDown() || event.AltDown()) &&
        !event.ControlDown() && BreakLineInEditor())
        return;
    // Ctrl+C and Ctrl+Insert on the cells (not in an open editor, which copies its own selection)
    const bool copyKey = event.GetModifiers() == wxMOD_CONTROL && (key == 'C' || key == WXK_INSERT);
    if (copyKey && !m_pGrid->IsCellEditControlShown()) {
        CopyCells();
        return;
    }
    event.Skip();
}

wxString WxGridAdapter::CopiedText() const {
    // the selected cells, a line a row and a tab between cells; without a
    // selection the cell at the cursor
    int top = -1, bottom = -1, left = -1, right = -1;
    for (const wxGridBlockCoords& block : m_pGrid->GetSelectedBlocks()) {
        top = top < 0 ? block.GetTopRow() : std::min(top, block.GetTopRow());
        bottom = std::max(bottom, block.GetBottomRow());
        left = left < 0 ? block.GetLeftCol() : std::min(left, block.GetLeftCol());
        right = std::max(right, block.GetRightCol());
    }
    const bool selection = top >= 0;
    if (!selection) {
        top = bottom = m_pGrid->GetGridCursorRow();
        left = right = m_pGrid->GetGridCursorCol();
        if (top < 0 || left < 0) return wxString();
    }
    wxString text;
    bool firstRow = true;
    for (int r = top; r <= bottom && r < m_pGrid->GetNumberRows(); ++r) {
        if (m_pGrid->GetRowSize(r) == 0) continue;  // in a closed branch
        wxString line;
        bool firstCell = true;
        for (int c = left; c <= right && c < m_pGrid->GetNumberCols(); ++c) {
            if (selection && !m_pGrid->IsInSelection(r, c)) continue;
            if (!firstCell) line += '\t';
            line += m_pGrid->GetCellValue(r, c);
            firstCell = false;
        }
        if (firstCell) continue;
        if (!firstRow) text += '\n';
        text += line;
        firstRow = false;
    }
    return text;
}

void WxGridAdapter::CopyCells() {
    // the text as it stands in the cells: no line break after the last one
    // (pasted into a one-line field it would show as a character of its own)
    if (!wxTheClipboard->Open()) return;
    wxTheClipboard->SetData(new wxTextDataObject(CopiedText()));
    wxTheClipboard->Close();
}

void WxGridAdapter::GridChanged() {
    if (!m_pGrid || m_bSyncing) return;
    if (m_nInEvent > 0) {
        // The grid is in the middle of its own handling (an editor closing, the
        // focus moving): changing its rows now would pull them from under it.
        // The model is already refilled; the grid follows right after.
        if (!m_bSyncPending) {
            m_bSyncPending = true;
            std::weak_ptr<bool> alive = m_alive;
            m_pGrid->CallAfter([this, alive] {
                if (alive.expired()) return;
                m_bSyncPending = false;
                GridChanged();
            });
        }
        return;
    }
    m_bSyncing = true;
    m_pGrid->BeginBatch();
    const int fixedRows = m_model.GetFixedRowCount();
    const int want = std::max(0, m_model.GetRowCount() - fixedRows);
    const int have = m_pGrid->GetNumberRows();
    const bool hadCursor = m_pGrid->GetGridCursorRow() >= 0;
    if (want > have) {
        wxGridTableMessage msg(m_pTable, wxGRIDTABLE_NOTIFY_ROWS_APPENDED, want - have);
        m_pGrid->ProcessTableMessage(msg);
    } else if (want < have) {
        wxGridTableMessage msg(m_pTable, wxGRIDTABLE_NOTIFY_ROWS_DELETED, want, have - want);
        m_pGrid->ProcessTableMessage(msg);
    }
    const int wantCols = std::max(0, m_model.GetColumnCount() - m_model.GetFixedColumnCount());
    const int haveCols = m_pGrid->GetNumberCols();
    if (wantCols > haveCols) {
        wxGridTableMessage msg(m_pTable, wxGRIDTABLE_NOTIFY_COLS_APPENDED, wantCols - haveCols);
        m_pGrid->ProcessTableMessage(msg);
    } else if (wantCols < haveCols) {
        wxGridTableMessage msg(m_pTable, wxGRIDTABLE_NOTIFY_COLS_DELETED, wantCols, haveCols - wantCols);
        m_pGrid->ProcessTableMessage(msg);
    }
    const int normal = m_pGrid->GetDefaultRowSize();
    wxClientDC dc(m_pGrid->GetGridWindow());
    for (int r = 0; r < want; ++r) {
        int h = m_model.GetRowHeight(r + fixedRows);
        if (h == CGridCtrl::kDefaultRowHeight) h = FittedRowHeight(dc, r, normal);
        if (m_pGrid->GetRowSize(r) == h) continue;
        if (h == 0) m_pGrid->HideRow(r);
        else m_pGrid->SetRowSize(r, h);
    }
    // The grid puts its first cursor on the first cell, in the tree column
    // of names that take no typing: it goes to the value beside it.
    if (!hadCursor && m_pGrid->GetGridCursorRow() >= 0 && m_pGrid->GetGridCursorCol() == 0 && ValueColumn() > 0) {
        int r = 0;
        while (r < want && m_pGrid->GetRowSize(r) == 0) ++r;
        if (r < want) m_pGrid->SetGridCursor(r, ValueColumn());
    }
    // a focus cell the program set (the search shows its hits so) becomes the grid's cursor
    const int fr = m_model.GetFocusRow() - fixedRows;
    const int fc = m_model.GetFocusCol() - m_model.GetFixedColumnCount();
    if (fr >= 0 && fr < want && fc >= 0 && fc < wantCols &&
        (m_pGrid->GetGridCursorRow() != fr || m_pGrid->GetGridCursorCol() != fc))
        m_pGrid->SetGridCursor(fr, fc);
    m_pGrid->EndBatch();
    m_pGrid->ForceRefresh();
    m_bSyncing = false;
}

void WxGridAdapter::EnsureVisible(int nRow, int nCol) {
    int r = nRow - m_model.GetFixedRowCount();
    int c = std::max(0, nCol - m_model.GetFixedColumnCount());
    if (r < 0 || r >= m_pGrid->GetNumberRows() || c >= m_pGrid->GetNumberCols()) return;
    if (m_pGrid->GetRowSize(r) == 0) return;  // a hidden row has no place to scroll to
    m_pGrid->MakeCellVisible(r, c);
}

int WxGridAdapter::GetLastUnobstructedRow() {
    wxWindow* win = m_pGrid->GetGridWindow();
    int height = win ? win->GetClientSize().GetHeight() : 0;
    if (height <= 0 || m_pGrid->GetNumberRows() == 0) return -1;
    int x0 = 0, y0 = 0;
    m_pGrid->CalcUnscrolledPosition(0, 0, &x0, &y0);
    const int bottom = y0 + height;
    int r = m_pGrid->YToRow(bottom - 1, true);
    while (r >= 0 && (m_pGrid->GetRowSize(r) == 0 || m_pGrid->CellToRect(r, 0).GetBottom() >= bottom)) --r;
    return r < 0 ? -1 : r + m_model.GetFixedRowCount();
}

bool WxGridAdapter::BeginEdit(int nRow, int nCol) {
    if (m_bSyncing) return false;
    if (m_pNotify && !m_pNotify->OnGridBeginLabelEdit(nRow, nCol)) return false;
    // the view may have refilled the grid: look at the cell as it is now
    CGridCell* cell = m_model.GetCell(nRow, nCol);
    if (!cell) return false;
    if (cell->IsPicture()) {
        if (m_pPictures && m_model.IsEditable() && m_pPictures->Edit(nRow, nCol, *cell) && m_pNotify)
            m_pNotify->OnGridEndLabelEdit(nRow, nCol);
        return false;
    }
    return m_model.IsCellEditable(nRow, nCol);
}

bool WxGridAdapter::ClickTreeCell(int nRow, int nCol, int x) {
    if (!m_pTree || nCol != m_pTree->GetColumn()) return false;
    const CGridCtrl::Row* row = m_model.GetRow(nRow);
    if (!row || !row->hasChildren) return false;
    int centre = LevelCentre(std::max<int>(1, row->level));
    if (x < centre - m_nIndent / 2 || x > centre + m_nIndent / 2) return false;
    return m_pTree->TreeToggle(nRow);
}

bool WxGridAdapter::ClickTitle(int nCol) {
    if (!m_model.GetHeaderSort()) return false;
    if (!m_model.OnHeaderClick(nCol)) return false;
    int c = nCol - m_model.GetFixedColumnCount();
    if (c >= 0) m_pGrid->SetSortingColumn(c, m_model.GetSortAscending());
    else m_pGrid->UnsetSortingColumn();
    return true;
}

void WxGridAdapter::OnEditorShown(wxGridEvent& event) {
    InEvent guard(m_nInEvent);
    int r = event.GetRow() + m_model.GetFixedRowCount();
    int c = event.GetCol() + m_model.GetFixedColumnCount();
    if (!BeginEdit(r, c)) event.Veto();
}

void WxGridAdapter::OnEditorCreated(wxGridEditorCreatedEvent& event) {
    event.Skip();
#ifdef __WXGTK__
    // The editor is as high as its row, often one line: a scroll bar there
    // would get less than its least height (a critical warning from GTK at
    // every longer text). The text scrolls to the caret without one.
    wxWindow* control = event.GetControl();
    if (!control || !control->m_widget || !GTK_IS_SCROLLED_WINDOW(control->m_widget)) return;
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(control->m_widget), GTK_POLICY_NEVER, GTK_POLICY_EXTERNAL);
#endif
}

void WxGridAdapter::OnCellChanged(wxGridEvent& event) {
    InEvent guard(m_nInEvent);
    int r = event.GetRow() + m_model.GetFixedRowCount();
    int c = event.GetCol() + m_model.GetFixedColumnCount();
    // At once, while the grid still shows the row that was edited: the focus
    // may be on its way to another article.
    if (m_pNotify) m_pNotify->OnGridEndLabelEdit(r, c);
    // the view's refill may have run the event loop while the editor closed
    QueueFocusBack();
}

void WxGridAdapter::OnSelectCell(wxGridEvent& event) {
    InEvent guard(m_nInEvent);
    event.Skip();
    if (m_bSyncing) return;
    int r = event.GetRow() + m_model.GetFixedRowCount();
    int c = event.GetCol() + m_model.GetFixedColumnCount();
    m_model.SetFocusCell(r, c);
    if (m_pNotify) m_pNotify->OnGridSelChanging(r, c);
}

void WxGridAdapter::OnLabelLeftClick(wxGridEvent& event) {
    InEvent guard(m_nInEvent);
    if (event.GetRow() < 0) {
        int c = event.GetCol() < 0 ? 0 : event.GetCol() + m_model.GetFixedColumnCount();
        if (ClickTitle(c)) return;
    }
    event.Skip();
}

void WxGridAdapter::OnCellLeftClick(wxGridEvent& event) {
    InEvent guard(m_nInEvent);
    int r = event.GetRow() + m_model.GetFixedRowCount();
    int c = event.GetCol() + m_model.GetFixedColumnCount();
    if (m_pTree && c == m_pTree->GetColumn()) {
        int x = event.GetPosition().x - m_pGrid->GetRowLabelSize();
        int ux = 0, uy = 0;
        m_pGrid->CalcUnscrolledPosition(x, 0, &ux, &uy);
        if (ClickTreeCell(r, c, ux - m_pGrid->CellToRect(event.GetRow(), event.GetCol()).x)) return;
    }
    event.Skip();
}
