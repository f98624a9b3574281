#pragma once
// The picture cell of the detail grids: draws the picture a MIME entry names,
// scaled into the cell, and opens it with the program the desktop associates
// with it when the user starts an edit in the cell. A picture that is not
// found shows a not-found sign, one that cannot be shown a can't-show sign.
//
// The cell's data (file name or link, data folder) lives in the grid model's
// cell (CGridCell::m_strFileName, GetDataFolder/SetDataFolder); the rules of
// finding and fitting in platform/PictureFile.h. Decoded thumbnails are kept
// by path, modification time and size, so a picture is decoded once and not at
// every paint.

#include <functional>
#include <list>
#include <memory>

#include <wx/bitmap.h>
#include <wx/image.h>

#include "platform/CString.h"
#include "platform/ImageDecode.h"
#include "platform/PictureFile.h"
#include "views/WxGridAdapter.h"

class CGridCellPicture : public IPictureCellHandler {
public:
    // Placeholder pictures.
    enum Placeholder { BITMAP_NOT_FOUND = 281, BITMAP_CANNOT_SHOW = 282 };

    CGridCellPicture();
    ~CGridCellPicture() override;

    // Draws the picture at the cell's top-left corner (IPictureCellHandler).
    void Draw(wxDC& dc, const wxRect& rect, const CGridCell& cell) override;
    // Opens the file or link; for a file not found, lets the user point at it
    // and takes its folder as the cell's data folder (then true).
    bool Edit(int nRow, int nCol, CGridCell& cell) override;

    // What Draw puts into a cell of that size: the picture (or placeholder)
    // already scaled and centred on its white box, and which one it is (0 for
    // the picture itself). A null bitmap when nothing fits.
    wxBitmap RenderThumbnail(const CGridCell& cell, const wxSize& cellSize, int* pnPlaceholder = nullptr);

    // How this view's files and links are handed to their programs (xdg-open
    // unless the view's creator gives another); returns the one before.
    picture::Launcher SetLauncher(picture::Launcher launcher);

    // Decoding a picture file as Draw does: the image, or an invalid one with
    // the reason.
    static wxImage LoadPicture(const CString& path, imagedecode::Status* pStatus = nullptr);

    int DecodeCount() const { return m_nDecodes; }

private:
    struct Entry;
    const Entry* Lookup(const CString& path);
    static wxBitmap MakePlaceholder(Placeholder which);

    std::list<std::unique_ptr<Entry>> m_cache;  // most recently used first
    int m_nDecodes = 0;
    wxBitmap m_notFound;
    wxBitmap m_cannotShow;
    // xdg-open from a trusted PATH folder with the target as its one argument:
    // a name from a catalogue is never split or read by a shell.
    picture::Launcher m_launcher = picture::LaunchWithXdgOpen;
};
