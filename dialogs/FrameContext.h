#pragma once
// What the main window offers the dialogs that it or its views open, without
// the dialogs knowing the window: the command route and the keys of the menu
// tables. The main window implements it and hands it over when it makes them.

#include <wx/accel.h>

#include "platform/Types.h"

class FrameContext {
public:
    virtual ~FrameContext() = default;

    // Runs a command as its menu entry would; FALSE when nobody answers it.
    virtual BOOL ExecuteCommand(int id) = 0;
    // Every key of the accelerator table, for a modeless dialog that takes
    // the main window's keys while it has the focus.
    virtual wxAcceleratorTable GetCommandKeys() const = 0;
    // A progress window is up: a command must not change the catalogue under it.
    virtual bool IsProgressShown() const = 0;
};
