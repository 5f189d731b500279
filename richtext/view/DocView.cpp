/*
 * Ties a rich-text document, held in data_, to a window: mouse, keyboard, focus, timer and posted
 * events enter here, and the data object does the layout, painting and selection. Content calls
 * change the data without laying it out; a layout comes from FormatWorker, which Format, Reformat
 * and Resize run with different arguments. Two window timers drive scrolling and animation, and
 * TimerTick sends each to its own branch. A spelling thread works on the same document, so content
 * calls hold it while they change items. The destructor raises destroying_ first, and many entry
 * points test it so that callbacks arriving during teardown do nothing.
 */
#include "richtext/view/DocView.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/rtl/Classes.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/DocControls.h"
#include "richtext/model/DVDocParams.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVRTFReaderProps.h"
#include "richtext/model/DVUni.h"
#include "richtext/view/DVAnimate.h"
#include "richtext/view/DVPopup.h"
#include "richtext/view/DVThread.h"
#include "richtext/view/LinearPositions.h"

namespace richtext {

using platform::TMouseButton;
using platform::TShiftState;

// Shared by all views. StartScrollTimer reads it; StartDragScroll sets its timer directly and so
// scrolls whatever the value.
bool TCustomDocView::AutoScrollWhileSelecting = true;

namespace {

// The two ids must differ, since TimerTick tells scrolling from animation by the id alone.
constexpr unsigned kScrollTimer = 1;
constexpr unsigned kAnimationTimer = 2;
constexpr int kMaxMargin = 32767;

// A space, .;,:(){}"/\<>!?[], the curly quotes, -+*=, the no-break space and
// the low double quote, as Windows-1252 codes.
const char16_t kDefaultDelimiters[] = u" .;,:(){}\"/\\<>!?[]\u0091\u0092\u0093\u0094-+*=\u00A0\u0084";

}  // namespace

// The view's own changes of the document: the spelling thread stops before
// and goes on after.
class TDVSpellingHold {
public:
    // The thread pointer is taken once, so spellThread_ must not be reset or replaced while a hold
    // is alive. A view that never started spelling has no thread, and the hold then does nothing.
    explicit TDVSpellingHold(TCustomDocView& view) : thread_(view.spellThread_.get()) {
        if (thread_ != nullptr) thread_->Stop(false);
    }
    // Runs on every way out of the scope, an early return or an exception included, so the thread
    // is not left stopped.
    ~TDVSpellingHold() {
        if (thread_ != nullptr) thread_->Continue();
    }
    // A copy would call Continue a second time for a single Stop.
    TDVSpellingHold(const TDVSpellingHold&) = delete;
    TDVSpellingHold& operator=(const TDVSpellingHold&) = delete;

private:
    TDVWordEnumThread* thread_;
};

// The steps depend on each other: the default factory is filled in before it is called.
TCustomDocView::TCustomDocView(platform::TWinControl* parent, TDVDataFactory dataClass)
    : TDVScroller(parent), dataClass_(std::move(dataClass)) {
    if (!dataClass_) dataClass_ = [](TCustomDocView* view) { return std::make_unique<TDocViewDVData>(view); };
    // A factory installed earlier stays in place; the bitmap one is registered just when none
    // exists.
    if (!DVAnimatorFactory) RegisterBitmapAnimator();
    formatCanvas_ = std::make_unique<platform::TCanvas>();
    background_ = std::make_unique<TDVBackground>(true);
    // The data object receives a view still under construction: options_, delimiters_ and strings_
    // are set further down, so a data factory must not read them yet.
    data_ = dataClass_(this);
    SetCursor(platform::crDefault);
    SetBounds(Left(), Top(), 100, 40);
    delimiters_ = kDefaultDelimiters;
    options_ = dvoAllowSelection | dvoScrollToEnd | dvoShowPageBreaks | dvoAutoCopyText | dvoAutoCopyDVF |
               dvoAutoCopyImage | dvoAutoCopyRTF | dvoFormatInvalidate | dvoDblClickSelectsWord |
               dvoRClickDeselects | dvoFastFormatting;
    dvfOptions_ = dvfoSavePicturesBody | dvfoSaveControlsBody | dvfoSaveBinary | dvfoSaveDocProperties |
                  dvfoLoadDocProperties;
    rtfOptions_ = dvrtfDuplicateUnicode | dvrtfSaveEMFAsWMF | dvrtfSaveJpegAsJpeg;
    SetBorderStyle(TBorderStyle::bsSingle);
    strings_ = std::make_unique<platform::TStringList>();
    SetTabStop(true);
    // Hyperlinks react to the pointer passing over them.
    SetMouseTracking(true);
}

void TCustomDocView::AddFreeNotification(TDVViewFreeNotify* client) {
    // Null and clients already listed are ignored, so one registration is held for each client and
    // one removal undoes it.
    if (client != nullptr && std::find(freeNotify_.begin(), freeNotify_.end(), client) == freeNotify_.end())
        freeNotify_.push_back(client);
}

void TCustomDocView::RemoveFreeNotification(TDVViewFreeNotify* client) {
    // Does nothing for a client that is not listed, which includes one the destructor has just
    // taken off.
    freeNotify_.erase(std::remove(freeNotify_.begin(), freeNotify_.end(), client), freeNotify_.end());
}

TCustomDocView::~TCustomDocView() {
    // Nothing reaches the application's handlers from a view half taken
    // down: the timers stop, the document goes without events or repaints,
    // then the data, then the background.
    destroying_ = true;
    // Those that refer to this view let go before anything is taken down.
    while (!freeNotify_.empty()) {
        // The client leaves the list before it is called. It may then call RemoveFreeNotification
        // from ViewDestroying without disturbing the loop, and a client that registers meanwhile
        // is still reached.
        TDVViewFreeNotify* client = freeNotify_.back();
        freeNotify_.pop_back();
        client->ViewDestroying(this);
    }
    StopScrollTimer();
    KillTimer(kAnimationTimer);
    animationTimerActive_ = false;
    // Set before Clear, so that emptying the document already runs under the no-paint state.
    data_->SetState(dvfsNoPaint);
    data_->Clear();
    data_.reset();
    background_.reset();
    docParameters_.reset();
    rtfReadProperties_.reset();
    strings_.reset();
    smartPopupProperties_.reset();
}

// ---------------------------------------------------------------------------
// Facade

void TCustomDocView::FormatWorker(bool keepPosition, bool force, bool noScroll, bool noCaching, bool flag2) {
    // A small step of 0 means there is no scroll unit to lay out against, so the call is dropped
    // without an error.
    if (destroying_ || VSmallStep() == 0) return;
    // The window must exist before the layout runs; a Format called before the view was shown
    // therefore creates it here.
    HandleNeeded();
    data_->FormatDocument(keepPosition, force, noScroll, 0, GetFormatCanvas(), false, noCaching, flag2);
    // Controls placed by the layout keep their wanted top in their tag; the
    // window shows them there (bounded) from now on.
    for (int i = 0; i < data_->ItemListCount(); ++i)
        if (auto* item = dynamic_cast<TDVControlItemInfo*>(data_->GetItem(i)); item != nullptr && item->Control)
            platform::UpdateControlTop(*item->Control);
    // Comes last because checkpoint positions follow from the layout just made.
    data_->CheckCheckpointVisibility();
}

void TCustomDocView::Format() {
    // Unlike Reformat, this passes false for keepPosition and noScroll, so the old scroll position
    // is not held. It is also the one of the two that starts animations in dvaniOnFormat mode.
    FormatWorker(false, true, false, true, false);
    if (options_ & dvoFormatInvalidate) Invalidate();
    if (animationMode_ == TDVAnimationMode::dvaniOnFormat) StartAnimation();
}

void TCustomDocView::Reformat() {
    // Keeps the position and suppresses scrolling, for changes after which the reader should stay
    // at the same place.
    FormatWorker(true, true, true, true, false);
    if (options_ & dvoFormatInvalidate) Invalidate();
}

void TCustomDocView::ResetLayout() {
    // A scroll tick ends in MouseMove and so in the selection code, which must not go on extending
    // over draw lines about to be dropped.
    StopScrollTimer();
    data_->ClearDrawLines();
}

void TCustomDocView::Clear() {
    // The layout goes before the items, so no draw line is left that refers to an item already
    // removed.
    ResetLayout();
    data_->Clear();
}

// Ownership of the item passes to the data. As with the other Add calls, no layout is made here;
// the caller formats once after adding everything.
void TCustomDocView::AddItem(const std::string& name, std::unique_ptr<TCustomDVItemInfo> item) {
    TDVSpellingHold hold(*this);
    data_->AddItem(name, std::move(item));
}

void TCustomDocView::AddStyledText(const std::string& text, int styleNo, int paraNo) {
    TDVSpellingHold hold(*this);
    data_->AddStyledText(text, styleNo, paraNo);
}

void TCustomDocView::AddMultilineText(const std::string& text, int styleNo, int firstParaNo, int otherParaNo) {
    TDVSpellingHold hold(*this);
    data_->AddMultilineText(text, styleNo, firstParaNo, otherParaNo);
}

void TCustomDocView::AddMultilineTextA(const std::string& text, int styleNo, int firstParaNo, int otherParaNo) {
    TDVSpellingHold hold(*this);
    data_->AddMultilineTextA(text, styleNo, firstParaNo, otherParaNo);
}

void TCustomDocView::AddPicture(const std::string& name, std::unique_ptr<platform::TGraphic> graphic, int paraNo,
                                uint8_t vAlign) {
    TDVSpellingHold hold(*this);
    data_->AddPicture(name, std::move(graphic), paraNo, vAlign);
}

bool TCustomDocView::AppendRTF(platform::TStream& stream) {
    TDVSpellingHold hold(*this);
    // Called for its side effect: the properties object exists from here on, with its defaults
    // when nobody has set any.
    RTFReadProperties();
    // The reader answers a status code in which 0 means success, turned here into true.
    return data_->AppendRTF(stream) == 0;
}

bool TCustomDocView::WriteRTF(platform::TStream& stream, bool selectionOnly) {
    const int n = data_->ItemListCount();
    // An empty document writes nothing and answers false; the whole-document branch below also
    // relies on n being at least 1 to index the last item.
    if (n == 0) return false;
    if (selectionOnly) {
        const TDVSelectionRange sel = data_->ReadSelectionRange(true);
        // A negative item number at either end means there is no selection, which counts as
        // failure rather than as an empty file.
        if (sel.StartItemNo < 0 || sel.EndItemNo < 0) return false;
        return data_->WriteRTF(stream, "", sel.StartItemNo, sel.StartOffs, sel.EndItemNo, sel.EndOffs, true, 0, color_,
                               nullptr);
    }
    // The range runs from the start offset of item 0 to the end offset of item n - 1; with three
    // items that is items 0 to 2.
    return data_->WriteRTF(stream, "", 0, data_->ItemStartOffset(0), n - 1, data_->ItemEndOffset(n - 1), false, 0,
                           color_, nullptr);
}

bool TCustomDocView::WriteDVF(platform::TStream& stream, bool selectionOnly) {
    // Gathers the view's own settings, which the data does not hold; ApplyLayout is the reverse
    // and has to be kept in step with this list.
    TDVLayoutInfo layout;
    layout.LeftMargin = leftMargin_;
    layout.RightMargin = rightMargin_;
    layout.TopMargin = topMargin_;
    layout.BottomMargin = bottomMargin_;
    layout.MinTextWidth = minTextWidth_;
    layout.MaxTextWidth = maxTextWidth_;
    layout.BiDiMode = static_cast<uint8_t>(BiDiMode());
    return data_->WriteDVFDocument(stream, selectionOnly, color_, background_.get(), &layout);
}

// Goes through the setters so that stored values are brought into range: a left margin of 40000
// becomes 32767 and one of -5 becomes 0.
void TCustomDocView::ApplyLayout(const TDVLayoutInfo& layout) {
    SetLeftMargin(layout.LeftMargin);
    SetRightMargin(layout.RightMargin);
    SetTopMargin(layout.TopMargin);
    SetBottomMargin(layout.BottomMargin);
    SetMinTextWidth(layout.MinTextWidth);
    SetMaxTextWidth(layout.MaxTextWidth);
    // A stored direction outside the three known ones is read as unspecified.
    const TDVBiDiMode mode = layout.BiDiMode <= 2 ? static_cast<TDVBiDiMode>(layout.BiDiMode)
                                                  : TDVBiDiMode::dvbdUnspecified;
    // Keeps SetBiDiMode from calling Format in the middle of applying a layout. The selection is
    // still dropped and the event still fires if the mode changes, and the caller has to format
    // afterwards.
    data_->SetState(dvfsNoBiDiReformat);
    SetBiDiMode(mode);
    data_->ClearState(dvfsNoBiDiReformat);
}

bool TCustomDocView::WriteText(platform::TStream& stream, int lineWidth, bool selectionOnly, bool /*fromRoot*/) {
    return data_->WritePlainText(stream, selectionOnly, false, false, lineWidth, "");
}

bool TCustomDocView::WriteTextW(platform::TStream& stream, int lineWidth, bool selectionOnly, bool /*fromRoot*/) {
    return data_->WritePlainText(stream, selectionOnly, true, false, lineWidth, "");
}

std::string TCustomDocView::SaveImageForHTML(const platform::TGraphic& graphic, TDVHTMLSaveInfo& info) {
    // Passes the resolved colour from GetColor, whereas WriteRTF and WriteDVF pass color_ as set,
    // so that clNone reaches those two unchanged.
    return data_->SaveImageForHTML(graphic, GetColor(), info);
}

void TCustomDocView::Deselect() {
    data_->Deselect(nullptr, true);
    Invalidate();
}

void TCustomDocView::SelectAll() {
    data_->SelectAll();
    Invalidate();
}

bool TCustomDocView::HasSelection() { return data_->HasSelection(true, true); }

void TCustomDocView::SelectRange(int startItemNo, int startOffs, int endItemNo, int endOffs) {
    // Makes no Invalidate call of its own, unlike Deselect and SelectAll.
    data_->SelectRange(startItemNo, startOffs, endItemNo, endOffs);
}

const platform::TGraphic* TCustomDocView::GetSelectedImage() { return data_->GetSelectedImage(); }

void TCustomDocView::DoVScrolled() {
    TDVScroller::DoVScrolled();
    // data_ is null until the constructor has built it and again late in the destructor, so a
    // scroll in either phase must not reach it.
    if (!destroying_ && data_) data_->CheckCheckpointVisibility();
}

void TCustomDocView::ClearSoftPageBreaks() {
    // The answer tells whether any break was removed; without a change there is no repaint.
    if (data_->ClearSoftPageBreaks()) Invalidate();
}

void TCustomDocView::InplaceEditorClosing(TDVScroller& editor, TCustomDVItemInfo* item, bool destroying) {
    if (!destroying) {
        // The selection of an editor that lives on is dropped. One being destroyed is not asked
        // for its data, which may be gone by then.
        if (auto* view = dynamic_cast<TCustomDocView*>(&editor)) view->DVData().Deselect(nullptr, false);
    }
    // The item is told in both cases, so it can let go of its editor.
    if (item != nullptr) item->InplaceEditorClosing(destroying);
}

// The flag decides for this view alone; nested editors below it are refreshed unconditionally. The
// walk ends at the first view without full redraw, or where the child editor is not a document
// view.
void TCustomDocView::RefreshChain(bool redraw) {
    if (redraw) Refresh();
    if (!FullRedraw()) return;
    if (auto* inner = dynamic_cast<TCustomDocView*>(GetChildEditor())) inner->RefreshChain(true);
}

// Copies event handlers only: style, margins, options and content stay as they are. OnPaint,
// OnContextPopup, OnSpellingCheck and OnBiDiModeChange are not among them, and a newly added event
// needs its own line here to be carried over.
void TCustomDocView::AssignProperties(const TCustomDocView& s) {
    OnSaveComponentToFile = s.OnSaveComponentToFile;
    OnSaveItemToFile = s.OnSaveItemToFile;
    OnURLNeeded = s.OnURLNeeded;
    OnSelect = s.OnSelect;
    OnImportPicture = s.OnImportPicture;
    OnDVRightClick = s.OnDVRightClick;
    OnDVFPictureNeeded = s.OnDVFPictureNeeded;
    OnDVFImageListNeeded = s.OnDVFImageListNeeded;
    OnDVFControlNeeded = s.OnDVFControlNeeded;
    OnDVDblClick = s.OnDVDblClick;
    OnJump = s.OnJump;
    OnDVMouseMove = s.OnDVMouseMove;
    OnCopy = s.OnCopy;
    OnDVMouseDown = s.OnDVMouseDown;
    OnDVMouseUp = s.OnDVMouseUp;
    OnControlAction = s.OnControlAction;
    OnItemAction = s.OnItemAction;
    OnClick = s.OnClick;
    OnKeyDown = s.OnKeyDown;
    OnKeyUp = s.OnKeyUp;
    OnKeyPress = s.OnKeyPress;
    OnHTMLSaveImage = s.OnHTMLSaveImage;
    OnSaveImage2 = s.OnSaveImage2;
    OnDblClick = s.OnDblClick;
    OnItemHint = s.OnItemHint;
    OnReadHyperlink = s.OnReadHyperlink;
    OnGetFormatCanvas = s.OnGetFormatCanvas;
    OnGetPointerPosition = s.OnGetPointerPosition;
    OnRepaint = s.OnRepaint;
    OnHint = s.OnHint;
}

void TCustomDocView::SetAnimationTimer(int64_t ms) {
    // The lower bound of 1 turns a zero or negative delay into the shortest timer; the upper bound
    // is applied in 64 bits, before the value is narrowed to int.
    const int interval = static_cast<int>(std::clamp<int64_t>(ms, 1, TDVAnimatorList::kNoInterval));
    SetTimer(kAnimationTimer, interval);
    // Remembered so that TimerTick can compare it with NextInterval and leave the timer alone
    // while the two agree.
    if (animators_) animators_->CurrentInterval = interval;
}

void TCustomDocView::StartAnimation() {
    // Set even when there is nothing to animate yet: InsertAnimator looks at this flag and starts
    // the timer with the first animator that arrives.
    animating_ = true;
    if (animators_ && animators_->Count() > 0 && !animators_->TimerActive) {
        SetAnimationTimer(animators_->NextInterval);
        animators_->TimerActive = true;
        // The view keeps its own copy of the timer state, because the animator list can be dropped
        // or not exist at all.
        animationTimerActive_ = true;
    }
}

void TCustomDocView::StopAnimation() {
    animating_ = false;
    // Either flag is enough to stop the timer, so it does not outlive its list.
    if (animationTimerActive_ || (animators_ && animators_->TimerActive)) {
        KillTimer(kAnimationTimer);
        animationTimerActive_ = false;
        if (animators_) animators_->TimerActive = false;
    }
}

void TCustomDocView::ResetAnimation() {
    // The timer stops before the animators are freed, so no tick can step one of them. Stopping
    // also clears animating_, and animators inserted later wait for StartAnimation.
    StopAnimation();
    if (animators_) {
        animators_->ResetAll();
        animators_->FreeAll();
        animators_.reset();
    }
}

bool TCustomDocView::InsertAnimator(TDVAnimator* animator) {
    // False means the animator was not entered in the list: it was null, the view is going away,
    // or the list refused it.
    if (destroying_ || animator == nullptr) return false;
    if (!animators_) animators_ = std::make_unique<TDVAnimatorList>();
    if (!animators_->Add(animator)) return false;
    // Covers an animator that arrives after StartAnimation found nothing to do; a timer already
    // running is left with its interval.
    if (animating_ && !animators_->TimerActive) {
        SetAnimationTimer(animators_->NextInterval);
        animators_->TimerActive = true;
        animationTimerActive_ = true;
    }
    return true;
}

void TCustomDocView::ResetAnimators() {
    if (animators_) animators_->ResetAll();
}

void TCustomDocView::DetachAnimators() {
    // The timer is not stopped here. A tick that finds the list empty kills it in TimerTick.
    if (animators_) animators_->Clear();
}

// ---------------------------------------------------------------------------
// Live spelling

void TCustomDocView::StartLiveSpelling() {
    // Spelling runs for a root document that has both a handler to ask and a style; otherwise the
    // request is ignored.
    if (destroying_ || !data_->IsRoot() || !OnSpellingCheck || style_ == nullptr) return;
    if (!spellThread_) {
        spellThread_ = DVWordEnumThreadFactory ? DVWordEnumThreadFactory() : std::make_unique<TDVWordEnumThread>();
        if (!spellThread_) return;
    } else {
        // An existing thread object is stopped and used again, so that it no longer reads the
        // items while their results are cleared below.
        spellThread_->Stop(true);
    }
    int unused = 0;
    // Old results go from all items, nested ones as far as EnumItems reaches them, before the new
    // pass begins.
    data_->EnumItems([](TCustomDVData* d, int itemNo, bool&, int&, void*) { d->GetItem(itemNo)->ClearLiveSpellingResult(); },
                     unused, nullptr);
    // Init comes before Resume, so the thread has its view and starting point when it begins to
    // run.
    spellThread_->Init(this);
    spellThread_->SetPriority(platform::TThreadPriority::tpLowest);
    spellThread_->Resume();
}

void TCustomDocView::LiveSpellingRemoveData(TCustomDVData* data) {
    if (spellThread_) spellThread_->RemoveData(data);
}

void TCustomDocView::LiveSpellingRestartAt(TCustomDVData* data, int itemNo) {
    if (!spellThread_ || data == nullptr) return;
    // An editor that stopped the thread lets it go on itself.
    const bool held = spellThread_->State() == TDVWordEnumThread::stStopped;
    // The thread has to stand still while the item's flag and the restart position change.
    spellThread_->Stop(false);
    if (itemNo >= 0 && itemNo < data->ItemListCount()) {
        // Without the flag the item counts as unchecked and is looked at again when the thread
        // comes to it.
        data->GetItem(itemNo)->ItemState = static_cast<uint8_t>(data->GetItem(itemNo)->ItemState & ~dvisSpellChecked);
        // The position is moved back just when the thread has already reached this item. If it is
        // still ahead, the thread gets there in its normal course.
        if (spellThread_->IsBeforeOrAt(data, itemNo)) spellThread_->SetRestartPosition(data, itemNo, 0);
    }
    // If the thread was already stopped on entry, whoever stopped it also continues it; going on
    // here would let it run in the middle of that caller's change.
    if (!held) spellThread_->Continue();
}

namespace {

// The character at offset (from 1) of an item's text; 0 outside it.
char16_t ItemCharAt(TCustomDVData& data, int itemNo, int offset) {
    // Text is kept as bytes. A Unicode item has two for each character, low byte first: offset 3
    // gives i = 2 and reads bytes 4 and 5, so 0x41 0x04 becomes 0x0441.
    const std::string text = data.GetItemTextR(itemNo);
    const bool unicode = IsUnicodeItemText(data.GetItem(itemNo)->ItemOptions);
    if (offset < 1) return 0;
    const size_t i = static_cast<size_t>(offset - 1);
    if (unicode) {
        // Both bytes must be there; a lone last byte counts as outside the text.
        if (2 * i + 1 >= text.size()) return 0;
        return static_cast<char16_t>(static_cast<unsigned char>(text[2 * i]) |
                                     (static_cast<unsigned char>(text[2 * i + 1]) << 8));
    }
    // An 8-bit character is widened by value without a code page conversion, so 0xE9 becomes
    // 0x00E9. The unsigned cast keeps it from turning negative.
    return i < text.size() ? static_cast<char16_t>(static_cast<unsigned char>(text[i])) : 0;
}

}  // namespace

// The new characters must already be in the item's text, since each is read back from there
// through ItemCharAt.
void TCustomDocView::LiveSpellingAdjustOnInsert(TCustomDVData* data, int itemNo, int offset, int count) {
    if (data == nullptr || itemNo < 0 || itemNo >= data->ItemListCount()) return;
    TCustomDVItemInfo* item = data->GetItem(itemNo);
    // Goes character by character, with the one before it as context: offset 5 and count 3 give
    // positions 5, 6 and 7 with neighbours 4, 5 and 6. At offset 1 the neighbour is 0. The loop is
    // capped at 1048576 characters.
    for (int i = 0; i < count && i < (1 << 20); ++i) {
        const int64_t at = int64_t{offset} + i;
        // The position is summed in 64 bits, so an offset near the int limit ends the loop instead
        // of overflowing.
        if (at > INT32_MAX) break;
        const int o = static_cast<int>(at);
        item->AdjustWordPaintersOnInsert(o, ItemCharAt(*data, itemNo, o), ItemCharAt(*data, itemNo, o - 1), data);
    }
    item->ItemState = static_cast<uint8_t>(item->ItemState & ~dvisSpellChecked);
    // Sets the place to resume from; LiveSpellingApplyPendingRestart later cycles the thread if a
    // restart is pending.
    if (spellThread_ && spellThread_->IsBeforeOrAt(data, itemNo)) spellThread_->SetRestartPosition(data, itemNo, offset);
}

void TCustomDocView::LiveSpellingAdjustOnDelete(TCustomDVData* data, int itemNo, int offset, int count) {
    if (data == nullptr || itemNo < 0 || itemNo >= data->ItemListCount()) return;
    TCustomDVItemInfo* item = data->GetItem(itemNo);
    // A deletion needs no neighbouring characters, so the whole range is passed in one call,
    // unlike the insertion above.
    item->AdjustWordPaintersOnDelete(offset, count);
    item->ItemState = static_cast<uint8_t>(item->ItemState & ~dvisSpellChecked);
    if (spellThread_ && spellThread_->IsBeforeOrAt(data, itemNo)) spellThread_->SetRestartPosition(data, itemNo, offset);
}

void TCustomDocView::LiveSpellingRestart() {
    if (!spellThread_) return;
    // Stop followed by Continue is what lets the thread pick up a changed restart position.
    spellThread_->Stop(false);
    spellThread_->Continue();
}

void TCustomDocView::LiveSpellingApplyPendingRestart() {
    if (spellThread_ && spellThread_->RestartPending()) LiveSpellingRestart();
}

void TCustomDocView::FinishLiveSpelling() {
    if (!spellThread_) return;
    // The thread must have ended before its object is destroyed by the reset.
    spellThread_->Finish();
    spellThread_.reset();
}

void TCustomDocView::ClearLiveSpelling() {
    // Ending the thread first keeps it from writing new results behind the clearing below.
    FinishLiveSpelling();
    int unused = 0;
    data_->EnumItems([](TCustomDVData* d, int itemNo, bool&, int&, void*) { d->GetItem(itemNo)->ClearLiveSpellingResult(); },
                     unused, nullptr);
    // Repaints this view and then the outermost one around it. The loop ends there, because
    // OutermostView of the outermost view answers that view itself.
    for (TCustomDocView* v = this; v != nullptr;) {
        v->Invalidate();
        TCustomDocView* outer = v->OutermostView();
        v = outer != v ? outer : nullptr;
    }
}

// ---------------------------------------------------------------------------
// Properties

namespace {
int Margin(int v) { return std::clamp(v, 0, kMaxMargin); }
int TextWidthValue(int v) { return static_cast<int>(std::clamp<int64_t>(v, 0, kDVCoordLimit)); }
}  // namespace

// This setter and the five after it store the clamped value and nothing more: no layout and no
// repaint, so several can be set before one Format.
void TCustomDocView::SetLeftMargin(int v) { leftMargin_ = Margin(v); }
void TCustomDocView::SetRightMargin(int v) { rightMargin_ = Margin(v); }
void TCustomDocView::SetTopMargin(int v) { topMargin_ = Margin(v); }
void TCustomDocView::SetBottomMargin(int v) { bottomMargin_ = Margin(v); }
void TCustomDocView::SetMinTextWidth(int v) { minTextWidth_ = TextWidthValue(v); }
void TCustomDocView::SetMaxTextWidth(int v) { maxTextWidth_ = TextWidthValue(v); }

void TCustomDocView::SetColor(platform::TColor c) {
    color_ = c;
    Invalidate();
}

// Resolves clNone in two steps: the style's colour first, and the system window colour when there
// is no style.
platform::TColor TCustomDocView::GetColor() const {
    if (color_ != platform::clNone) return color_;
    if (style_ != nullptr) return style_->Color;
    return platform::clWindow;
}

void TCustomDocView::SetCursor(platform::TCursor c) {
    cursor_ = c;
    platform::TControl::SetCursor(c);
}

void TCustomDocView::SetAnimationMode(TDVAnimationMode mode) {
    animationMode_ = mode;
    // Disabling frees the animators as well; the other modes leave running animations as they are.
    if (mode == TDVAnimationMode::dvaniDisabled) ResetAnimation();
}

void TCustomDocView::SetBackgroundStyle(TBackgroundStyle style) {
    background_->Style = style;
    BackgroundChanged();
}

void TCustomDocView::SetBackgroundBitmap(const platform::TGraphic* bitmap) {
    background_->AssignImage(bitmap);
    BackgroundChanged();
}

void TCustomDocView::BackgroundChanged() {
    // During an update the calls below are skipped; whoever ends the update has to bring the
    // background up to date.
    if (destroying_ || data_->HasState(dvfsUpdating)) return;
    // A picture that stays with the window is painted again on every scroll.
    SetFullRedraw(background_->HasImage() && background_->Style != TBackgroundStyle::bsNoBitmap &&
                  background_->Style != TBackgroundStyle::bsTiledAndScrolled);
    data_->UpdateBackgroundPalette(background_.get());
    if (options_ & dvoFormatInvalidate) Invalidate();
}

void TCustomDocView::SetBiDiMode(TDVBiDiMode mode) {
    // Setting the current mode again must have no effect: below here the selection is lost, the
    // event fires and the document is laid out.
    if (mode == BiDiMode()) return;
    TDVScroller::SetBiDiMode(mode);
    data_->Deselect(nullptr, false);
    // Nested views without dvstRoot do not report the change.
    if (OnBiDiModeChange && (flags_ & dvstRoot)) OnBiDiModeChange(this);
    if (!data_->HasState(dvfsNoBiDiReformat)) Format();
}

void TCustomDocView::SetVAlign(platform::TTextLayout v) {
    vAlign_ = v;
    Invalidate();
}

void TCustomDocView::SetStyle(TDVStyle* style) {
    // The pointer is kept without ownership: the destructor does not free it, so the style has to
    // outlive the view or be set to null first.
    style_ = style;
    // Cached font data was derived from the previous style. The layout is not redone here, so the
    // caller still has to call Format.
    data_->ForgetFontInfoCache();
    if (options_ & dvoFormatInvalidate) Invalidate();
}

void TCustomDocView::SetVSmallStep(int step) {
    if (step < 1) return;
    // While the vertical scroll bar is visible, a step that would give more than 32000 positions
    // is refused and the old one stays. For a height of 640000, step 10 gives 64000 and is
    // refused, while step 20 gives exactly 32000 and passes.
    if (VScrollVisible() && data_ && data_->DocumentHeight / step > 32000) return;
    TDVScroller::SetVSmallStep(step);
}

TDVDocParameters* TCustomDocView::DocParameters() {
    // Created on first use; SetDocParameters with null drops the object, and the next call here
    // starts again from defaults. Pointers handed out earlier are then no longer valid.
    if (!docParameters_) docParameters_ = std::make_unique<TDVDocParameters>();
    return docParameters_.get();
}

void TCustomDocView::SetDocParameters(const TDVDocParameters* p) {
    if (p == nullptr) docParameters_.reset();
    else if (p != docParameters_.get()) DocParameters()->Assign(*p);
}

TDVRTFReaderProperties* TCustomDocView::RTFReadProperties() {
    if (!rtfReadProperties_) rtfReadProperties_ = std::make_unique<TDVRTFReaderProperties>();
    return rtfReadProperties_.get();
}

void TCustomDocView::SetRTFReadProperties(const TDVRTFReaderProperties* p) {
    // Null discards the properties. Assigning the view's own object to itself is skipped.
    if (p == nullptr) rtfReadProperties_.reset();
    else if (p != rtfReadProperties_.get()) RTFReadProperties()->Assign(*p);
}

TDVSmartPopupProperties* TCustomDocView::SmartPopupProperties() {
    if (!smartPopupProperties_) smartPopupProperties_ = std::make_unique<TDVSmartPopupProperties>(this);
    return smartPopupProperties_.get();
}

// ---------------------------------------------------------------------------
// The window

platform::TCanvas* TCustomDocView::GetFormatCanvas() {
    platform::TCanvas* canvas = formatCanvas_.get();
    // The handler may put another canvas in place, which is used but not owned here. If it leaves
    // null, the view's own canvas serves instead.
    if (OnGetFormatCanvas) OnGetFormatCanvas(this, canvas);
    return canvas != nullptr ? canvas : formatCanvas_.get();
}

void TCustomDocView::Paint(platform::TCanvas& canvas) {
    if (destroying_ || !data_) return;
    // Without a style the document has no fonts or colours to draw with, so a two-line notice is
    // painted in its place and OnPaint is not fired.
    if (style_ == nullptr) {
        const platform::TRect r(0, 0, ClientWidth(), ClientHeight());
        canvas.Brush().Style = platform::TBrushStyle::bsSolid;
        canvas.Brush().Color = GetColor();
        canvas.FillRect(r);
        canvas.Font().Name = "MS Sans Serif";
        canvas.Font().SetSize(8);
        canvas.Font().Color = platform::clWindowText;
        canvas.Brush().Style = platform::TBrushStyle::bsClear;
        const int h = canvas.TextHeight("Wg");
        canvas.TextOut(2, 2, "Style is not defined");
        canvas.TextOut(2, 2 + h, "Create a TDVStyle object and assign it to " + Name() + ".Style");
        return;
    }
    // Overlays are state drawn by PaintDocument: nothing to erase first.
    data_->PaintDocument(canvas);
    // Comes after the document, so that what a handler draws lies on top of it.
    if (OnPaint) OnPaint(this, canvas, false);
}

void TCustomDocView::Invalidate() {
    if (destroying_) return;
    platform::TControl::Invalidate();
    // Reports that a repaint was requested, not that one has taken place.
    if (OnRepaint) OnRepaint(this, 0, 0);
}

void TCustomDocView::Update() {
    if (destroying_) return;
    UpdateClient();
    if (OnRepaint) OnRepaint(this, 0, 0);
}

int TCustomDocView::AutoScrollStep(int coord, int extent) {
    // Maps the pointer's distance outside the window to a scroll step. With an extent of 400: -21
    // gives -10, -20 to -1 give -1, 0 to 400 give 0, 401 to 420 give 1, and 421 gives 10. The
    // upper test uses 64 bits because extent + 20 could overflow an int.
    if (coord < -20) return -10;
    if (coord < 0) return -1;
    if (coord <= extent) return 0;
    if (int64_t{coord} <= int64_t{extent} + 20) return 1;
    return 10;
}

void TCustomDocView::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (destroying_ || !data_) return;
    // This press is about to bring the focus. The flag tells the focus code to leave the item
    // focus where it is, and MouseUp clears it.
    if (GetChildEditor() == nullptr && !HasFocusInChain()) data_->SetState(dvfsFocusByMouse);
    data_->SelectionMouseDown(button, shift, x, y);
    TDVScroller::MouseDown(button, shift, x, y);
    // The timer starts with the press, though the view moves just when MouseMove has set a nonzero
    // step.
    if (button == TMouseButton::mbLeft) StartScrollTimer(false);
}

void TCustomDocView::MouseMove(TShiftState shift, int x, int y) {
    if (destroying_ || !data_) return;
    if (!dragScroll_) {
        // In a drag scroll the steps belong to StartDragScroll and must not be overwritten by the
        // pointer position.
        scrollDY_ = AutoScrollStep(y, ClientHeight());
        scrollDX_ = AutoScrollStep(x, ClientWidth());
    }
    TDVScroller::MouseMove(shift, x, y);
    // A drag of the selection waiting for the pointer takes the move; the
    // drag it starts may end with this view gone.
    if (data_->DragWaitMouseMove(shift, x, y)) return;
    data_->SelectionMouseMove(shift, x, y);
}

void TCustomDocView::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (destroying_ || !data_) return;
    TDVScroller::MouseUp(button, shift, x, y);
    if (button == TMouseButton::mbLeft) StopScrollTimer();
    // The release of a press that would have dragged the selection: a click
    // inside it, which collapses it.
    if (button == TMouseButton::mbLeft && data_->DragWaitMouseUp()) {
        // This early return needs its own clearing, or the flag would survive into a later change
        // of focus made by keyboard.
        data_->ClearState(dvfsFocusByMouse);
        return;
    }
    data_->SelectionMouseUp(button, shift, x, y);
    // A focus that the press was to give has arrived by now, or never will.
    data_->ClearState(dvfsFocusByMouse);
    // What follows opens the context menu, which belongs to the right button's release and needs a
    // style.
    if (style_ == nullptr || button != TMouseButton::mbRight) return;
    TCustomDocView* outer = OutermostView();
    const platform::TPoint screen = ClientToScreen(platform::TPoint(x, y));
    // Converted through screen coordinates, since the outermost view's handler expects its own
    // client coordinates and this view may be nested in it.
    const platform::TPoint client = outer->ScreenToClient(screen);
    // The order of precedence is the hook, then the outermost view's event, then a menu; the first
    // to handle the click ends the search.
    bool handled = ContextPopupHook(client.X, client.Y);
    if (!handled && outer->OnContextPopup) outer->OnContextPopup(outer, client.X, client.Y, handled);
    if (handled) return;
    platform::TPopupMenu* menu = nullptr;
    // Takes the nearest menu going outwards, from the outermost view through its parents.
    for (platform::TControl* c = outer; c != nullptr && menu == nullptr; c = c->Parent()) menu = c->PopupMenu();
    if (menu == nullptr) return;
    StopScrollTimer();
    // The menu may belong to an outer control, but its component is the view that was clicked.
    menu->SetPopupComponent(this);
    menu->PopupFor(this, screen.X, screen.Y);
}

bool TCustomDocView::ContextMenuRequest(int x, int y, bool byKeyboard) {
    if (destroying_) return false;
    if (!byKeyboard) return true;  // the menu comes with the right button's release
    TCustomDocView* outer = OutermostView();
    // Keyboard requests go to the outermost view, whose own OutermostView answers itself, so the
    // call passes on once at most.
    if (outer != this) return outer->ContextMenuRequest(x, y, true);
    return TDVScroller::ContextMenuRequest(x, y, true);
}

TCustomDocView* TCustomDocView::OutermostView() {
    // Climbs a level just where the parent view names the current one as its child editor. Plain
    // containers in between are skipped, and a view merely placed inside another is not treated as
    // its editor.
    TCustomDocView* v = this;
    for (platform::TControl* c = Parent(); c != nullptr; c = c->Parent())
        if (auto* dv = dynamic_cast<TCustomDocView*>(c); dv != nullptr && dv->GetChildEditor() == v) v = dv;
    return v;
}

// The toolkit's press, release, double click, release: the double click
// fires OnDblClick, selects the word at the pointer (the data's flag then
// keeps the press that follows from selecting) and is handed on as a second
// press with ssDouble, which the release ends.
void TCustomDocView::DblClick() {
    if (destroying_) return;
    TDVScroller::DblClick();
    // Tested again because OnDblClick has run in between and may have changed the view's state.
    if (!data_ || destroying_) return;
    platform::TPoint p;
    if (!LastMousePos(p)) return;
    data_->DblClickAt(p.X, p.Y);
    // Left and double are added by hand, so the data sees a second press whatever the input state
    // reports at this moment.
    MouseDown(TMouseButton::mbLeft, platform::InputState() | platform::ssLeft | platform::ssDouble, p.X, p.Y);
}

void TCustomDocView::Resize() {
    // Lays out for the new width at the same position, without force. Before the window or the
    // style exists there is nothing to fit, and the first Format does the work.
    if (!destroying_ && data_ && HandleAllocated() && style_ != nullptr) FormatWorker(true, false, false, false, false);
    TDVScroller::Resize();
}

void TCustomDocView::MouseLeave() {
    if (destroying_ || !data_) return;
    // Leaving matters for hyperlinks under the pointer, so it is passed on just when the view
    // collects jumps.
    if (flags_ & dvstCollectJumps) data_->MouseLeave();
}

void TCustomDocView::GenerateMouseMove() {
    platform::TPoint p;
    if (!LastMousePos(p)) return;
    // A repeated move counts inside the client area only: at a width of 200, x from 0 to 199
    // passes.
    if (p.X < 0 || p.Y < 0 || p.X >= ClientWidth() || p.Y >= ClientHeight()) return;
    MouseMove(platform::InputState(), p.X, p.Y);
}

void TCustomDocView::StartScrollTimer(bool slow) {
    // A running timer keeps its interval, so a second start with another speed has no effect until
    // it has been stopped.
    if (!AutoScrollWhileSelecting || scrollTimerActive_) return;
    SetTimer(kScrollTimer, slow ? 300 : 100);
    scrollTimerActive_ = true;
}

void TCustomDocView::StopScrollTimer() {
    // Both kinds of scrolling share this timer, so stopping it also ends a drag scroll.
    KillTimer(kScrollTimer);
    scrollTimerActive_ = false;
    dragScroll_ = false;
}

void TCustomDocView::StartDragScroll(int dx, int dy) {
    scrollDX_ = std::clamp(dx, -10, 10);
    scrollDY_ = std::clamp(dy, -10, 10);
    // May be called again for each move of the drag; while one is running, just the steps change.
    if (dragScroll_) return;
    // Replaces a selection scroll that may be running. It also clears dragScroll_, which is why
    // that flag is set after it.
    StopScrollTimer();
    SetTimer(kScrollTimer, 100);
    scrollTimerActive_ = true;
    dragScroll_ = true;
}

void TCustomDocView::StopDragScroll() {
    if (!dragScroll_) return;
    StopScrollTimer();
    // Cleared so that a later selection scroll does not begin with the drag's last steps.
    scrollDX_ = scrollDY_ = 0;
}

bool TCustomDocView::CopyToClipboard() {
    if (destroying_ || !data_) return false;
    // With an inplace editor open, the copy comes from the innermost one, since each editor asks
    // its own child in turn.
    if (auto* editor = dynamic_cast<TCustomDocView*>(GetChildEditor())) return editor->CopyToClipboard();
    return data_->CopySelection(GetColor(), background_.get());
}

void TCustomDocView::TimerTick(unsigned id) {
    if (destroying_ || !data_) return;
    if (id == kScrollTimer && dragScroll_) {
        // A drag passing over: no button of this view is held.
        const int v = VPos(), h = HPos();
        // Summed in 64 bits and held within 0 and the int limit: position 3 with step -10 gives 0,
        // not -7.
        if (scrollDY_ != 0) SetVPos(static_cast<int>(std::clamp<int64_t>(int64_t{VPos()} + scrollDY_, 0, INT32_MAX)), true);
        if (scrollDX_ != 0) SetHPos(static_cast<int>(std::clamp<int64_t>(int64_t{HPos()} + scrollDX_, 0, INT32_MAX)));
        // Reported just when the position really moved, so a drag resting at the end of the
        // document causes no more calls. The flag is tested again because scrolling runs handlers.
        if (!destroying_ && (VPos() != v || HPos() != h)) DragScrolled();
    } else if (id == kScrollTimer) {
        // A release that never arrived (a popup took the focus meanwhile)
        // must not leave the view scrolling by itself.
        if ((platform::InputState() & platform::ssLeft) == 0) {
            StopScrollTimer();
            return;
        }
        if (scrollDY_ != 0) SetVPos(static_cast<int>(std::clamp<int64_t>(int64_t{VPos()} + scrollDY_, 0, INT32_MAX)), true);
        if (scrollDX_ != 0) SetHPos(static_cast<int>(std::clamp<int64_t>(int64_t{HPos()} + scrollDX_, 0, INT32_MAX)));
        // Step 0 in both directions means the pointer is inside the window, where real mouse moves
        // do the work.
        if (scrollDX_ == 0 && scrollDY_ == 0) return;
        // The pointer is outside the window here: the move goes to the data
        // there, which clamps it and keeps extending the selection.
        platform::TPoint p;
        // The pointer has not moved but the text under it has, so a move is made up to extend the
        // selection and set the steps anew.
        if (LastMousePos(p)) MouseMove(platform::InputState(), p.X, p.Y);
    } else if (id == kAnimationTimer) {
        if (animators_ && animators_->Count() > 0) {
            animators_->Step(this);
            // Step may change the time to the next frame; the timer is set again just for a
            // different interval.
            if (animators_->NextInterval != animators_->CurrentInterval) SetAnimationTimer(animators_->NextInterval);
        } else {
            // No animators are left. The timer ends, but animating_ stays set, so the next
            // InsertAnimator starts it again.
            KillTimer(kAnimationTimer);
            animationTimerActive_ = false;
            if (animators_) animators_->TimerActive = false;
        }
    }
}

// ---------------------------------------------------------------------------
// Keys and focus

bool TCustomDocView::WantsDialogKey(uint16_t key) const {
    // Tab is claimed from the dialog when the document has tab navigation; otherwise it moves on
    // to the next control as usual.
    if (key == platform::VK_TAB) return data_ && data_->TabNavigation != TDVTabNavigationType::dvtnNone;
    if (key == platform::VK_RETURN) return true;
    return TDVScroller::WantsDialogKey(key);
}

void TCustomDocView::KeyDown(uint16_t& key, TShiftState shift) {
    if (destroying_ || !data_) return;
    // The base goes first and takes key by reference, so a handler that sets it to 0 keeps the
    // tests below from matching.
    TDVScroller::KeyDown(key, shift);
    const bool ctrl = (shift & platform::ssCtrl) != 0, alt = (shift & platform::ssAlt) != 0;
    if (ctrl && !alt && (key == 'C' || key == platform::VK_INSERT)) {
        CopyToClipboard();
        return;
    }
    // With tab navigation on, Tab goes no further than this block, but it moves the item focus
    // just when the state of Ctrl fits the mode. Shift reverses the direction.
    if (key == platform::VK_TAB && !alt && data_->TabNavigation != TDVTabNavigationType::dvtnNone) {
        if ((ctrl && data_->TabNavigation == TDVTabNavigationType::dvtnCtrlTab) ||
            (!ctrl && data_->TabNavigation == TDVTabNavigationType::dvtnTab))
            data_->TabKey((shift & platform::ssShift) != 0);
        return;
    }
    if (key == platform::VK_RETURN) data_->ActivateFocusedItem();
}

void TCustomDocView::FocusEntered() {
    TDVScroller::FocusEntered();
    if (destroying_ || !data_) return;
    if (data_->TabNavigation != TDVTabNavigationType::dvtnNone) {
        const TShiftState state = platform::InputState();
        // A press gave the focus: the item focus stays where it is.
        if (state & (platform::ssLeft | platform::ssRight | platform::ssMiddle)) data_->SetState(dvfsFocusByMouse);
        // Shift held on entry means the focus came backwards, so navigation runs in that direction
        // too. Null says that no child control is the starting point.
        data_->DoTabNavigation((state & platform::ssShift) != 0, nullptr);
    }
    FocusChanged();
}

void TCustomDocView::FocusLeft() {
    if (destroying_ || !data_) return;
    FocusChanged();
}

void TCustomDocView::FocusChanged() {
    if (style_ == nullptr) return;
    // Focus shows in the selection colours alone, so a style with equal active and inactive
    // colours needs no repaint.
    if (style_->SelColor != style_->InactiveSelColor || style_->SelTextColor != style_->InactiveSelTextColor)
        Invalidate();
}

bool TCustomDocView::TabFromChild(platform::TWinControl& child, bool forward) {
    // False leaves the key to the caller, which then does its usual tabbing.
    if (destroying_ || !data_ || data_->TabNavigation == TDVTabNavigationType::dvtnNone) return false;
    // The view takes the focus without moving the item focus, then moves
    // on from the item holding the control.
    data_->SetState(dvfsFocusByMouse);
    SetFocus();
    // Cleared at once, as no mouse release follows here to do it.
    data_->ClearState(dvfsFocusByMouse);
    // The data's first argument means backwards, hence the negation; the child tells it which item
    // to continue from.
    data_->DoTabNavigation(!forward, &child);
    return true;
}

// ---------------------------------------------------------------------------
// Posted notifications

void TCustomDocView::DeliverMessage(platform::TPostedMessage& message) {
    if (destroying_ || !data_) return;
    if (message.Msg == WM_DVDRAGDROP) {
        // Only for the press that asked for it: a drag start already run
        // (or a second message) must not take the selection for a click.
        if (data_->HasState(dvfsDragPending)) data_->StartOLEDrag();
        return;
    }
    if (message.Msg != WM_DVEVENT) {
        TDVScroller::DeliverMessage(message);
        return;
    }
    // The payload stays owned by the message. Each case below also checks the payload's type, so a
    // kind that comes with the wrong data is ignored.
    const auto* m = dynamic_cast<const TDVMessageData*>(message.Payload.get());
    if (m == nullptr) return;
    switch (m->Kind) {
        case 0:
            if (const auto* d = dynamic_cast<const TDVDblClickMessageData*>(m)) data_->DoDVDblClick(d->ClickedWord, d->StyleNo);
            break;
        case 1:
            if (const auto* d = dynamic_cast<const TDVJumpMessageData*>(m)) data_->DoJump(d->ID);
            break;
        case 2:
        case 3:
            if (const auto* d = dynamic_cast<const TDVMouseUpDownMessageData*>(m)) {
                // Kinds 2 and 3 share one payload type: 2 is the release, 3 the press.
                if (m->Kind == 2)
                    data_->DoDVMouseUp(static_cast<int>(d->Button), static_cast<int>(d->Shift), d->ItemNo, d->X, d->Y);
                else
                    data_->DoDVMouseDown(static_cast<int>(d->Button), static_cast<int>(d->Shift), d->ItemNo, d->X, d->Y);
            }
            break;
        case 4:
            if (OnClick) OnClick(this);
            break;
        case 5:
            if (OnDblClick) OnDblClick(this);
            break;
        case 6:
            if (const auto* d = dynamic_cast<const TDVMouseMoveMessageData*>(m)) MouseMove(d->Shift, d->X, d->Y);
            break;
        case 7:
            if (const auto* d = dynamic_cast<const TDVDNDMessageData*>(m))
                DragOverFromEditor(d->Obj, d->X, d->Y, d->KeyState);
            break;
        case 8:
            if (const auto* d = dynamic_cast<const TDVDNDMessageData*>(m))
                DragDropFromEditor(d->Obj, d->X, d->Y, d->KeyState);
            break;
        default:
            break;  // unknown kinds are only freed
    }
}

// --- Text messages ---

namespace {

// Values outside the 32-bit range stop at its ends instead of wrapping, so a position of
// 3000000000 is answered as 2147483647.
int32_t SaturateToInt32(int64_t v) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Copies text and a terminating zero into a buffer of size code units;
// answers the units copied without the zero.
int64_t CopyToBuffer(const std::u16string& text, char16_t* buffer, int32_t size) {
    // The size must be at least 1, which the callers check: at 0 the subtraction would turn into a
    // huge unsigned count. With size 4, "hello" is cut to "hel" and the zero, and the answer is 3.
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    if (n > 0) std::memcpy(buffer, text.data(), n * sizeof(char16_t));
    buffer[n] = 0;
    return static_cast<int64_t>(n);
}

}  // namespace

int64_t TCustomDocView::EMGetSel(int32_t* start, int32_t* end) {
    if (!AnswersTextMessages()) return 0;
    int64_t selStart = 0, selLength = 0;
    GetLinearSelection(*this, selStart, selLength);
    // The length is negative when the selection was made backwards: start 10 and length -4 give
    // first 6 and last 10.
    const int64_t first = std::min(selStart, selStart + selLength);
    const int64_t last = std::max(selStart, selStart + selLength);
    if (start != nullptr) *start = SaturateToInt32(first);
    if (end != nullptr) *end = SaturateToInt32(last);
    // Beyond 16 bits the packed answer cannot hold them: -1, as text
    // controls answer; the two outputs above stay full.
    if (first > 0xFFFF || last > 0xFFFF) return -1;
    // The end goes in the high word and the start in the low one: 6 and 10 give 10 * 65536 + 6 =
    // 655366.
    return (last << 16) | first;
}

int64_t TCustomDocView::EMSetSel(int64_t start, int64_t end) {
    if (!AnswersTextMessages()) return 0;
    // Two special forms come before the range: a start of -1 removes the selection, and 0 with -1
    // selects everything.
    if (start == -1) {
        Deselect();
    } else if (start == 0 && end == -1) {
        SelectAll();
    } else {
        const int64_t length = GetLinearTextLength(*this);
        // Both ends are held within the text: at length 100, 90 and 200 select 10 characters from
        // 90. An end before the start gives a negative length, a backward selection.
        start = std::clamp<int64_t>(start, 0, length);
        end = std::clamp<int64_t>(end, 0, length);
        SetLinearSelection(*this, start, end - start);
    }
    Invalidate();
    return 0;
}

int64_t TCustomDocView::EMGetTextRange(int32_t cpMin, int32_t cpMax, char16_t* buffer, int32_t bufferSize) {
    if (!AnswersTextMessages() || buffer == nullptr || bufferSize <= 0) return 0;
    // A negative cpMax means up to the end of the text. An empty or reversed range leaves an empty
    // string in the buffer.
    if (cpMin < 0 || (cpMax >= 0 && cpMax <= cpMin)) {
        buffer[0] = 0;
        return 0;
    }
    // No more than the buffer takes is collected, also "to the end".
    const int64_t room = int64_t{bufferSize} - 1;
    // With cpMin 10, cpMax 50 and a buffer of 21 units, room is 20, so 20 units are collected
    // rather than 40.
    const int64_t length = cpMax < 0 ? room : std::min<int64_t>(int64_t{cpMax} - cpMin, room);
    return CopyToBuffer(length > 0 ? GetLinearTextRange(*this, cpMin, length) : std::u16string(), buffer,
                        bufferSize);
}

int64_t TCustomDocView::WMGetTextLength() {
    if (!AnswersTextMessages() || data_->ItemListCount() == 0) return 0;
    return GetLinearTextLength(*this);
}

int64_t TCustomDocView::WMGetText(char16_t* buffer, int32_t bufferSize) {
    if (!AnswersTextMessages() || buffer == nullptr || bufferSize <= 0) return 0;
    if (data_->ItemListCount() == 0 || bufferSize == 1) {
        buffer[0] = 0;
        return 0;
    }
    // One unit is kept back for the terminating zero.
    return CopyToBuffer(GetLinearTextRange(*this, 0, int64_t{bufferSize} - 1), buffer, bufferSize);
}

int64_t TCustomDocView::WMSetText(std::u16string_view text) {
    // An empty text is answered with 0 before anything is cleared, so the document stays as it is.
    if (!AnswersTextMessages() || text.empty()) return 0;
    TDVSpellingHold hold(*this);
    Clear();
    // Text style 0 takes all of the text, so its Unicode setting decides between the two ways of
    // adding. A missing style counts as 8-bit.
    const bool unicode = style_ != nullptr && style_->TextStyles().Count() > 0 &&
                         static_cast<TFontInfo&>(style_->TextStyles().Item(0)).Unicode;
    if (!unicode) {
        // An 8-bit style 0 takes the text in its code page.
        data_->AddMultilineTextA(ConvertFromUnicodeText(data_->GetStyleCodePage(0), CopyWideStringToBytes(text)), 0,
                                 0, 0);
    } else {
        // Lines of UTF-16 become paragraphs; tabs become tab items unless the
        // style sheet replaces them by spaces.
        const bool tabItems = style_->SpacesInTab <= 0;
        bool newPara = true;
        auto flush = [&](size_t from, size_t to) {
            // An empty run is added just where it opens a paragraph, which keeps blank lines; next
            // to a tab it would be an item without purpose. Paragraph number 0 opens a paragraph
            // and -1 continues it.
            if (from == to && !newPara) return;
            data_->AddTextItem(CopyWideStringToBytes(text.substr(from, to - from)), 0, TDVTag{}, newPara ? 0 : -1);
            newPara = false;
        };
        size_t start = 0;
        // For "a", tab, "b", CR LF, CR LF, "c" the items are "a" (0), the tab (-1), "b" (-1), an
        // empty text (0) and "c" (0). A tab at the start of a line follows an empty text that
        // opens the paragraph.
        for (size_t i = 0; i < text.size(); ++i) {
            const char16_t c = text[i];
            if (c != u'\r' && c != u'\n' && c != u'\f' && !(c == u'\t' && tabItems)) continue;
            flush(start, i);
            if (c == u'\t') {
                auto tab = std::make_unique<TDVTabItemInfo>(data_.get());
                tab->StyleNo = dvsTab;
                tab->TextStyleNo = 0;
                tab->ParaNo = newPara ? 0 : -1;
                data_->AddItem("", std::move(tab));
                newPara = false;
            } else {
                newPara = true;
                if ((c == u'\r' || c == u'\n') && i + 1 < text.size()) {
                    const char16_t d = text[i + 1];
                    // CR LF and LF CR count as one break, while two equal characters make two. A
                    // form feed is a break of its own.
                    if ((c == u'\r' && d == u'\n') || (c == u'\n' && d == u'\r')) ++i;
                }
            }
            start = i + 1;
        }
        // Adds what follows the last break; a text that ends in a break therefore gets an empty
        // last paragraph.
        flush(start, text.size());
    }
    // The one content call here that lays out by itself, as the sender of the message has no later
    // step for it.
    Format();
    return 1;
}

int64_t TCustomDocView::Perform(uint32_t msg, uint64_t wParam, int64_t lParam) {
    switch (msg) {
        case EM_GETSEL:
            // Sent as a message, this gives the packed answer alone, which is -1 beyond 65535;
            // EMGetSel itself can also fill in full positions.
            return EMGetSel(nullptr, nullptr);
        case EM_SETSEL:
            // The low 32 bits are read as signed, so 0xFFFFFFFF arrives as the -1 that EMSetSel
            // treats specially.
            return EMSetSel(static_cast<int32_t>(static_cast<uint32_t>(wParam)),
                            static_cast<int32_t>(static_cast<uint32_t>(lParam)));
        case WM_GETTEXTLENGTH:
            return WMGetTextLength();
        default:
            return 0;
    }
}

}  // namespace richtext
