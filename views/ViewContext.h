#pragma once
// What the main window offers the views it makes: the right pane, the tree
// view, the context menus, help and the placement. The main window
// implements it and hands it to each view when it makes the view, so that no
// view needs to know the window's class.

#include "dialogs/FrameContext.h"
#include "document/MenuTables.h"

class CMyFormView;
class CViewBaum;
class wxPoint;

class ViewContext : public FrameContext {
public:
    // -- right pane ------------------------------------------------------------------------------
    virtual int GetCurrentViewId() const = 0;
    // Shows the view with the id in the right pane.
    virtual void SwitchRightView(int viewId) = 0;
    // The right pane's view with the id (null when it is not made).
    virtual CMyFormView* GetRightView(int viewId) const = 0;

    // -- tree view -------------------------------------------------------------------------------
    virtual CViewBaum* GetTreeView() const = 0;
    // Widens the tree pane to the texts the tree shows (until the user chose a width).
    virtual void FitTreePaneToTexts() = 0;
    // The tree view's first initial update is done: the window starts its timers.
    virtual void OnTreeReady() = 0;
    // The tree pane changed its size: the window's placement is kept.
    virtual void OnTreePaneSized() = 0;

    // -- commands and help -----------------------------------------------------------------------
    // The view whose commands come first.
    virtual void SetActiveView(CMyFormView* view) = 0;
    // Pops up the submenu of a menu table's entry at a screen position, with
    // the view as the active one.
    virtual void PopupContextMenu(CMyFormView* view, const menus::MenuItemDef& popup, const wxPoint& screenPos) = 0;
    virtual void ShowHelp(unsigned data, unsigned command) = 0;
};
