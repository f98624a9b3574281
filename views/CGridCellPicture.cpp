/*
 * Draws a grid cell's picture file as a thumbnail on white, and opens the file when the cell is
 * edited. Draw calls RenderThumbnail, which locates the file and falls back to one of two
 * placeholder bitmaps when it is missing, is a link, or cannot be decoded. Decoded pictures come
 * from Lookup, which keeps them in a most-recent-first cache keyed by path and checked against the
 * file's modification time and size. LoadPicture reads the file with its own decoder or wx's. Each
 * cache entry also keeps the last thumbnail and the cell size it was made for. When the file
 * cannot be found, Edit lets the user pick it and stores the chosen file's folder in the cell.
 */
#include "views/CGridCellPicture.h"

#include <sys/stat.h>

#include <wx/dcmemory.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "platform/Ansi.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "platform/wx/WxText.h"

namespace {

// The list holds the most recently used entry at the front; when a new one makes it longer than
// this, entries are dropped from the back.
constexpr size_t kCacheEntries = 64;
// Pictures are kept at most this large; cells are never bigger.
constexpr int kKeptSide = 2048;

// Formats without a wx loader map to invalid, which LoadPicture reports as Unsupported.
wxBitmapType WxTypeOf(imagedecode::Format f) {
    using imagedecode::Format;
    switch (f) {
    case Format::Jpeg: return wxBITMAP_TYPE_JPEG;
    case Format::Png: return wxBITMAP_TYPE_PNG;
    case Format::Gif: return wxBITMAP_TYPE_GIF;
    case Format::Bmp: return wxBITMAP_TYPE_BMP;
    case Format::Tiff: return wxBITMAP_TYPE_TIFF;
    case Format::Ico: return wxBITMAP_TYPE_ICO;
    case Format::Pcx: return wxBITMAP_TYPE_PCX;
    case Format::Tga: return wxBITMAP_TYPE_TGA;
    default: return wxBITMAP_TYPE_INVALID;
    }
}

// Transparent parts show the white of the cell.
void FlattenOnWhite(wxImage& img) {
    // A mask is turned into alpha so masked pixels are blended like translucent ones; an image
    // with neither is left as it is.
    if (img.HasMask()) img.InitAlpha();
    if (!img.HasAlpha()) return;
    unsigned char* rgb = img.GetData();
    const unsigned char* a = img.GetAlpha();
    const size_t n = size_t(img.GetWidth()) * size_t(img.GetHeight());
    for (size_t i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k)
            rgb[i * 3 + k] = (unsigned char)((rgb[i * 3 + k] * a[i] + 255 * (255 - a[i])) / 255);
    // The image is opaque from here on, so scaling and pasting into the white box need no alpha
    // handling.
    img.ClearAlpha();
}

}  // namespace

// One decoded file. The entry stays cached with ok false when the file could not be shown, so it
// is not decoded again until its time or size changes.
struct CGridCellPicture::Entry {
    CString path;
    int64_t mtime = 0;
    int64_t size = 0;
    bool ok = false;
    int width = 0, height = 0;  // the picture's own size
    wxImage kept;               // the picture, reduced to kKeptSide at most
    wxSize lastCell;            // the last thumbnail made from it
    wxBitmap lastThumbnail;
};

// Both placeholders are drawn once and reused for every cell.
CGridCellPicture::CGridCellPicture()
    : m_notFound(MakePlaceholder(BITMAP_NOT_FOUND)), m_cannotShow(MakePlaceholder(BITMAP_CANNOT_SHOW)) {}

CGridCellPicture::~CGridCellPicture() = default;

// Returns the previous launcher so the caller can put it back.
picture::Launcher CGridCellPicture::SetLauncher(picture::Launcher launcher) {
    picture::Launcher old = std::move(m_launcher);
    m_launcher = std::move(launcher);
    return old;
}

wxBitmap CGridCellPicture::MakePlaceholder(Placeholder which) {
    const int s = 32;
    wxBitmap bmp(s, s, 24);
    wxMemoryDC dc(bmp);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(wxPen(wxColour(110, 110, 110)));
    dc.SetBrush(wxBrush(wxColour(245, 245, 245)));
    dc.DrawRectangle(5, 2, 22, 28);  // a sheet
    dc.SetPen(wxPen(wxColour(200, 0, 0), 3));
    if (which == BITMAP_NOT_FOUND) {
        dc.SetFont(wxFont(wxFontInfo(16).Bold()));
        dc.SetTextForeground(wxColour(200, 0, 0));
        wxSize t = dc.GetTextExtent("?");
        dc.DrawText("?", (s - t.x) / 2, (s - t.y) / 2);
    } else {
        dc.DrawLine(9, 8, 23, 24);
        dc.DrawLine(23, 8, 9, 24);
    }
    // The bitmap is taken out of the DC before it is returned.
    dc.SelectObject(wxNullBitmap);
    return bmp;
}

// Every failure returns an invalid image and sets the status; a null pStatus writes to a local
// instead.
wxImage CGridCellPicture::LoadPicture(const CString& path, imagedecode::Status* pStatus) {
    using namespace imagedecode;
    Status dummy;
    Status& st = pStatus ? *pStatus : dummy;
    std::string bytes;
    st = ReadFileBytes(path, bytes);
    if (st != Status::Ok) return wxImage();
    Info info;
    st = ReadInfo(bytes, picture::ExtensionOf(path), info);
    if (st != Status::Ok) return wxImage();
    wxImage img;
    if (IsOwnFormat(info.format)) {
        RgbaImage rgba;
        st = DecodeOwnFormat(bytes, info.format, rgba);
        if (st != Status::Ok) return wxImage();
        img.Create(rgba.width, rgba.height, false);
        img.InitAlpha();
        unsigned char* rgb = img.GetData();
        unsigned char* alpha = img.GetAlpha();
        // Pixel i sits at byte 4i of the RGBA data and is split into three RGB bytes and one alpha
        // byte.
        for (size_t i = 0, n = size_t(rgba.width) * size_t(rgba.height); i < n; ++i) {
            rgb[i * 3] = rgba.pixels[i * 4];
            rgb[i * 3 + 1] = rgba.pixels[i * 4 + 1];
            rgb[i * 3 + 2] = rgba.pixels[i * 4 + 2];
            alpha[i] = rgba.pixels[i * 4 + 3];
        }
        return img;
    }
    wxBitmapType type = WxTypeOf(info.format);
    if (type == wxBITMAP_TYPE_INVALID) {
        st = Status::Unsupported;
        return wxImage();
    }
    // Suppresses wx's log messages while this object is in scope.
    wxLogNull quiet;  // a broken file shows the can't-show picture, no message
    wxMemoryInputStream in(bytes.data(), bytes.size());
    if (!img.LoadFile(in, type) || !img.IsOk()) {
        st = Status::Broken;
        return wxImage();
    }
    return img;
}

// Returns null only when the file cannot be stat'ed; otherwise it always returns an entry,
// possibly with ok false.
const CGridCellPicture::Entry* CGridCellPicture::Lookup(const CString& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return nullptr;
    // Nanoseconds: 1 second and 5 ns give 1000000005. A changed time or size drops the old entry
    // and decodes the file anew.
    const int64_t mtime = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
        if ((*it)->path != path) continue;
        if ((*it)->mtime == mtime && (*it)->size == int64_t(st.st_size)) {
            m_cache.splice(m_cache.begin(), m_cache, it);
            return m_cache.front().get();
        }
        // The iterator is invalid after erase, hence the break. Each path appears at most once,
        // since a new entry is added only after the old one is gone.
        m_cache.erase(it);  // the file changed
        break;
    }
    auto e = std::make_unique<Entry>();
    e->path = path;
    e->mtime = mtime;
    e->size = int64_t(st.st_size);
    ++m_nDecodes;
    wxImage img = LoadPicture(path);
    if (img.IsOk() && img.GetWidth() > 0 && img.GetHeight() > 0) {
        e->ok = true;
        e->width = img.GetWidth();
        e->height = img.GetHeight();
        FlattenOnWhite(img);
        // width and height keep the original size. A 4096x1024 picture gives f = min(0.5, 2) = 0.5
        // and is kept as 2048x512.
        if (e->width > kKeptSide || e->height > kKeptSide) {
            double f = std::min(double(kKeptSide) / e->width, double(kKeptSide) / e->height);
            img.Rescale(std::max(1, int(e->width * f)), std::max(1, int(e->height * f)), wxIMAGE_QUALITY_HIGH);
        }
        e->kept = img;
    }
    m_cache.push_front(std::move(e));
    while (m_cache.size() > kCacheEntries) m_cache.pop_back();
    return m_cache.front().get();
}

// The placeholder reported is 0 for a real picture.
wxBitmap CGridCellPicture::RenderThumbnail(const CGridCell& cell, const wxSize& cellSize, int* pnPlaceholder) {
    int placeholder = 0;
    const Entry* entry = nullptr;
    picture::Location loc = picture::Locate(cell.m_strFileName, cell.GetDataFolder());
    if (!loc.found) {
        placeholder = BITMAP_NOT_FOUND;
    } else if (loc.link || !picture::HasPictureExtension(cell.m_strFileName)) {
        placeholder = BITMAP_CANNOT_SHOW;
    } else {
        entry = Lookup(loc.path);
        if (!entry || !entry->ok) placeholder = BITMAP_CANNOT_SHOW;
    }
    if (pnPlaceholder) *pnPlaceholder = placeholder;

    wxImage source;
    int w, h;
    if (placeholder) {
        source = (placeholder == BITMAP_NOT_FOUND ? m_notFound : m_cannotShow).ConvertToImage();
        w = source.GetWidth();
        h = source.GetHeight();
    } else {
        // A thumbnail is rebuilt only when the cell size changed since the last one.
        if (entry->lastThumbnail.IsOk() && entry->lastCell == cellSize) return entry->lastThumbnail;
        source = entry->kept;
        // The fit uses the original size, so the proportions come from the real picture. The kept
        // image is scaled only when its size differs from the target.
        w = entry->width;
        h = entry->height;
    }
    picture::Thumbnail t;
    // A null bitmap is returned, and Draw skips it.
    if (!picture::FitThumbnail(w, h, cellSize.x, cellSize.y, t)) return wxNullBitmap;
    if (source.GetWidth() != t.width || source.GetHeight() != t.height)
        source = source.Scale(t.width, t.height, wxIMAGE_QUALITY_HIGH);
    // The picture is pasted at t.x, t.y into a white box, so the margins stay white.
    wxImage box(t.boxWidth, t.boxHeight, false);
    box.SetRGB(wxRect(0, 0, t.boxWidth, t.boxHeight), 255, 255, 255);
    box.Paste(source, t.x, t.y);
    wxBitmap bmp(box);
    if (entry) {
        // The entry still points into the cache because nothing has changed the cache since
        // Lookup.
        auto* e = const_cast<Entry*>(entry);
        e->lastCell = cellSize;
        e->lastThumbnail = bmp;
    }
    return bmp;
}

void CGridCellPicture::Draw(wxDC& dc, const wxRect& rect, const CGridCell& cell) {
    // A cell with a name but no file found still draws the not-found placeholder.
    if (cell.m_strFileName.IsEmpty() && cell.GetDataFolder().IsEmpty()) return;  // a cell without picture
    wxBitmap bmp = RenderThumbnail(cell, rect.GetSize());
    if (bmp.IsOk()) dc.DrawBitmap(bmp, rect.x, rect.y, false);
}

bool CGridCellPicture::Edit(int, int, CGridCell& cell) {
    const CString& name = cell.m_strFileName;
    picture::Location loc = picture::Locate(name, cell.GetDataFolder());
    if (loc.found) {
        int result = picture::OpenWithAssociatedProgram(loc.path, m_launcher);
        // A result of 32 or less is taken as a failure and shown with its code.
        if (result <= 32) {
            CString text;
            text.Format(
                "FEHLER (%d): Datei '%s' konnte nicht im Datenverzeichnis gefunden werden\noder es gibt keine gültige Verknüpfung zu dieser Dateiendung."_ansi,
                result, name.c_str());
            Ui().AfxMessageBox(text, MB_OK);
        }
        return false;
    }
    // Not found: the user may show where it is; its folder serves from now on.
    CString fileName = name;
    // Backslashes are turned into slashes so FileName finds the last part of a Windows-style name:
    // "pics\a.jpg" gives "a.jpg".
    fileName.Replace('\\', '/');
    fileName = paths::FileName(fileName);
    FileDialogRequest request;
    request.save = false;
    request.fileName = fileName;
    // Mid(1) drops the extension's first character, the dot.
    request.defaultExt = paths::Extension(fileName).Mid(1);
    request.mustExist = true;
    FileDialogResult result = Ui().FileDialog(request);
    // A cancelled dialog or an empty path leaves the cell unchanged and returns false.
    if (!result.ok || result.path.IsEmpty()) return false;
    cell.SetDataFolder(picture::FolderForChosenFile(name, result.path));
    return true;
}
