#pragma once
// The catalogue tree's control: the check-box tree of the binding layer
// (WxTreeCtrlAdapter) with a multiple selection of items and their subtrees,
// and drag and drop of article records. What is selected, where a drag may
// drop and what a drop does are the rules of model/TreeSelection.h; this class
// and its drop target only turn wx's mouse, key, timer and drag events into
// them.
//
// A drag offers two blocks (model/SerializeGaebDatanorm.h) under formats of
// the program's own, "application/x-pelmora-article-records" and
// "application/x-pelmora-sender-process", and no text. Drops between the
// document's own trees are refused; article records dragged from another
// running instance of the program are inserted at the item they are dropped on.

#include <functional>
#include <memory>
#include <vector>

#include <wx/dataobj.h>
#include <wx/dnd.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

#include "model/SerializeGaebDatanorm.h"
#include "model/TreeSelection.h"
#include "views/CLazyLabelTreeCtrl.h"
#include "views/WxTreeCtrlAdapter.h"

class CQuirvelDoc;
class CTreeDropTarget;

// Virtual-key code of a wx key code, as the key rules count them (Shift,
// Ctrl, Enter, Tab and the like below the space bar).
int VirtualKeyOf(int wxKeyCode);

// The data object of a drag: one object for each block format, both empty.
wxDataObjectComposite* CreateTransferDataObject();
// The block of a format held by a data object made by CreateTransferDataObject
// (false when it holds none).
bool GetTransferBlock(wxDataObjectComposite* data, int format, std::vector<unsigned char>& block);

// Fills a data object made by CreateTransferDataObject.
class WxTransferSource : public ITransferSource {
public:
    explicit WxTransferSource(wxDataObjectComposite* data) : m_data(data) {}
    bool SetBlock(int format, std::vector<unsigned char> block) override;

private:
    wxDataObjectComposite* m_data;
};

// The blocks of a data object made by CreateTransferDataObject, as a drop
// target reads them.
class WxTransferData : public ITransferData {
public:
    explicit WxTransferData(wxDataObjectComposite* data) : m_data(data) {}
    bool IsAvailable(int format) const override;
    bool GetBlock(int format, std::vector<unsigned char>& block) override;

private:
    wxDataObjectComposite* m_data;
};

class CDragDropTreeCtrl : public CLazyLabelTreeCtrl {
public:
    CDragDropTreeCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);
    ~CDragDropTreeCtrl() override;

    WxTreeCtrlAdapter* GetAdapter() const { return m_adapter.get(); }
    TreeSelection& GetSelectionRules() { return m_selection; }
    CTreeDropTarget* GetTreeDropTarget() const { return m_pDropTarget; }
    // The document whose catalogue this tree shows: drops go into it, and its
    // setting max_dragdrop limits what a drag carries.
    void SetDocument(CQuirvelDoc* doc);
    CQuirvelDoc* GetDocument() const { return m_pDoc; }

    HTREEITEM GetFirstSelectedItem() const { return m_selection.GetFirstSelectedItem(); }
    HTREEITEM GetNextSelectedItem(HTREEITEM h) const { return m_selection.GetNextSelectedItem(h); }
    HTREEITEM GetLastSelectedItem(int* pnCount) const { return m_selection.GetLastSelectedItem(pnCount); }

    // Tab (and Shift+Tab) in the tree: the focus goes on to the pane beside it.
    std::function<void()> m_fnTabOut;

    // The hover timer of a drag over this tree (the drop target drives it).
    HoverExpand m_hover;
    void RestartHoverTimer();
    void StopHoverTimer();

    // The tree in which the last drag of this program began; it stays after
    // the drag (null before the first).
    static CDragDropTreeCtrl* s_pDragSourceTree;
    // The data a drag of this program offers, while that drag runs.
    static wxDataObjectComposite* s_pActiveDragData;

private:
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    // What the release of a click does to the selection (event: the press or the release).
    void EndClick(const wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnBeginDrag(wxTreeEvent& event);
    void OnHoverTimer(wxTimerEvent& event);
    // The item whose row (indent, icons, label, check box or the space right
    // of it, not the expand button) lies at a point; onButtonOrCheck tells
    // whether the point is on the expand button or the check box.
    HTREEITEM RowItemAt(const wxPoint& pt, bool* onButtonOrCheck = nullptr, bool* onButton = nullptr) const;

    std::unique_ptr<WxTreeCtrlAdapter> m_adapter;
    TreeSelection m_selection;
    wxTimer m_hoverTimer;
    CTreeDropTarget* m_pDropTarget = nullptr;  // owned by the window
    CQuirvelDoc* m_pDoc = nullptr;
    bool m_bInDefault = false;  // the control's own handling of a button press runs
    bool m_bDragged = false;    // a drag ran since the button went down
    bool m_bClickDone = false;  // the press found the button up and ended the click
};

class CTreeDropTarget : public wxDropTarget {
public:
    explicit CTreeDropTarget(CDragDropTreeCtrl* tree);

    // GTK's first motion over the tree comes as OnEnter: it is answered as
    // every later one is.
    wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult def) override;
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult def) override;
    void OnLeave() override;
    bool OnDrop(wxCoord x, wxCoord y) override;
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult def) override;

    // The decisions with the keys and data given: the overrides pass the
    // drag's, tests those of a data object of their own. DragOver returns the
    // drop effect (0 refused), Drop the effect carried out (0 nothing done).
    int DragOver(int x, int y, const DragKeys& keys, ITransferData& data);
    int Drop(int x, int y, ITransferData& data);

    CDragDropTreeCtrl* m_pSourceTree = nullptr;   // where the current drag began; null: another process
    CDragDropTreeCtrl* m_pTargetTree = nullptr;   // the tree under the cursor
    CDragDropTreeCtrl* m_pCatalogTree = nullptr;  // the document's catalogue tree
    CQuirvelDoc* m_pDoc = nullptr;
    CSerializeGaebDatanorm m_serializer;
    int m_nLastEffect = 0;            // what the last DragOver answered
    HTREEITEM m_hDropItem = nullptr;  // the item a drop goes to (OnDrop)

private:
    // The drag's data as this target sees it now.
    class DragData;
    TreeRole RoleOf(const CDragDropTreeCtrl* tree) const;
    wxDataObjectComposite* m_pReceived;  // the target's data object (owned by wxDropTarget)
};
