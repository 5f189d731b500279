/*
 * Label, button, edit field, memo and list box are each built as a control around one Qt widget.
 * The control keeps the state that counts (text, items, flags) and pushes changes to the widget;
 * what the user does in the widget comes back through Qt signals. Edit, memo and list box set
 * updating_ while they write to the widget, so that their own change does not return as the
 * user's. KeyPress and KeyDown work on the control's state rather than on the widget, so typed
 * characters go to the end of the text, not to the cursor.
 */
#include "platform/ui/StdCtrls.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextOption>
#include <QPushButton>

#include "platform/rtl/CodePage.h"
#include "platform/ui/Forms.h"
#include "platform/ui/UiPrivate.h"

namespace platform {

namespace {

// Removes the last UTF-8 character of a text.
void PopUtf8(std::string& s) {
    // Bytes of the form 10xxxxxx continue a character, so bytes are removed until one that starts
    // a character has gone. For "é" (C3 A9) A9 is dropped, then C3, and the loop stops. An empty
    // text stays empty.
    while (!s.empty()) {
        const auto c = static_cast<unsigned char>(s.back());
        s.pop_back();
        if ((c & 0xC0) != 0x80) break;
    }
}

// Counts the bytes that start a character: "aé" has three bytes and gives 2.
size_t Utf8Length(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

}  // namespace

// ---------------------------------------------------------------------------
// TLabel

TLabel::TLabel(TWinControl* parent) : TControl(parent) {
    auto* w = new QLabel();
    // Plain text keeps Qt from reading a caption such as "<b>" as markup.
    w->setTextFormat(Qt::PlainText);
    d_->clicksFromMouse = true;
    d_->Attach(w);
    ApplyAlignment();
}

void TLabel::TextChanged() {
    auto* w = d_->As<QLabel>();
    if (!w) return;
    w->setText(QStr(Caption()));
    // Only the size follows the text; the top left corner stays. A wrapping label is left alone,
    // since its height depends on the width it was given.
    if (autoSize_ && !wordWrap_) {
        const QSize hint = w->sizeHint();
        d_->PlaceRaw(Left(), Top(), hint.width(), hint.height());
    }
}

// Puts alignment, layout and word wrap on the widget together, as Qt holds the horizontal and
// vertical alignment in one value.
void TLabel::ApplyAlignment() {
    auto* w = d_->As<QLabel>();
    if (!w) return;
    Qt::Alignment a = alignment_ == TAlignment::taCenter        ? Qt::AlignHCenter
                      : alignment_ == TAlignment::taRightJustify ? Qt::AlignRight
                                                                 : Qt::AlignLeft;
    a |= layout_ == TTextLayout::tlCenter ? Qt::AlignVCenter : layout_ == TTextLayout::tlBottom ? Qt::AlignBottom : Qt::AlignTop;
    w->setAlignment(a);
    w->setWordWrap(wordWrap_);
}

void TLabel::SetAlignment(TAlignment a) {
    alignment_ = a;
    ApplyAlignment();
}
void TLabel::SetLayout(TTextLayout l) {
    layout_ = l;
    ApplyAlignment();
}
void TLabel::SetWordWrap(bool w) {
    wordWrap_ = w;
    // The wrap mode has to reach the widget before TextChanged measures it, because the size hint
    // depends on it.
    ApplyAlignment();
    TextChanged();
}
// Switching it on fits the label to its text at once; switching it off leaves the present size.
void TLabel::SetAutoSize(bool a) {
    autoSize_ = a;
    TextChanged();
}

// ---------------------------------------------------------------------------
// TButton

TButton::TButton(TWinControl* parent) : TWinControl(parent) {
    auto* w = new QPushButton();
    // Otherwise Qt could make a button in a dialog the default one by itself when it gets the
    // focus; here SetDefault decides.
    w->setAutoDefault(false);
    QObject::connect(w, &QPushButton::clicked, d_->bridge.get(), [this] { CallFromToolkit([this] { Click(); }); });
    d_->Attach(w);
}

void TButton::TextChanged() {
    if (auto* w = d_->As<QPushButton>()) w->setText(QStr(Caption()));
}

void TButton::SetDefault(bool d) {
    default_ = d;
    if (auto* w = d_->As<QPushButton>()) w->setDefault(d);
}

// The form gets the modal result before the inherited Click runs. With mrNone, or without a parent
// form, just the inherited part happens.
void TButton::Click() {
    if (modalResult_ != TModalResult::mrNone) {
        if (TForm* form = ParentForm()) form->SetModalResult(modalResult_);
    }
    TWinControl::Click();
}

// Goes through the widget, whose clicked signal leads back to Click. Qt ignores this on a disabled
// button.
void TButton::Press() {
    if (auto* w = d_->As<QPushButton>()) w->click();
}

void TButton::KeyDown(uint16_t& key, TShiftState) {
    if (key == VK_RETURN || key == VK_SPACE) Click();
}

// ---------------------------------------------------------------------------
// TEdit

TEdit::TEdit(TWinControl* parent) : TWinControl(parent) {
    auto* w = new QLineEdit();
    // Qt emits textChanged for setText as well, hence the test of updating_. The text is stored
    // before OnChange runs, so that a handler reads the new one.
    QObject::connect(w, &QLineEdit::textChanged, d_->bridge.get(), [this](const QString& t) {
        if (updating_) return;
        CallFromToolkit([&] {
            StoreText(StdStr(t));
            if (OnChange) OnChange(this);
        });
    });
    d_->Attach(w);
}

// The signal is held back while the widget is filled, so a change from code raises OnChange once,
// from here.
void TEdit::TextChanged() {
    if (auto* w = d_->As<QLineEdit>()) {
        updating_ = true;
        w->setText(QStr(Text()));
        updating_ = false;
    }
    if (OnChange) OnChange(this);
}

void TEdit::SetMaxLength(int n) {
    maxLength_ = n;
    // 0 or a negative number means no limit of the control's own; the widget then gets 32767, the
    // default of QLineEdit.
    if (auto* w = d_->As<QLineEdit>()) w->setMaxLength(n > 0 ? n : 32767);
}

void TEdit::SetReadOnly(bool r) {
    readOnly_ = r;
    if (auto* w = d_->As<QLineEdit>()) w->setReadOnly(r);
}

// Key 8 removes the last character, and other control codes are ignored. SetText then carries the
// result to the widget.
void TEdit::KeyPress(char& key) {
    if (readOnly_) return;
    std::string t = Text();
    if (key == 8) {
        // On an empty text this removes nothing.
        PopUtf8(t);
    } else if (static_cast<unsigned char>(key) >= 32) {
        // The limit counts characters, not bytes: with a limit of 3, "aéb" is full although it
        // takes four bytes.
        if (maxLength_ > 0 && Utf8Length(t) >= static_cast<size_t>(maxLength_)) return;
        t += Cp1252ToUtf8(std::string(1, key));
    } else {
        return;
    }
    SetText(t);
}

// ---------------------------------------------------------------------------
// TMemo

TMemo::TMemo(TWinControl* parent) : TWinControl(parent) {
    auto* w = new QPlainTextEdit();
    // The widget separates lines with a bare line feed, the control's text with CR LF, so "a\nb"
    // is stored as "a\r\nb". TextChanged converts the other way.
    QObject::connect(w, &QPlainTextEdit::textChanged, d_->bridge.get(), [this, w] {
        if (updating_) return;
        CallFromToolkit([&] {
            std::string t = StdStr(w->toPlainText());
            std::string crlf;
            for (char c : t) {
                if (c == '\n') crlf += '\r';
                crlf += c;
            }
            StoreText(std::move(crlf));
            if (OnChange) OnChange(this);
        });
    });
    d_->Attach(w);
    w->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    SetScrollBars(TScrollStyle::ssNone);
}

void TMemo::TextChanged() {
    if (auto* w = d_->As<QPlainTextEdit>()) {
        std::string lf;
        const std::string& t = Text();
        // CR LF and a lone CR both become one line feed, and a lone line feed passes unchanged:
        // "a\r\nb\rc" gives "a\nb\nc". Skipping the LF after a CR prevents an empty line between
        // each two lines.
        for (size_t i = 0; i < t.size(); ++i) {
            if (t[i] == '\r') {
                lf += '\n';
                if (i + 1 < t.size() && t[i + 1] == '\n') ++i;
            } else {
                lf += t[i];
            }
        }
        updating_ = true;
        w->setPlainText(QStr(lf));
        updating_ = false;
    }
    if (OnChange) OnChange(this);
}

TStringList TMemo::Lines() const {
    TStringList list;
    for (std::string& line : SplitLines(Text())) list.Add(std::move(line));
    return list;
}

// The break goes between lines, not after the last one: "a" and "b" give "a\r\nb", and an empty
// list gives an empty text.
void TMemo::SetLines(const TStringList& lines) {
    std::string t;
    for (int i = 0; i < lines.Count(); ++i) {
        if (i) t += "\r\n";
        t += lines[i];
    }
    SetText(t);
}

// Splits and joins the whole text for each line added, so the cost grows with the memo. For many
// lines, fill a list and call SetLines once.
void TMemo::Append(const std::string& line) {
    TStringList l = Lines();
    l.Add(line);
    SetLines(l);
}

void TMemo::SetReadOnly(bool r) {
    readOnly_ = r;
    if (auto* w = d_->As<QPlainTextEdit>()) w->setReadOnly(r);
}

void TMemo::SetAlignment(TAlignment a) {
    alignment_ = a;
    auto* w = d_->As<QPlainTextEdit>();
    if (!w) return;
    // The present option is changed and put back, rather than a new one made, because it carries
    // other settings of the document too, such as the wrap mode.
    QTextOption option = w->document()->defaultTextOption();
    option.setAlignment(a == TAlignment::taRightJustify ? Qt::AlignRight
                        : a == TAlignment::taCenter     ? Qt::AlignHCenter
                                                        : Qt::AlignLeft);
    w->document()->setDefaultTextOption(option);
}

void TMemo::SetWordWrap(bool wrap) {
    wordWrap_ = wrap;
    if (auto* w = d_->As<QPlainTextEdit>())
        w->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

// The bars are either always on or always off; Qt's way of showing them as needed is not used.
void TMemo::SetScrollBars(TScrollStyle s) {
    scrollBars_ = s;
    auto* w = d_->As<QPlainTextEdit>();
    if (!w) return;
    const bool h = s == TScrollStyle::ssHorizontal || s == TScrollStyle::ssBoth;
    const bool v = s == TScrollStyle::ssVertical || s == TScrollStyle::ssBoth;
    w->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    w->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TMemo::KeyPress(char& key) {
    if (readOnly_) return;
    std::string t = Text();
    if (key == 8) {
        PopUtf8(t);
        // A line break goes as a whole: on "ab\r\n" the first step takes the line feed, this one
        // the carriage return, and "ab" is left.
        if (!t.empty() && t.back() == '\r') t.pop_back();
    } else if (key == 13) {
        t += "\r\n";
    } else if (static_cast<unsigned char>(key) >= 32) {
        t += Cp1252ToUtf8(std::string(1, key));
    } else {
        return;
    }
    SetText(t);
}

// ---------------------------------------------------------------------------
// TListBox

TListBox::TListBox(TWinControl* parent) : TWinControl(parent) {
    auto* w = new QListWidget();
    w->setSelectionMode(QAbstractItemView::SingleSelection);
    QObject::connect(w, &QListWidget::currentRowChanged, d_->bridge.get(), [this](int row) {
        // Leaves out the widget's echo of changes made here. For a real choice by the user,
        // itemIndex_ is set before Click, so a handler reads the new row.
        if (updating_ || row == itemIndex_) return;
        CallFromToolkit([&] {
            itemIndex_ = row;
            Click();
        });
    });
    QObject::connect(w, &QListWidget::itemDoubleClicked, d_->bridge.get(), [this](QListWidgetItem*) {
        CallFromToolkit([&] { DblClick(); });
    });
    d_->Attach(w);
}

// Accepts 0 to Count() - 1. Insert has a test of its own, because there Count() is allowed too and
// means the end.
void TListBox::CheckIndex(int index) const {
    if (index < 0 || index >= Count()) throw Exception("List index out of bounds (" + std::to_string(index) + ")");
}

const std::string& TListBox::Items(int index) const {
    CheckIndex(index);
    return items_[static_cast<size_t>(index)].text;
}

void TListBox::SetItem(int index, const std::string& text) {
    CheckIndex(index);
    items_[static_cast<size_t>(index)].text = text;
    if (auto* w = d_->As<QListWidget>()) {
        if (QListWidgetItem* it = w->item(index)) it->setText(QStr(text));
    }
}

void* TListBox::Objects(int index) const {
    CheckIndex(index);
    return items_[static_cast<size_t>(index)].object;
}

void TListBox::SetObject(int index, void* object) {
    CheckIndex(index);
    items_[static_cast<size_t>(index)].object = object;
}

int TListBox::Add(const std::string& text, void* object) {
    Insert(Count(), text, object);
    return Count() - 1;
}

void TListBox::Insert(int index, const std::string& text, void* object) {
    if (index < 0 || index > Count()) throw Exception("List index out of bounds (" + std::to_string(index) + ")");
    items_.insert(items_.begin() + index, Item{text, object});
    // The selection stays on the same item: with row 2 selected, inserting at 1 or at 2 moves it
    // to 3. With nothing selected, -1 is below every valid index and stays.
    if (itemIndex_ >= index) ++itemIndex_;
    if (auto* w = d_->As<QListWidget>()) {
        // The widget may change its current row by itself during an insertion. The flag keeps that
        // from arriving as a click until the row is set again.
        updating_ = true;
        w->insertItem(index, QStr(text));
        w->setCurrentRow(itemIndex_);
        updating_ = false;
    }
}

// With row 3 selected, deleting row 1 moves the selection to 2, and deleting row 3 leaves none.
// Neither raises Click. The object pointer is dropped, and what it points to is not freed.
void TListBox::Delete(int index) {
    CheckIndex(index);
    items_.erase(items_.begin() + index);
    if (itemIndex_ == index)
        itemIndex_ = -1;
    else if (itemIndex_ > index)
        --itemIndex_;
    if (auto* w = d_->As<QListWidget>()) {
        updating_ = true;
        // takeItem hands the item over to the caller, so the unique_ptr has to delete it.
        std::unique_ptr<QListWidgetItem> gone(w->takeItem(index));
        w->setCurrentRow(itemIndex_);
        updating_ = false;
    }
}

void TListBox::Clear() {
    items_.clear();
    itemIndex_ = -1;
    if (auto* w = d_->As<QListWidget>()) {
        updating_ = true;
        w->clear();
        updating_ = false;
    }
}

// Compares exactly, case included, and answers the first of equal texts, or -1.
int TListBox::IndexOf(const std::string& text) const {
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].text == text) return static_cast<int>(i);
    }
    return -1;
}

// An index out of range clears the selection instead of raising an error. Click is not called;
// ClickItem does that.
void TListBox::SetItemIndex(int index) {
    if (index < -1 || index >= Count()) index = -1;
    itemIndex_ = index;
    if (auto* w = d_->As<QListWidget>()) {
        updating_ = true;
        w->setCurrentRow(index);
        if (index < 0) w->clearSelection();
        updating_ = false;
    }
}

void TListBox::ClickItem(int index) {
    // Needed before SetItemIndex, which would quietly turn a bad index into -1.
    CheckIndex(index);
    SetItemIndex(index);
    Click();
}

// With nothing selected (-1), both Up and Down go to row 0. At either end the target equals the
// present row, so no click is raised.
void TListBox::KeyDown(uint16_t& key, TShiftState) {
    if (items_.empty()) return;
    int target = itemIndex_;
    switch (key) {
    case VK_UP: target = std::max(0, itemIndex_ - 1); break;
    case VK_DOWN: target = std::min(Count() - 1, itemIndex_ + 1); break;
    case VK_HOME: target = 0; break;
    case VK_END: target = Count() - 1; break;
    default: return;
    }
    if (target != itemIndex_) ClickItem(target);
}

}  // namespace platform
