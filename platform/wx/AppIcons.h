#pragma once
// The program's pictures: toolbar and menu images, the catalogue tree's item
// and check-box images, the program icon. The program's own PNGs lie in the
// data folder (res/icons); everything else comes from the desktop's icon
// theme through wxArtProvider.

#include <wx/bitmap.h>
#include <wx/iconbndl.h>
#include <wx/imaglist.h>

class wxWindow;

namespace appicons {

// A toolbar picture of the table's icon name, size x size pixels.
wxBitmap ToolBitmap(const char* name, int size);

// The tree's item images: index t for a node of type t, t + 4 when selected.
wxImageList* CreateTreeImages(int size);
// The check boxes: 0 none, 1 unchecked, 2 checked, 3 partly checked.
wxImageList* CreateCheckStateImages(wxWindow* window, int size);

wxIconBundle ProgramIcons();
// The picture of the welcome dialog.
wxBitmap WelcomeBitmap();

}  // namespace appicons
