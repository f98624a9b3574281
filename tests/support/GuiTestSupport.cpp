#include "support/GuiTestSupport.h"

#include <glib.h>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/utils.h>

void Pump(int rounds) {
    for (int i = 0; i < rounds; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
        wxTheApp->ProcessIdle();  // windows closed by Destroy go here
    }
}

wxImage WindowPixels(wxWindow* window, const wxRect& rect) {
    wxClientDC source(window);
    wxBitmap bmp(rect.GetSize());
    wxMemoryDC target(bmp);
    target.Blit(0, 0, rect.width, rect.height, &source, rect.x, rect.y);
    target.SelectObject(wxNullBitmap);
    return bmp.ConvertToImage();
}

bool WaitFor(const std::function<bool()>& cond, int ms) {
    for (int waited = 0; waited < ms; waited += 20) {
        Pump(1);
        if (cond()) return true;
        wxMilliSleep(20);
    }
    Pump(1);
    return cond();
}

ToolkitCriticals::ToolkitCriticals() {
    m_handler = g_log_set_handler(
        "Gtk", GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
        [](const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer self) {
            ++static_cast<ToolkitCriticals*>(self)->m_count;
            g_log_default_handler(domain, level, message, nullptr);
        },
        this);
}

ToolkitCriticals::~ToolkitCriticals() { g_log_remove_handler("Gtk", m_handler); }

std::string Fixture(const char* name) { return std::string(TEST_SOURCE_DIR) + "/gui/fixtures/" + name; }
