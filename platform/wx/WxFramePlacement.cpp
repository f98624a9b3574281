#include "platform/wx/WxFramePlacement.h"

#include <gtk/gtk.h>
#include <wx/toplevel.h>

namespace {

GdkWindow* ShownGdkWindow(const wxTopLevelWindow* window) {
    if (!window || !window->IsShown()) return nullptr;
    GtkWidget* widget = window->GetHandle();
    return widget ? gtk_widget_get_window(widget) : nullptr;
}

}  // namespace

wxRect OuterFrameRect(const wxTopLevelWindow* window) {
    GdkWindow* gdk = ShownGdkWindow(window);
    if (!gdk) return window ? window->GetRect() : wxRect();
    // the frame window the manager put around ours, found on the server
    GdkRectangle r;
    gdk_window_get_frame_extents(gdk, &r);
    return wxRect(r.x, r.y, r.width, r.height);
}

wxRect InnerFrameRect(const wxTopLevelWindow* window) {
    GdkWindow* gdk = ShownGdkWindow(window);
    if (!gdk) return window ? window->GetRect() : wxRect();
    int x = 0, y = 0;
    gdk_window_get_origin(gdk, &x, &y);
    return wxRect(x, y, gdk_window_get_width(gdk), gdk_window_get_height(gdk));
}

void SetOuterFrameRect(wxTopLevelWindow* window, const wxRect& rect) {
    if (!window) return;
    // wx takes a top-level window's size as the outer frame's and gives the
    // client area that less the decorations of this window
    window->SetSize(rect);
    // the position goes to the window manager as the corner of the frame (the
    // window's gravity is north-west); asked for directly, as wx skips the
    // move when its own idea of the position already matches
    if (GtkWidget* widget = window->GetHandle()) gtk_window_move(GTK_WINDOW(widget), rect.x, rect.y);
}
