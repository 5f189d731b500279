// Items that hold a picture (picture, hot picture) or a control, the draw
// item that prints a tall picture or control in pieces over several pages,
// and the RTF writer of pictures that list markers share.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/DocControls.h"
#include "richtext/model/DVItem.h"

namespace richtext {

class TDVGraphicItemInfo;

class TDVAnimator;

// What holds animators without owning them (the view's animator list): an
// animator leaves its holder when it is freed.
class TDVAnimatorHolder {
public:
    virtual void DetachAnimator(TDVAnimator* animator) = 0;

protected:
    ~TDVAnimatorHolder() = default;
};

// Plays an animated picture; made by the layout, owned by its picture item.
// Frames are the picture's image width x height.
class TDVAnimator {
public:
    TDVAnimator() = default;
    TDVAnimator(const TDVAnimator&) = delete;
    TDVAnimator& operator=(const TDVAnimator&) = delete;
    // Leaves the list that holds it.
    virtual ~TDVAnimator();

    TDVAnimatorHolder* List = nullptr;      // the list stepping it (not owned)
    int64_t FrameIndex = 0;
    TCustomDVItemInfo* Item = nullptr;
    int64_t Interval = 0;                   // ms left until the next frame
    TDVDocumentHooks* Data = nullptr;       // the document holding Item

    virtual int64_t GetFrameCount() = 0;
    // Frame 0 and a full interval, drawing nothing.
    virtual void ResetNoDraw() = 0;
    // Starts over (the item is repainted by the caller).
    virtual void Reset() { ResetNoDraw(); }
    // Next frame (back to 0 after the last) and a new interval.
    virtual void ChangeFrame() = 0;
    // Draws the current frame with its top left at (x, y).
    virtual void Draw(int x, int y, TCanvas& canvas) = 0;
    // True when the animator supplies the frame written for export.
    virtual bool ExportsFrame() const { return false; }
    virtual int ExportWidth() const = 0;
    virtual int ExportHeight() const = 0;
    virtual void DrawForExport(TCanvas& canvas) = 0;
    virtual bool CanDraw() { return GetFrameCount() > 0; }
    // Points the animator at another item (and document, when given).
    virtual void ChangeItem(TDVDocumentHooks* data, TCustomDVItemInfo* item) = 0;
};

// Set by the layout: creates, replaces, keeps or frees a picture's animator.
using TDVAnimatorFactory =
    std::function<void(TDVGraphicItemInfo& item, TDVDocumentHooks* data, std::unique_ptr<TDVAnimator>& animator)>;
extern TDVAnimatorFactory DVAnimatorFactory;

// A picture class written as "\pngblip" (empty unless an application sets it).
extern std::string DVPNGGraphicClass;

// ---------------------------------------------------------------------------
// Pieces of an item printed over several pages.

class TDVMultiDrawItemPart {
public:
    virtual ~TDVMultiDrawItemPart() = default;
    int32_t Height = 0;  // on the page, device pixels
    virtual int32_t GetImgHeight() const { return 0; }
    virtual int32_t GetImgTop() const { return -1; }
};

class TDVImagePrintPart : public TDVMultiDrawItemPart {
public:
    int32_t ImgTop = 0;     // screen pixels
    int32_t ImgHeight = 0;  // screen pixels
    int32_t GetImgHeight() const override { return ImgHeight; }
    int32_t GetImgTop() const override { return ImgTop; }
};

// A piece printed in parts over several pages: one part per page slice.
// The footnote operations take the page's footnote list and free height;
// a piece that holds documents (a table) overrides them.
class TDVMultiDrawItemInfo : public TDVDrawLineInfo {
public:
    std::vector<std::unique_ptr<TDVMultiDrawItemPart>> PartsList;
    TDVMultiDrawItemPart* GetPart(int index) const;
    int PartCount() const { return static_cast<int>(PartsList.size()); }
    // The part that printing draws (-1: the whole piece), set by the page
    // drawing before the item prints.
    int32_t PrintPart = -1;

    // Forgets every part (the piece is placed whole or moved back).
    virtual void ClearParts(std::unique_ptr<TDVFootnoteRefList>& /*footnotes*/, int32_t& /*freeHeight*/,
                            bool /*countFootnotes*/) {
        PartsList.clear();
    }
    // Takes back the last part placed.
    virtual void UndoLastPart(std::unique_ptr<TDVFootnoteRefList>& /*footnotes*/, int32_t& /*freeHeight*/,
                              bool /*countFootnotes*/) {}
    // Adds the footnotes of the piece's whole content to the list.
    virtual void AddAllFootnotes(std::unique_ptr<TDVFootnoteRefList>& /*footnotes*/, int32_t& /*freeHeight*/,
                                 bool /*countFootnotes*/) {}
    // Lowers height by the footnotes of the piece's whole content (and the
    // separator, unless counted already).
    virtual void DecHeightByFootnotes(int32_t& /*height*/, bool& /*separatorCounted*/) {}
    // Removes the footnotes of the piece's content from the list.
    virtual void RemoveAllFootnotes(std::unique_ptr<TDVFootnoteRefList>& /*footnotes*/, int32_t& /*freeHeight*/,
                                    bool /*countFootnotes*/) {}
};

class TDVRectItemInfo;

// A picture or control printed in pieces. Sizes ignore SetSize.
class TDVMultiImagePrintInfo : public TDVMultiDrawItemInfo {
public:
    TDVMultiImagePrintInfo(TDVRectItemInfo* item, TDVStyle* style, const TDVResolutionInfo& r);
    TDVRectItemInfo* Item;

    void SetSize(int32_t, int32_t) override {}
    // The picture keeps the resolution it was made with.
    bool InitSplit(const TDVResolutionInfo& r) override;
    bool CanSplitFirst(int32_t room, const TDVResolutionInfo& r, bool firstOnPage, bool separatorCounted,
                       bool countFootnotes) override;
    // Raises EDocViewError (InternalPrintingError) before InitSplit.
    bool SplitAt(int32_t room, const TDVResolutionInfo& r, bool firstOnPage,
                 std::unique_ptr<TDVFootnoteRefList>& footnotes, int32_t& freeHeight, bool countFootnotes) override;

private:
    int32_t ImageHeight() const;
    bool PrintsToBitmap() const;
    // The largest screen length that prints no taller than room device pixels.
    int64_t ScreenRoom(int32_t room) const;
    TDVStyle* style_;
    TDVResolutionInfo res_;
};

// ---------------------------------------------------------------------------
// Pictures

class TDVGraphicItemInfo : public TDVRectItemInfo {
public:
    explicit TDVGraphicItemInfo(TDVDocumentHooks* data = nullptr);
    // Takes the picture.
    TDVGraphicItemInfo(TDVDocumentHooks* data, std::unique_ptr<platform::TGraphic> graphic, uint8_t vAlign);
    ~TDVGraphicItemInfo() override;
    DV_ITEM_CLASS(TDVGraphicItemInfo)

    std::unique_ptr<TDVAnimator> Animator;
    bool Resizable = true;
    std::unique_ptr<platform::TGraphic> Image;
    std::unique_ptr<platform::TGraphic> ImageCopy;
    int32_t ImageWidth = 0;
    int32_t ImageHeight = 0;
    int32_t Interval = 0;
    bool NoHTMLImageSize = false;
    std::string Alt;
    std::string ImageFileName;

    const platform::TGraphic* GetGraphic() const override { return Image.get(); }
    int GetImageWidth(TDVStyle&) const override { return ImageWidthPx(); }
    int GetImageHeight(TDVStyle&) const override { return ImageHeightPx(); }
    int ImageWidthPx() const;
    int ImageHeightPx() const;
    int GetWidth(TDVStyle&) const override;
    int GetHeight(TDVStyle&) const override;
    int GetMinWidth(const TDVResolutionInfo* r, TCanvas* canvas, TDVDocumentHooks* data) override;
    bool GetBoolProperty(int code) const override;
    bool GetStyledBoolProperty(int code, TDVStyle& style) const override;
    void CopyItemFields(const TCustomDVItemInfo& source) override;
    void UpdateAnimator(TCustomDVItemInfo* source, TDVDocumentHooks* data) override;
    void PrepareAnimation(TDVDocumentHooks* data) override;
    void MovingToUndoList(int itemNo, TDVDocumentHooks* data) override;
    bool WriteIntAttribute(int number, int32_t value) override;
    bool ReadIntAttribute(int number, int32_t& value) const override;
    bool WriteStrAttribute(int number, const std::string& text) override;
    bool ReadStrAttribute(int number, std::string& text) const override;
    int GetDVFExtraPropertyCount() const override;
    void SaveDVFExtraProperties(TStream& stream) const override;
    // "VAlign" (read back as one integer, 0 when absent).
    std::string GetDVFHeaderTail(TDVDocumentHooks* data) const override;
    bool ReadDVFHeaderTail(std::string_view rest, TDVDocumentHooks* data) override;
    void BeginDVFRead(int saveType) override { dvfSaveType_ = saveType; }
    // Name; with a body the class name, the extra properties and the picture
    // (hex line, or binary block with dvfoSaveBinary); without, the extra
    // properties (the document's picture hook supplies the picture).
    void WriteDVFRecord(TStream& stream, TDVDocumentHooks* data, int itemNo, int32_t paraNo,
                        const std::string& text, bool forceContinue) const override;
    bool ReadDVFLine(std::string_view line, TDVDocumentHooks* data, int lineIndex, int lineCount) override;
    int GetDVFNameLine() const override { return 0; }
    std::unique_ptr<TDVDrawLineInfo> CreatePrintingDrawItem(TDVDocumentHooks* data,
                                                            const TDVResolutionInfo& r) override;
    void Paint(int x, int y, TCanvas& canvas, uint32_t state, TDVStyle& style,
               const TDVDrawLineInfo* drawItem) override;
    bool PrintToBitmap(platform::TBitmap& bitmap, bool preview, TDVDocumentHooks* data,
                       const TDVDrawLineInfo* drawItem, int part, TDVColorMode colorMode) override;
    void Print(TCanvas& canvas, int x, int y, int x2, bool preview, bool correction, const TDVResolutionInfo& r,
               TDVStyle& style, const TDVDrawLineInfo* drawItem, TDVColorMode colorMode,
               TDVDocumentHooks* data) override;
    void WriteRTF(TStream& stream, TDVDocumentHooks* data, int itemNo, const std::string& text,
                  TDVRTFSaveInfo& info) override;
    void WriteHTML(TStream& stream, TDVDocumentHooks* data, int itemNo, const std::string& text,
                   TDVHTMLSaveInfo& info) override;

private:
    int dvfSaveType_ = 0;
    std::string dvfClassName_;
};

class TDVHotGraphicItemInfo : public TDVGraphicItemInfo {
public:
    explicit TDVHotGraphicItemInfo(TDVDocumentHooks* data = nullptr);
    TDVHotGraphicItemInfo(TDVDocumentHooks* data, std::unique_ptr<platform::TGraphic> graphic, uint8_t vAlign);
    DV_ITEM_CLASS(TDVHotGraphicItemInfo)

    bool GetStyledBoolProperty(int code, TDVStyle& style) const override;
    void FireJump(TDVDocumentHooks* data) override;
};

// ---------------------------------------------------------------------------
// Controls

class TDVControlItemInfo : public TDVRectItemInfo {
public:
    explicit TDVControlItemInfo(TDVDocumentHooks* data = nullptr);
    // Takes the control.
    TDVControlItemInfo(TDVDocumentHooks* data, std::unique_ptr<platform::TDocControl> control, uint8_t vAlign);
    ~TDVControlItemInfo() override;
    DV_ITEM_CLASS(TDVControlItemInfo)

    bool Resizable = false;
    bool Visible = true;
    std::unique_ptr<platform::TDocControl> Control;
    int32_t PercentWidth = 0;

    int GetImageWidth(TDVStyle&) const override { return Control ? Control->Width() : 0; }
    int GetImageHeight(TDVStyle&) const override { return Control ? Control->Height() : 0; }
    int GetWidth(TDVStyle&) const override;
    int GetHeight(TDVStyle&) const override;
    int GetMinWidth(const TDVResolutionInfo* r, TCanvas* canvas, TDVDocumentHooks* data) override;
    bool GetBoolProperty(int code) const override;
    bool GetStyledBoolProperty(int code, TDVStyle& style) const override;
    void CopyItemFields(const TCustomDVItemInfo& source) override;
    void MoveTo(int x, int y, bool redraw) override;
    // spacing gets the spacing in the units of the draw item.
    void AdjustToDocWidthEx(int docWidth, TDVDrawLineInfo* drawItem, const TDVResolutionInfo* r, bool printing,
                            int& spacing);
    // The layout's one sizing call: a percent-wide control follows the width.
    void AdjustToDocWidth(TCanvas& canvas, TDVStyle& style, int docWidth, const TDVResolutionInfo* r,
                          TDVDrawLineInfo* printDrawItem, bool force, bool printing, int& descent,
                          int& height) override;
    void Inserting(TDVDocumentHooks* data, std::string& text, bool loading) override;
    void MovingToUndoList(int itemNo, TDVDocumentHooks* data) override;
    void MovingFromUndoList(int itemNo, TDVDocumentHooks* data) override;
    // control: the document control itself, or the window control behind it.
    bool OwnsControl(const void* control) const override {
        return control != nullptr && (control == Control.get() ||
                                      (Control && Control->Wraps(static_cast<const platform::TControl*>(control))));
    }
    void FocusItemControl() override;
    bool WriteIntAttribute(int number, int32_t value) override;
    bool ReadIntAttribute(int number, int32_t& value) const override;
    int GetDVFExtraPropertyCount() const override;
    void SaveDVFExtraProperties(TStream& stream) const override;
    std::string GetDVFHeaderTail(TDVDocumentHooks* data) const override;
    bool ReadDVFHeaderTail(std::string_view rest, TDVDocumentHooks* data) override;
    void BeginDVFRead(int saveType) override { dvfSaveType_ = saveType; }
    // Name and extra properties; the document's control hook supplies the
    // control when it is read.
    void WriteDVFRecord(TStream& stream, TDVDocumentHooks* data, int itemNo, int32_t paraNo,
                        const std::string& text, bool forceContinue) const override;
    bool ReadDVFLine(std::string_view line, TDVDocumentHooks* data, int lineIndex, int lineCount) override;
    int GetDVFNameLine() const override { return 0; }
    std::unique_ptr<TDVDrawLineInfo> CreatePrintingDrawItem(TDVDocumentHooks* data,
                                                            const TDVResolutionInfo& r) override;
    void Paint(int x, int y, TCanvas& canvas, uint32_t state, TDVStyle& style,
               const TDVDrawLineInfo* drawItem) override;
    bool PrintToBitmap(platform::TBitmap& bitmap, bool preview, TDVDocumentHooks* data,
                       const TDVDrawLineInfo* drawItem, int part, TDVColorMode colorMode) override;
    void GetPlainText(std::string& text, TDVDocumentHooks* data, int itemNo, int lineWidthChars,
                      bool unicode) const override;
    void WriteRTF(TStream& stream, TDVDocumentHooks* data, int itemNo, const std::string& text,
                  TDVRTFSaveInfo& info) override;
    void WriteHTML(TStream& stream, TDVDocumentHooks* data, int itemNo, const std::string& text,
                   TDVHTMLSaveInfo& info) override;

private:
    int dvfSaveType_ = 0;
};

// "{\pict...}" of a picture (nothing without one). imageWidth/imageHeight
// above 0 scale it; an animator that exports its frame is written instead.
void WritePictureRTF(TStream& stream, const platform::TGraphic* graphic, int imageWidth, int imageHeight,
                     TDVAnimator* animator, uint32_t rtfOptions, double twipsPerPixel);
// A metafile's size in hundredths of a millimetre from its header (0 when unknown).
bool MetafileSizeMM100(const platform::TGraphic& metafile, int64_t& width, int64_t& height);
// Registers the item kinds that are not built into the item unit itself
// (pictures, hot pictures, controls, list markers) and the registered kinds
// (labels, sequence items, notes) for their style numbers.
// Programs call it once at start-up, before any document is read or built;
// calling it again does no harm. Until it is called, those style numbers
// create nothing.
void RegisterStandardItemTypes();

}  // namespace richtext
