#pragma once
// Where a top-level window stands on the screen, as the user sees it: the
// window manager's frame with its title bar and borders. The program stores
// this outer rectangle and places the window by it, so a window put back where
// it was stored stands exactly there again, whatever the window manager's
// decorations (a client-area position stored and applied as the frame's would
// move the window down by its title bar on every start).

#include <wx/gdicmn.h>

class wxTopLevelWindow;
class wxWindow;

// The outer rectangle; without a window manager, or while the window is not
// on the screen yet (also after its Show, until the manager has mapped it),
// the window's own rectangle.
wxRect OuterFrameRect(const wxTopLevelWindow* window);

// The window's client area (everything inside the frame: menu, bars, views)
// on the screen.
wxRect InnerFrameRect(const wxTopLevelWindow* window);

// Places the window so that its outer rectangle is rect.
void SetOuterFrameRect(wxTopLevelWindow* window, const wxRect& rect);

// The client area (without panels and docks) of the screen that holds
// reference, or of the first screen without one.
wxRect ScreenAreaOf(const wxWindow* reference);

// Moves window so that its outer rectangle lies wholly on the screen that
// holds reference (the program's main window), shrinking it to that screen's
// size when it is larger; a window already wholly there stays where it is.
void KeepOnScreenOf(wxTopLevelWindow* window, const wxWindow* reference);

// Places window in the middle of the screen that holds reference.
void CentreOnScreenOf(wxTopLevelWindow* window, const wxWindow* reference);
