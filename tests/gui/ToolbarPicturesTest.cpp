// Every toolbar button's picture, as its row in the command table names it,
// is one the program can draw: its own PNG in res/icons or a picture of the
// desktop's icon theme. A misspelt name would give an empty button.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <wx/image.h>

#include "document/CommandTable.h"
#include "platform/wx/AppIcons.h"

namespace {

// Whether a picture shows anything: an unknown name gives a wholly transparent one.
bool ShowsSomething(const wxBitmap& bitmap) {
    if (!bitmap.IsOk()) return false;
    const wxImage image = bitmap.ConvertToImage();
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            if (image.HasAlpha() ? image.GetAlpha(x, y) > 0 : !image.HasMask()) return true;
            if (!image.HasAlpha() &&
                (image.GetRed(x, y) != image.GetMaskRed() || image.GetGreen(x, y) != image.GetMaskGreen() ||
                 image.GetBlue(x, y) != image.GetMaskBlue()))
                return true;
        }
    return false;
}

}  // namespace

TEST(ToolbarPictures, EveryButtonOfTheTableHasItsPicture) {
    const char* before = std::getenv("PELMORA_DATA_DIR");
    const std::string saved = before ? before : "";
    setenv("PELMORA_DATA_DIR", PELMORA_SOURCE_DIR "/res", 1);
    int buttons = 0;
    for (const commands::Command& c : commands::Table()) {
        if (!c.tool.place) continue;
        ++buttons;
        for (int size : {16, 24, 32})
            EXPECT_TRUE(ShowsSomething(appicons::ToolBitmap(c.tool.picture, size)))
                << c.id << " \"" << c.tool.picture << "\" " << size;
    }
    EXPECT_GT(buttons, 0);
    // the check sees a name that is neither
    EXPECT_FALSE(ShowsSomething(appicons::ToolBitmap("kein-bild", 16)));
    setenv("PELMORA_DATA_DIR", saved.c_str(), 1);
}
