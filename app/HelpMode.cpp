#include "app/HelpMode.h"

#include <wx/cursor.h>
#include <wx/event.h>
#include <wx/menu.h>
#include <wx/toolbar.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/window.h>

HelpMode::HelpMode(wxWindow* frame, std::function<void(wxWindow*)> clicked)
    : m_frame(frame), m_clicked(std::move(clicked)) {}

HelpMode::~HelpMode() { End(); }

void HelpMode::Start() {
    if (m_on) return;
    m_on = true;
    wxEvtHandler::AddFilter(this);
    wxSetCursor(wxCursor(wxCURSOR_QUESTION_ARROW));
}

void HelpMode::End() {
    if (!m_on) return;
    m_on = false;
    wxEvtHandler::RemoveFilter(this);
    wxSetCursor(wxNullCursor);
}

int HelpMode::FilterEvent(wxEvent& event) {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_CHAR_HOOK || type == wxEVT_KEY_DOWN) {
        if (static_cast<wxKeyEvent&>(event).GetKeyCode() != WXK_ESCAPE) return Event_Skip;
        End();
        return Event_Processed;
    }
    if (type != wxEVT_LEFT_DOWN && type != wxEVT_RIGHT_DOWN && type != wxEVT_MIDDLE_DOWN &&
        type != wxEVT_LEFT_DCLICK)
        return Event_Skip;
    auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
    if (!window) return Event_Skip;
    if (wxGetTopLevelParent(window) != m_frame) {
        // a click into another window goes there, as without the mode
        End();
        return Event_Skip;
    }
    // a button of the toolbar or an entry of a menu sends its command, which
    // shows the command's page
    for (wxWindow* w = window; w && w != m_frame; w = w->GetParent())
        if (dynamic_cast<wxToolBar*>(w) || dynamic_cast<wxMenuBar*>(w)) return Event_Skip;
    End();
    m_clicked(window);
    return Event_Processed;
}
