// The document view: a scrolling control that shows one document. Every
// document operation goes to its document data, which answers settings and
// events from this control. TDocView is the control as forms use it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "richtext/model/DVBack.h"
#include "richtext/view/DVDVData.h"
#include "richtext/view/DVScroll.h"

namespace platform {
class TStream;
class TStringList;
}  // namespace platform

namespace richtext {

class TDVDocParameters;
class TDVRTFReaderProperties;
class TDVSmartPopupProperties;
class TCustomDocView;

enum class TDVAnimationMode : uint8_t { dvaniDisabled, dvaniManualStart, dvaniOnFormat };
// When live spelling starts: by the program (StartLiveSpelling), or also
// after each change of an editor's document.
enum class TDVLiveSpellingMode : uint8_t { dvlspManualStart, dvlspOnChange };

// Private messages posted to a view: a notification of a nested editor
// (payload: a message-data object) and the deferred drag start.
inline constexpr uint32_t WM_USER = 0x0400;
inline constexpr uint32_t WM_DVEVENT = WM_USER + 15;
inline constexpr uint32_t WM_DVDRAGDROP = WM_USER + 16;

// The text messages a view answers, by their Windows numbers.
inline constexpr uint32_t WM_SETTEXT = 0x000C;
inline constexpr uint32_t WM_GETTEXT = 0x000D;
inline constexpr uint32_t WM_GETTEXTLENGTH = 0x000E;
inline constexpr uint32_t EM_GETSEL = 0x00B0;
inline constexpr uint32_t EM_SETSEL = 0x00B1;
inline constexpr uint32_t EM_GETTEXTRANGE = WM_USER + 75;

// Notifications posted by nested editors, each with its kind first.
class TDVMessageData : public platform::TMessagePayload {
public:
    explicit TDVMessageData(uint8_t kind = 0) : Kind(kind) {}
    uint8_t Kind;
};
class TDVClickMessageData : public TDVMessageData {
public:
    TDVClickMessageData() : TDVMessageData(4) {}
};
class TDVDblClickMessageData : public TDVMessageData {
public:
    TDVDblClickMessageData() : TDVMessageData(0) {}
    std::string ClickedWord;
    int32_t StyleNo = 0;
};
class TDVJumpMessageData : public TDVMessageData {
public:
    TDVJumpMessageData() : TDVMessageData(1) {}
    int32_t ID = 0;
};
class TDVMouseMoveMessageData : public TDVMessageData {
public:
    explicit TDVMouseMoveMessageData(uint8_t kind = 6) : TDVMessageData(kind) {}
    int32_t X = 0, Y = 0;
    int32_t ItemNo = -1;
    platform::TShiftState Shift = 0;
};
class TDVMouseUpDownMessageData : public TDVMouseMoveMessageData {
public:
    explicit TDVMouseUpDownMessageData(uint8_t kind = 3) : TDVMouseMoveMessageData(kind) {}
    platform::TMouseButton Button = platform::TMouseButton::mbLeft;
};
// A drag in a nested editor: kind 7 a drag passing over it (Obj the editor
// as the target), kind 8 a drag of its selection beginning (Obj the editor
// as the source); the point in the view's client coordinates, the MK_* keys
// and buttons held.
class TDVDNDMessageData : public TDVMessageData {
public:
    explicit TDVDNDMessageData(uint8_t kind = 7) : TDVMessageData(kind) {}
    int32_t X = 0, Y = 0;
    void* Obj = nullptr;
    int32_t KeyState = 0;
};

// Events of the view.
using TDVJumpEvent = std::function<void(TCustomDocView* sender, int id)>;
using TDVMouseMoveEvent = std::function<void(TCustomDocView* sender, int id)>;
using TDVMouseEvent = std::function<void(TCustomDocView* sender, platform::TMouseButton button,
                                         platform::TShiftState shift, int itemNo, int x, int y)>;
using TDVRightClickEvent =
    std::function<void(TCustomDocView* sender, const std::string& clickedWord, int styleNo, int x, int y)>;
using TDVDblClickEvent = std::function<void(TCustomDocView* sender, const std::string& clickedWord, int styleNo)>;
using TDVCheckpointEvent = std::function<void(TCustomDocView* sender, TDVCPInfo* checkpoint)>;
using TDVItemActionEvent =
    std::function<void(TCustomDocView* sender, TDVItemAction action, TCustomDVItemInfo* item, std::string& text)>;
using TDVControlActionEvent = std::function<void(TCustomDocView* sender, TDVControlAction action, int itemNo,
                                                 platform::TDocControl* control)>;
using TDVItemHintEvent =
    std::function<void(TCustomDocView* sender, TCustomDVData* data, int itemNo, std::string& hintText)>;
using TDVPaintEvent = std::function<void(TCustomDocView* sender, platform::TCanvas& canvas, bool prepaint)>;
using TDVProgressEvent = std::function<void(TCustomDocView* sender, int percent)>;
using TDVURLNeededEvent = std::function<void(TCustomDocView* sender, int itemNo, std::string& url)>;
using TDVReadHyperlinkEvent = std::function<void(TCustomDocView* sender, const std::string& target,
                                                 const std::string& extra, TDVLoadFormat format, int32_t& styleNo,
                                                 TDVTag& tag)>;
using TDVWriteHyperlinkEvent = std::function<void(TCustomDocView* sender, int jumpNo, TCustomDVData* data,
                                                  int itemNo, TDVSaveFormat format, std::string& target,
                                                  std::string& extra)>;
using TDVSaveItemEvent = std::function<void(TCustomDocView* sender, TDVSaveFormat format, TCustomDVItemInfo* item,
                                            std::string& text, bool& doDefault)>;
using TDVSaveComponentEvent = std::function<void(TCustomDocView* sender, platform::TDocControl* control,
                                                 TDVSaveFormat format, std::string& text)>;
using TDVPictureNeededEvent =
    std::function<void(TCustomDocView* sender, const std::string& name, const TDVTag& tag,
                       std::unique_ptr<platform::TGraphic>& graphic)>;
using TDVControlNeededEvent =
    std::function<void(TCustomDocView* sender, const std::string& name, const TDVTag& tag,
                       std::unique_ptr<platform::TDocControl>& control)>;
using TDVImageListNeededEvent =
    std::function<void(TCustomDocView* sender, int32_t tag, platform::TCustomImageList*& imageList)>;
using TDVHTMLSaveImageEvent = std::function<void(TCustomDocView* sender, int itemNo, const TDVHTMLSaveInfo& info,
                                                 std::string& location, bool& doDefault)>;
using TDVSaveImage2Event = std::function<void(TCustomDocView* sender, const platform::TGraphic& graphic,
                                              TDVHTMLSaveInfo& info, std::string& fileName, bool& doDefault)>;
using TDVSaveRTFExtraEvent = std::function<void(TCustomDocView* sender, TDVRTFSaveArea area, const void* object,
                                                std::string& rtfCode)>;
using TDVSaveHTMLExtraEvent =
    std::function<void(TCustomDocView* sender, TDVHTMLSaveArea area, bool css, std::string& htmlCode)>;
// The host's HTML at a paragraph start or end written by an HTML body.
using TDVSaveParaToHTMLEvent = std::function<void(TCustomDocView* sender, TCustomDVData* data, int itemNo,
                                                  bool paraStart, bool css, std::string& htmlCode)>;
using TDVImportPictureEvent = std::function<void(TCustomDocView* sender, const std::string& location,
                                                 std::unique_ptr<platform::TGraphic>& graphic, bool& invalid)>;
using TDVAddStyleEvent = std::function<void(TCustomDocView* sender, TCustomDVInfo* style)>;
using TDVContextPopupEvent =
    std::function<void(TCustomDocView* sender, int x, int y, bool& handled)>;
using TDVFormatCanvasEvent = std::function<void(TCustomDocView* sender, platform::TCanvas*& canvas)>;
// A nested editor's repaint that reaches the view holding it.
using TDVRepaintEvent = std::function<void(TCustomDocView* sender, int a, int b)>;

// Live spelling: whether word (UTF-8) in text style styleNo is misspelt.
// Called on the spelling thread.
using TDVSpellingCheckEvent =
    std::function<void(TCustomDocView* sender, const std::string& word, int styleNo, bool& misspelled)>;

class TDVWordEnumThread;
class TDVAnimatorList;
class TDVAnimator;

// The view's data class: makes the document data for a view.
using TDVDataFactory = std::function<std::unique_ptr<TDocViewDVData>(TCustomDocView* view)>;

// Something that refers to a view without owning it (a print component
// that shares its items) and lets go when the view is destroyed.
class TDVViewFreeNotify {
public:
    virtual void ViewDestroying(TCustomDocView* view) = 0;

protected:
    ~TDVViewFreeNotify() = default;
};

class TCustomDocView : public TDVScroller {
public:
    // dataClass: the most derived view's data (nullptr: TDocViewDVData).
    explicit TCustomDocView(platform::TWinControl* parent, TDVDataFactory dataClass = nullptr);
    ~TCustomDocView() override;

    // The data class the view was made with.
    const TDVDataFactory& GetDataClass() const { return dataClass_; }
    TDocViewDVData& DVData() const { return *data_; }

    // --- Facade ---
    void Format();
    void Reformat();
    void Clear();
    virtual void ResetLayout();
    void AddItem(const std::string& name, std::unique_ptr<TCustomDVItemInfo> item);
    void AddStyledText(const std::string& text, int styleNo, int paraNo);
    void AddMultilineText(const std::string& text, int styleNo, int firstParaNo, int otherParaNo);
    void AddMultilineTextA(const std::string& text, int styleNo, int firstParaNo, int otherParaNo);
    void AddPicture(const std::string& name, std::unique_ptr<platform::TGraphic> graphic, int paraNo,
                    uint8_t vAlign);
    // Appends RTF read from the stream; true when it was read without error.
    bool AppendRTF(platform::TStream& stream);
    bool WriteRTF(platform::TStream& stream, bool selectionOnly);
    bool WriteDVF(platform::TStream& stream, bool selectionOnly);
    virtual void ApplyLayout(const TDVLayoutInfo& layout);
    bool WriteText(platform::TStream& stream, int lineWidth, bool selectionOnly, bool fromRoot);
    bool WriteTextW(platform::TStream& stream, int lineWidth, bool selectionOnly, bool fromRoot);
    virtual std::string SaveImageForHTML(const platform::TGraphic& graphic, TDVHTMLSaveInfo& info);
    void Deselect();
    void SelectAll();
    bool HasSelection();
    // Selection in item coordinates (see the data's SelectRange) and the
    // picture of the one item it covers (nullptr: none).
    void SelectRange(int startItemNo, int startOffs, int endItemNo, int endOffs);
    const platform::TGraphic* GetSelectedImage();
    // Ctrl+C, Ctrl+Insert and the copy command: the selection goes to the
    // clipboard with the view's colour and background (GetColor); an open
    // in-place editor copies its own. False, with the clipboard untouched,
    // without a selection.
    bool CopyToClipboard();
    int ItemCount() const { return data_->ItemListCount(); }
    int GetItemStyle(int itemNo) const { return data_->ItemStyleNo(itemNo); }
    int GetItemPara(int itemNo) const { return data_->ItemParaNo(itemNo); }
    std::string GetItemText(int itemNo) const { return data_->ItemTextAnsi(itemNo); }
    TCustomDVItemInfo* GetItem(int itemNo) const { return data_->GetItem(itemNo); }
    int GetDocumentHeight() const { return data_->DocumentHeight; }
    void ClearSoftPageBreaks();
    // With redraw the control repaints; a background repainted on scrolling
    // makes an open in-place editor repaint too.
    virtual void RefreshChain(bool redraw);
    // Copies the event handlers of source (an in-place editor takes its
    // host's); an editor also copies its own.
    virtual void AssignProperties(const TCustomDocView& source);
    void StartAnimation();
    void StopAnimation();
    void ResetAnimation();
    bool Animating() const { return animating_; }
    // The animators this view steps (nullptr until the first one).
    TDVAnimatorList* Animators() const { return animators_.get(); }
    // Holds an animator of a picture of the document; false when refused.
    bool InsertAnimator(TDVAnimator* animator);
    // Every animator back to its first frame.
    void ResetAnimators();
    // Lets go of every animator (their pictures keep them).
    void DetachAnimators();

    // --- Text messages ---
    // A plain text control's view of the document (UTF-16, counted as the
    // linear positions count). Answered only while Flags holds 0x0800 and
    // the view is not being destroyed; otherwise each answers 0 and changes
    // nothing.
    bool AnswersTextMessages() const { return (flags_ & 0x0800) != 0 && !destroying_; }
    // The selection's start and end (start <= end), written when asked for
    // even beyond 65,535 (saturated to 32 bits); the answer packs start in
    // its low and end in its high 16 bits, or is -1 when either is beyond
    // 65,535.
    int64_t EMGetSel(int32_t* start, int32_t* end);
    // start -1 deselects; start 0 with end -1 selects everything; otherwise
    // both ends are clamped to 0..length and the range between is selected
    // (nothing happens when the ends lie in different documents, such as a
    // table cell and its outside). Answers 0.
    int64_t EMSetSel(int64_t start, int64_t end);
    // The text from cpMin to cpMax (to the end when cpMax < 0) into buffer,
    // which holds bufferSize code units: at most bufferSize - 1 of them and
    // a terminating zero. Answers the number of units copied; 0 without a
    // buffer or room.
    int64_t EMGetTextRange(int32_t cpMin, int32_t cpMax, char16_t* buffer, int32_t bufferSize);
    // The document's length; 0 for a document without items.
    int64_t WMGetTextLength();
    // The text from the start, at most bufferSize - 1 units and a zero;
    // answers the units copied (0 for no room or an empty document).
    int64_t WMGetText(char16_t* buffer, int32_t bufferSize);
    // A non-empty text replaces the document: lines become paragraphs of
    // text style 0 and paragraph style 0, laid out at once. Answers 1 then,
    // 0 for an empty text (nothing changes).
    int64_t WMSetText(std::u16string_view text);
    // Messages without buffers by number: EM_GETSEL (the packed answer
    // only), EM_SETSEL (wParam start, lParam end, as 32-bit integers),
    // WM_GETTEXTLENGTH. Any other message answers 0; descendants answer
    // their own and call this for the rest.
    virtual int64_t Perform(uint32_t msg, uint64_t wParam, int64_t lParam);

    // --- Live spelling ---
    // Checks the document from its start on a background thread (a root
    // view with OnSpellingCheck and a style only); earlier results go.
    void StartLiveSpelling();
    // A table cell's document is about to be freed.
    void LiveSpellingRemoveData(TCustomDVData* data);
    // Checking goes on from (data, itemNo) when that lies at or before the
    // thread's position.
    void LiveSpellingRestartAt(TCustomDVData* data, int itemNo);
    // After count characters were inserted into (or deleted from) item
    // itemNo of data at offset (from 1), the thread stopped: the item's
    // misspelling marks follow the text and the item is checked again.
    void LiveSpellingAdjustOnInsert(TCustomDVData* data, int itemNo, int offset, int count);
    void LiveSpellingAdjustOnDelete(TCustomDVData* data, int itemNo, int offset, int count);
    // Stops the thread and lets it go on (applying a pending restart).
    void LiveSpellingRestart();
    void LiveSpellingApplyPendingRestart();
    // Ends the thread and removes every result, repainting.
    void ClearLiveSpelling();
    // Ends the thread (the document is about to change as a whole).
    void FinishLiveSpelling();
    TDVWordEnumThread* LiveSpellingThread() const { return spellThread_.get(); }
    TDVLiveSpellingMode LiveSpellingMode() const { return liveSpellingMode_; }
    void SetLiveSpellingMode(TDVLiveSpellingMode mode) { liveSpellingMode_ = mode; }

    // --- Properties ---
    TDVOptions Options() const { return options_; }
    void SetOptions(TDVOptions v) { options_ = v; }
    uint32_t RTFOptions() const { return rtfOptions_; }
    void SetRTFOptions(uint32_t v) { rtfOptions_ = v; }
    uint16_t DVFOptions() const { return dvfOptions_; }
    void SetDVFOptions(uint16_t v) { dvfOptions_ = v; }
    uint8_t DVFLoadFlags() const { return dvfLoadFlags_; }
    void SetDVFLoadFlags(uint8_t v) { dvfLoadFlags_ = v; }
    int DVFTextStylesReadMode() const { return dvfTextReadMode_; }
    void SetDVFTextStylesReadMode(int v) { dvfTextReadMode_ = v; }
    int DVFParaStylesReadMode() const { return dvfParaReadMode_; }
    void SetDVFParaStylesReadMode(int v) { dvfParaReadMode_ = v; }
    // Margins and text widths in pixels: negative values become 0 and
    // margins are bounded to 32767.
    int LeftMargin() const { return leftMargin_; }
    int RightMargin() const { return rightMargin_; }
    int TopMargin() const { return topMargin_; }
    int BottomMargin() const { return bottomMargin_; }
    int MinTextWidth() const { return minTextWidth_; }
    int MaxTextWidth() const { return maxTextWidth_; }
    void SetLeftMargin(int v);
    void SetRightMargin(int v);
    void SetTopMargin(int v);
    void SetBottomMargin(int v);
    void SetMinTextWidth(int v);
    void SetMaxTextWidth(int v);
    // The view's own colour (clNone: the style's).
    platform::TColor Color() const { return color_; }
    void SetColor(platform::TColor c);
    // Color, else the style's, else the window colour.
    platform::TColor GetColor() const;
    const std::u16string& Delimiters() const { return delimiters_; }
    void SetDelimiters(std::u16string d) { delimiters_ = std::move(d); }
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int v) { maxLength_ = v; }
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool v) { wordWrap_ = v; }
    TDVAnimationMode AnimationMode() const { return animationMode_; }
    void SetAnimationMode(TDVAnimationMode mode);
    TBackgroundStyle BackgroundStyle() const { return background_->Style; }
    void SetBackgroundStyle(TBackgroundStyle style);
    const platform::TGraphic* BackgroundBitmap() const { return background_->GetImage(); }
    void SetBackgroundBitmap(const platform::TGraphic* bitmap);
    TDVBackground& Background() const { return *background_; }
    void SetBiDiMode(TDVBiDiMode mode) override;
    TCPEventKind CPEventKind() const { return cpEventKind_; }
    void SetCPEventKind(TCPEventKind k) { cpEventKind_ = k; }
    TDVTabNavigationType TabNavigation() const { return data_->TabNavigation; }
    virtual void SetTabNavigation(TDVTabNavigationType t) { data_->TabNavigation = t; }
    platform::TTextLayout VAlign() const { return vAlign_; }
    void SetVAlign(platform::TTextLayout v);
    int FirstJumpNo() const { return data_->FirstJumpNo; }
    void SetFirstJumpNo(int v) { data_->FirstJumpNo = v; }
    TDVStyle* Style() const { return style_; }
    virtual void SetStyle(TDVStyle* style);
    // Made on first read; nullptr frees the own one, another object's
    // values are copied into it.
    // An in-place editor answers its root control's.
    virtual TDVDocParameters* DocParameters();
    void SetDocParameters(const TDVDocParameters* p);
    bool HasDocParameters() const { return docParameters_ != nullptr; }
    virtual TDVRTFReaderProperties* RTFReadProperties();
    void SetRTFReadProperties(const TDVRTFReaderProperties* p);
    bool HasRTFReadProperties() const { return rtfReadProperties_ != nullptr; }
    TDVSmartPopupProperties* SmartPopupProperties();
    bool AllowSelection() const { return (options_ & dvoAllowSelection) != 0; }
    void SetAllowSelection(bool v) { options_ = v ? options_ | dvoAllowSelection : options_ & ~dvoAllowSelection; }
    bool SingleClick() const { return (options_ & dvoSingleClick) != 0; }
    void SetSingleClick(bool v) { options_ = v ? options_ | dvoSingleClick : options_ & ~dvoSingleClick; }
    // The state set shared with the data (0x0001 hover tracking, 0x0100 a
    // root view, 0x0400 handed to the font cache, 0x0800 text messages).
    uint16_t Flags() const { return flags_; }
    void SetFlags(uint16_t f) { flags_ = f; }
    // The vertical unit; refused below 1 and, with the vertical bar shown,
    // when the document would need more than 32000 units.
    void SetVSmallStep(int step) override;
    // Prefix and options of pictures saved with HTML.
    std::string HTMLSaveImagesPrefix;
    uint16_t HTMLSaveOptions = 0;
    std::string NoteText() const { return data_->NoteText; }

    // The cursor the view shows where nothing else is wanted.
    platform::TCursor Cursor() const { return cursor_; }
    void SetCursor(platform::TCursor c);
    // The cursor shown now (hyperlinks and margins change it for a while).
    void SetWidgetCursor(platform::TCursor c) { platform::TControl::SetCursor(c); }

    // The program-wide switch of scrolling while selecting with the mouse.
    static bool AutoScrollWhileSelecting;

    // --- Events ---
    TDVJumpEvent OnJump;
    TDVMouseMoveEvent OnDVMouseMove;
    TDVMouseEvent OnDVMouseDown;
    TDVMouseEvent OnDVMouseUp;
    TDVRightClickEvent OnDVRightClick;
    TDVDblClickEvent OnDVDblClick;
    TDVCheckpointEvent OnCheckpointVisible;
    TDVItemActionEvent OnItemAction;
    TDVControlActionEvent OnControlAction;
    TDVItemHintEvent OnItemHint;
    TDVPaintEvent OnPaint;
    TDVProgressEvent OnProgress;
    TDVURLNeededEvent OnURLNeeded;
    TDVReadHyperlinkEvent OnReadHyperlink;
    TDVWriteHyperlinkEvent OnWriteHyperlink;
    TDVSaveItemEvent OnSaveItemToFile;
    TDVSaveComponentEvent OnSaveComponentToFile;
    TDVPictureNeededEvent OnDVFPictureNeeded;
    TDVControlNeededEvent OnDVFControlNeeded;
    TDVImageListNeededEvent OnDVFImageListNeeded;
    TDVHTMLSaveImageEvent OnHTMLSaveImage;
    TDVSaveImage2Event OnSaveImage2;
    TDVSaveRTFExtraEvent OnSaveRTFExtra;
    TDVSaveHTMLExtraEvent OnSaveHTMLExtra;
    TDVSaveParaToHTMLEvent OnSaveParaToHTML;
    TDVImportPictureEvent OnImportPicture;
    TDVAddStyleEvent OnAddStyle;
    platform::TNotifyEvent OnSelect;
    platform::TNotifyEvent OnCopy;
    TDVContextPopupEvent OnContextPopup;
    TDVSpellingCheckEvent OnSpellingCheck;
    // Unpublished: the measuring canvas, direction changes, the repaint of
    // a nested editor, the pointer position and the hint.
    TDVFormatCanvasEvent OnGetFormatCanvas;
    platform::TNotifyEvent OnBiDiModeChange;
    TDVRepaintEvent OnRepaint;
    std::function<void(TCustomDocView* sender, int& x, int& y)> OnGetPointerPosition;
    std::function<void(TCustomDocView* sender, const std::string& hint)> OnHint;

    // --- The window ---
    void Paint(platform::TCanvas& canvas) override;
    void Invalidate();
    void Update();
    virtual platform::TCanvas* GetFormatCanvas();
    void MouseDown(platform::TMouseButton button, platform::TShiftState shift, int x, int y) override;
    void MouseUp(platform::TMouseButton button, platform::TShiftState shift, int x, int y) override;
    void MouseMove(platform::TShiftState shift, int x, int y) override;
    void DblClick() override;
    void Resize() override;
    bool ContextMenuRequest(int x, int y, bool byKeyboard) override;
    // The pointer left the control: the item under it is no longer hovered.
    void MouseLeave();
    void MouseLeft() override { MouseLeave(); }
    // Runs the control's mouse move at the pointer, when the pointer is inside.
    void GenerateMouseMove();
    bool WantsDialogKey(uint16_t key) const override;
    void DeliverMessage(platform::TPostedMessage& message) override;
    void TimerTick(unsigned id) override;

    // Timer 1: scrolling while the left button is down outside the window.
    void StartScrollTimer(bool slow);
    void StopScrollTimer();
    bool ScrollTimerActive() const { return scrollTimerActive_; }
    // Timer 1 for a drag passing over the view, with no button of this
    // view held: each tick scrolls by the steps given (-10, -1, 0, 1, 10 per
    // axis, as AutoScrollStep gives them) and then calls DragScrolled. A
    // call while it runs changes the steps; it runs until StopDragScroll.
    void StartDragScroll(int dx, int dy);
    void StopDragScroll();
    bool DragScrolling() const { return dragScroll_; }
    // The pending steps of the two axes (-10, -1, 0, 1, 10).
    int PendingScrollX() const { return scrollDX_; }
    int PendingScrollY() const { return scrollDY_; }
    // The step for a pointer coordinate against a client extent.
    static int AutoScrollStep(int coord, int extent);

    bool Destroying() const { return destroying_; }
    // Told once, first thing in the destructor; each client at most once.
    void AddFreeNotification(TDVViewFreeNotify* client);
    void RemoveFreeNotification(TDVViewFreeNotify* client);

protected:
    void KeyDown(uint16_t& key, platform::TShiftState shift) override;
    void FocusEntered() override;
    void FocusLeft() override;
    bool TabFromChild(platform::TWinControl& child, bool forward) override;
    // The layout worker: FormatDocument with the five flags.
    void FormatWorker(bool keepPosition, bool force, bool noScroll, bool noCaching, bool flag2);
    // The background changed: repaint mode, the data, the repaint.
    void BackgroundChanged();
    void FocusChanged();
    // Checkpoints scrolled into view are reported.
    void DoVScrolled() override;
    // The editor being replaced: its document deselected unless this view
    // is going, and the item it edits told.
    void InplaceEditorClosing(TDVScroller& editor, TCustomDVItemInfo* item, bool destroying) override;
    // The two drag notifications a nested editor may post: a drag over it
    // (kind 7) and a drag of its selection beginning (kind 8); the point in
    // this view's client coordinates, keyState the MK_* bits.
    virtual void DragOverFromEditor(void* /*target*/, int /*x*/, int /*y*/, int /*keyState*/) {}
    virtual void DragDropFromEditor(void* /*source*/, int /*x*/, int /*y*/, int /*keyState*/) {}
    // A context-menu hook of the editor; false here.
    virtual bool ContextPopupHook(int /*x*/, int /*y*/) { return false; }
    // A tick of the drag scroll scrolled the view (the drop caret follows).
    virtual void DragScrolled() {}

private:
    friend class TDocViewDVData;
    friend class TDVSpellingHold;
    TCustomDocView* OutermostView();
    void SetAnimationTimer(int64_t ms);

    TDVDataFactory dataClass_;
    std::unique_ptr<TDVBackground> background_;
    std::unique_ptr<TDocViewDVData> data_;
    std::unique_ptr<TDVDocParameters> docParameters_;
    std::unique_ptr<TDVRTFReaderProperties> rtfReadProperties_;
    std::unique_ptr<TDVSmartPopupProperties> smartPopupProperties_;
    std::unique_ptr<platform::TStringList> strings_;
    std::unique_ptr<TDVWordEnumThread> spellThread_;
    std::unique_ptr<TDVAnimatorList> animators_;
    TDVStyle* style_ = nullptr;
    TDVOptions options_ = 0;
    uint32_t rtfOptions_ = 0;
    uint16_t dvfOptions_ = 0;
    uint8_t dvfLoadFlags_ = 0;
    int dvfTextReadMode_ = dvf_sInsertMerge;
    int dvfParaReadMode_ = dvf_sInsertMerge;
    int leftMargin_ = 5, rightMargin_ = 5, topMargin_ = 5, bottomMargin_ = 5;
    int minTextWidth_ = 0, maxTextWidth_ = 0;
    platform::TColor color_ = platform::clNone;
    platform::TCursor cursor_ = platform::crDefault;
    std::unique_ptr<platform::TCanvas> formatCanvas_;
    std::u16string delimiters_;
    int maxLength_ = 0;
    bool wordWrap_ = true;
    TDVAnimationMode animationMode_ = TDVAnimationMode::dvaniManualStart;
    TDVLiveSpellingMode liveSpellingMode_ = TDVLiveSpellingMode::dvlspManualStart;
    TCPEventKind cpEventKind_ = TCPEventKind::cpeNone;
    platform::TTextLayout vAlign_ = platform::TTextLayout::tlTop;
    uint16_t flags_ = 0x0D03;
    bool scrollTimerActive_ = false;
    bool dragScroll_ = false;
    int scrollDX_ = 0, scrollDY_ = 0;
    bool animating_ = false;
    bool animationTimerActive_ = false;
    bool destroying_ = false;
    bool focusInside_ = false;
    bool importPictureInvalid_ = false;
    std::vector<TDVViewFreeNotify*> freeNotify_;
};

class TDocView : public TCustomDocView {
public:
    explicit TDocView(platform::TWinControl* parent, TDVDataFactory dataClass = nullptr)
        : TCustomDocView(parent, std::move(dataClass)) {}
};

}  // namespace richtext
