#include "platform/wx/ModalTooltips.h"

#include <vector>

#include <gtk/gtk.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>

namespace {

void CollectTooltipWidgets(GtkWidget* widget, std::vector<GtkWidget*>& found) {
    if (gtk_widget_get_has_tooltip(widget)) found.push_back(widget);
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer data) {
                CollectTooltipWidgets(child, *static_cast<std::vector<GtkWidget*>*>(data));
            },
            &found);
}

class TooltipsOffBehindModal : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override {
        // a message box has no window yet; a dialog keeps its own tooltips
        GtkWidget* own = dialog ? dialog->GetHandle() : nullptr;
        std::vector<GtkWidget*> off;
        GList* windows = gtk_window_list_toplevels();
        for (GList* l = windows; l; l = l->next) {
            GtkWidget* window = GTK_WIDGET(l->data);
            if (window == own) continue;
            if (gtk_window_get_type_hint(GTK_WINDOW(window)) == GDK_WINDOW_TYPE_HINT_TOOLTIP) {
                if (gtk_widget_get_visible(window)) gtk_widget_hide(window);
                continue;
            }
            CollectTooltipWidgets(window, off);
        }
        g_list_free(windows);
        for (GtkWidget* widget : off) {
            g_object_ref(widget);
            gtk_widget_set_has_tooltip(widget, FALSE);
        }
        m_off.push_back(std::move(off));
        return wxID_NONE;
    }

    void Exit(wxDialog*) override {
        if (m_off.empty()) return;
        for (GtkWidget* widget : m_off.back()) {
            gtk_widget_set_has_tooltip(widget, TRUE);
            g_object_unref(widget);
        }
        m_off.pop_back();
    }

private:
    // per open modal window, innermost last: the widgets whose tooltips it switched off
    std::vector<std::vector<GtkWidget*>> m_off;
};

}  // namespace

namespace pelmora::wx {

void HideTooltipsBehindModalWindows() {
    static TooltipsOffBehindModal hook;
    static bool registered = false;
    if (registered) return;
    hook.Register();
    registered = true;
}

}  // namespace pelmora::wx
