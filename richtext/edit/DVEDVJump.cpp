// Ctrl-jump mode of the editing data: hyperlinks of an editor answer the
// mouse only while Ctrl is held down (or while the editor is read-only), so
// that a click elsewhere places the caret. The writers enter the mode for
// their run when asked, so that hyperlinks carry their numbers into files.
#include "richtext/edit/DVEDVData.h"

namespace richtext {

namespace {

// Jump mode for the life of the object, when the flags ask for it.
class TExportJumps {
public:
    explicit TExportJumps(TDVEditDVData& d) : d_(d), on_((d.GetStateFlags() & TDVEditDVData::kExportJumpsFlag) != 0) {
        if (on_) d_.EnterJumpMode(false);
    }
    ~TExportJumps() {
        if (on_) d_.LeaveJumpMode();
    }
    TExportJumps(const TExportJumps&) = delete;
    TExportJumps& operator=(const TExportJumps&) = delete;

private:
    TDVEditDVData& d_;
    bool on_;
};

}  // namespace

void TDVEditDVData::EnterJumpMode(bool force) {
    if (IsDestroying() || (!force && ControlReadOnly())) return;
    ClearJumps();
    int count = 0;
    BuildJumpList(count);
    SetStateFlags(static_cast<uint16_t>(GetStateFlags() | kJumpModeFlag));
    Invalidate();
}

void TDVEditDVData::LeaveJumpMode() {
    if (IsDestroying() || ControlReadOnly() || !InJumpMode()) return;
    ClearJumps();
    SetStateFlags(static_cast<uint16_t>(GetStateFlags() & ~kJumpModeFlag));
    if (HasCaret()) ShowCaretAtStop(false, false, true);
    Invalidate();
}

bool TDVEditDVData::WriteRTF(platform::TStream& stream, const std::string& path, int startItemNo, int startOffs,
                             int endItemNo, int endOffs, bool selectionOnly, int level, TColor color,
                             TDVRTFSaveInfo* info, TCustomDVData* header, TCustomDVData* footer) {
    TExportJumps jumps(*this);
    return TDocViewDVData::WriteRTF(stream, path, startItemNo, startOffs, endItemNo, endOffs, selectionOnly, level,
                                    color, info, header, footer);
}

bool TDVEditDVData::WriteHTML(TStream& stream, const std::string& path, const std::string& title,
                              const std::string& imagesPrefix, THTMLWriteOptions options, TColor color,
                              int& imageCounter, int leftMargin, int topMargin, int rightMargin, int bottomMargin,
                              const TDVBackground* background, TDVHTMLImageCache* imageCache) {
    TExportJumps jumps(*this);
    return TDocViewDVData::WriteHTML(stream, path, title, imagesPrefix, options, color, imageCounter, leftMargin,
                                     topMargin, rightMargin, bottomMargin, background, imageCache);
}

bool TDVEditDVData::WriteCSSHTML(TStream& stream, const std::string& path, const std::string& title,
                                 const std::string& imagesPrefix, const std::string& extraCSS,
                                 const std::string& externalCSS, const std::string& checkpointPrefix,
                                 THTMLWriteOptions options, TColor color, TColor& currentColor, int& imageCounter,
                                 int leftMargin, int topMargin, int rightMargin, int bottomMargin,
                                 const TDVBackground* background, TDVHTMLImageCache* imageCache) {
    TExportJumps jumps(*this);
    return TDocViewDVData::WriteCSSHTML(stream, path, title, imagesPrefix, extraCSS, externalCSS, checkpointPrefix,
                                        options, color, currentColor, imageCounter, leftMargin, topMargin, rightMargin,
                                        bottomMargin, background, imageCache);
}

}  // namespace richtext
