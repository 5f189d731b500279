// The editor's clipboard: cut, paste in the formats other programs offer,
// and the reads shared with drops (scratch reads, the table nesting left).
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/rtl/Classes.h"
#include "platform/rtl/CodePage.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/DragDrop.h"
#include "richtext/edit/DVEdit.h"
#include "richtext/edit/DVTable.h"
#include "richtext/model/CDVData.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVRTFReaderProps.h"
#include "richtext/model/DVStyle.h"

namespace richtext {

using platform::TClipboardFormat;
using platform::TDataObject;

namespace {

// The style sheet's sound off while a paste tries its formats: the paste
// beeps once, at the end, when nothing was pasted.
class TQuietBeeps {
public:
    // Remembers the setting and turns it off. A null style is accepted and makes the guard do
    // nothing; otherwise the style must outlive the guard, which keeps only a pointer.
    explicit TQuietBeeps(TDVStyle* style) : style_(style), saved_(style != nullptr && style->UseSound) {
        if (style_ != nullptr) style_->UseSound = false;
    }
    // Puts back the remembered value instead of plain true, so a sheet that was silent before
    // stays silent. It also runs when a paste throws.
    ~TQuietBeeps() {
        if (style_ != nullptr) style_->UseSound = saved_;
    }
    // A copy would restore the setting a second time, possibly while the first guard still needs
    // the sound off.
    TQuietBeeps(const TQuietBeeps&) = delete;
    TQuietBeeps& operator=(const TQuietBeeps&) = delete;

private:
    TDVStyle* style_;
    bool saved_;
};

// A metafile may be offered in the enhanced or in the older picture format; either one is enough.
bool HasMetafile(const TDataObject& data) {
    return data.HasFormat(platform::CF_ENHMETAFILE) || data.HasFormat(platform::CF_METAFILEPICT);
}

// Returns 0 to 15, or -1 for a character that is not a hex digit.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Nothing for a value that decodes to a NUL: no path holds one, and a path
// cut there would name another place.
std::optional<std::string> PercentDecoded(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // Both digits must lie inside the text. A percent sign too near the end, or one followed
        // by something other than two hex digits, is kept as it stands.
        if (s[i] == '%' && i + 2 < s.size()) {
            const int hi = HexValue(s[i + 1]), lo = HexValue(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                if (hi == 0 && lo == 0) return std::nullopt;
                // For "%20" the digits are 2 and 0, giving 2 * 16 + 0 = 32, a space. The two
                // digits are then skipped, and the loop's own step passes the percent sign.
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

// Only the text is lowered, so the prefix has to be given in lower case; an upper-case letter in
// it would never match.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Values read from other programs' data

std::string TCustomDocViewEdit::SourceFolderOfHTML(std::string_view block) {
    constexpr std::string_view kKey = "SourceURL:";
    // The key is looked for in the first 4096 bytes only, so a large block is not searched through
    // and the same words far down in the page are less likely to be taken for the header.
    const std::string_view head = block.substr(0, std::min<size_t>(block.size(), 4096));
    const size_t at = head.find(kKey);
    if (at == std::string_view::npos) return std::string();
    std::string_view value = block.substr(at + kKey.size());
    // The set is built with an explicit length of 3 because it begins with a NUL, which would end
    // an ordinary C string at once and leave the set empty.
    const size_t end = value.find_first_of(std::string_view("\0\n\r", 3));
    if (end != std::string_view::npos) value = value.substr(0, end);
    value = value.substr(0, std::min<size_t>(value.size(), 4096));
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    if (StartsWithNoCase(value, "file://")) {
        // Dropping the 7 characters of the scheme leaves the path, which is decoded before it is
        // cut, so an encoded slash counts as a separator too.
        std::optional<std::string> decoded = PercentDecoded(value.substr(7));
        if (!decoded) return std::string();
        std::string path = std::move(*decoded);
        std::replace(path.begin(), path.end(), '\\', '/');
        // "file://localhost/x" names "/x".
        if (StartsWithNoCase(path, "localhost/")) path.erase(0, 9);
        const size_t slash = path.rfind('/');
        // The folder keeps its final slash: "/a/b/page.htm" gives "/a/b/". A path without a slash
        // names no folder and gives an empty result.
        return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    }
    for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
        if (!StartsWithNoCase(value, scheme)) continue;
        const size_t slash = value.rfind('/');
        // The last slash found is still one of the scheme's own, so the address is a bare host and
        // gets a slash added. For the shorter scheme of 7 characters that slash is at index 6,
        // which is below 7.
        if (slash < scheme.size()) return std::string(value) + "/";
        return std::string(value.substr(0, slash + 1));
    }
    return std::string();
}

std::string TCustomDocViewEdit::FileGroupDescriptorName(const std::vector<uint8_t>& block, bool wide) {
    // The count (4 bytes), the first descriptor's 72 bytes of fields, then
    // its name of 260 characters.
    constexpr size_t kNameAt = 4 + 72, kNameChars = 260;
    // The name starts at byte 4 + 72 = 76. A wide block therefore needs 76 + 520 = 596 bytes and a
    // narrow one 76 + 260 = 336; a shorter block yields an empty name instead of a read past its
    // end.
    if (wide) {
        if (block.size() < kNameAt + kNameChars * 2) return std::string();
        std::u16string name;
        for (size_t i = 0; i < kNameChars; ++i) {
            // Each character is put together from two bytes, low byte first, so neither the
            // block's alignment nor the machine's byte order matters.
            const auto c = static_cast<char16_t>(block[kNameAt + 2 * i] | block[kNameAt + 2 * i + 1] << 8);
            // The name ends at the first NUL or, if there is none, after all 260 characters.
            if (c == 0) break;
            name.push_back(c);
        }
        return platform::Utf16ToUtf8(name);
    }
    if (block.size() < kNameAt + kNameChars) return std::string();
    std::u16string name;
    for (size_t i = 0; i < kNameChars; ++i) {
        const uint8_t b = block[kNameAt + i];
        if (b == 0) break;
        // A narrow name is widened byte for byte, so byte 0xE9 becomes U+00E9; no code page is
        // consulted.
        name.push_back(static_cast<char16_t>(b));
    }
    return platform::Utf16ToUtf8(name);
}

// Looks up the source folder in the clipboard's HTML format, which may accompany the format being
// pasted. No clipboard, no HTML or no data all give an empty string.
std::string TCustomDocViewEdit::ClipboardSourceFolder() {
    std::unique_ptr<TDataObject> clip = platform::ClipboardData();
    if (!clip || !clip->HasFormat(HTMLClipboardFormat())) return std::string();
    std::optional<std::vector<uint8_t>> bytes = GetDataMedium(*clip, HTMLClipboardFormat());
    if (!bytes) return std::string();
    return SourceFolderOfHTML(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

// ---------------------------------------------------------------------------
// Reading before replacing

int TCustomDocViewEdit::TableDepth() {
    // Counts the editors among this one's parents, itself not included. An editor inside a cell of
    // a table in another editor gives 1. The walk stops at kDVTableMaxNesting, so the result never
    // exceeds it.
    int depth = 0;
    for (platform::TControl* c = Parent(); c != nullptr && depth < kDVTableMaxNesting; c = c->Parent())
        if (dynamic_cast<TCustomDocViewEdit*>(c) != nullptr) ++depth;
    return depth;
}

// Tries the whole read into a scratch document and reports whether it succeeded, leaving this
// editor's document out of it. Without a style sheet there is nothing to read against, and the
// answer is false.
bool TCustomDocViewEdit::StreamReads(platform::TStream& stream, bool rtf) {
    TDVStyle* style = Style();
    if (style == nullptr) return false;
    TDVEditDVData& d = EditData();
    // The scratch document gets a sheet of its own filled with the editor's styles. It is declared
    // before the document that points to it, so it is destroyed after it.
    TDVStyle sheet;
    sheet.SetTextStyles(style->TextStyles());
    sheet.SetParaStyles(style->ParaStyles());
    sheet.SetListStyles(style->ListStyles());
    TDVRootData scratch;
    scratch.Style = &sheet;
    // The options and load flags are those of the real document, so that the trial follows the
    // same rules as the read it stands for.
    scratch.Options = d.GetOptions();
    scratch.DVFOptions = d.GetDVFOptions();
    scratch.RTFOptions = d.GetRTFOptions();
    scratch.DVFLoadFlags = d.GetDVFLoadFlags();
    const int64_t start = stream.Position();
    bool ok = false;
    try {
        int at = 0;
        if (rtf) {
            TDVRTFReaderProperties props;
            if (TDVRTFReaderProperties* own = RTFReadProperties()) props.Assign(*own);
            // These settings come after Assign, which could overwrite them. Cleared header and
            // footer targets keep the trial from reading into the documents the editor's own
            // properties point to.
            props.ReadDocParameters = false;
            props.HeaderData = props.FooterData = nullptr;
            ok = props.InsertFromStream(stream, &scratch, at) == rtf_err_OK;
        } else {
            ok = scratch.ReadDVF(stream, at, nullptr, nullptr, nullptr, false, 0, false);
        }
    } catch (const std::exception&) {
        ok = false;
    }
    // The stream goes back to where it was found, whether or not the read succeeded, because the
    // real insertion reads the same bytes next.
    stream.Seek(start, platform::TSeekOrigin::soBeginning);
    return ok;
}

bool TCustomDocViewEdit::InsertStreamReplacing(platform::TStream& stream, bool rtf) {
    // The nesting of the surrounding tables is in force for both the trial and the real read, so
    // the two see the same depth.
    const TDVTableReadNesting nesting(TableDepth());
    // Without a selection a failed read changes nothing; a selection goes
    // only for content known to read.
    if (EditData().HasSelection() && !StreamReads(stream, rtf)) {
        EditData().Beep();
        return false;
    }
    return rtf ? InsertRTFFromStream(stream) : InsertDVFFromStream(stream);
}

// Sets up the editor's RTF reader for pasted content, inserts, and puts the reader's settings
// back. With replacing set, a selection is first protected by the trial read; without it the
// stream is inserted directly.
bool TCustomDocViewEdit::InsertRTFPasting(platform::TStream& stream, const std::string& basePath, bool replacing) {
    TDVRTFReaderProperties* props = RTFReadProperties();
    if (props == nullptr) return replacing ? InsertStreamReplacing(stream, true) : InsertRTFFromStream(stream);
    struct TSaved {
        TDVRTFReaderProperties& p;
        std::string basePath;
        bool readDocParameters;
        TCustomDVData* header;
        TCustomDVData* footer;
        explicit TSaved(TDVRTFReaderProperties& props)
            : p(props), basePath(props.BasePath), readDocParameters(props.ReadDocParameters),
              header(props.HeaderData), footer(props.FooterData) {}
        // The destructor does the restoring, so every return below and any exception leave the
        // properties as they were. The copy has to be made before the first setting is changed.
        ~TSaved() {
            p.BasePath = basePath;
            p.ReadDocParameters = readDocParameters;
            p.HeaderData = header;
            p.FooterData = footer;
        }
    } saved(*props);
    // Pasted content takes no document parameters, header or footer.
    props->BasePath = basePath;
    props->ReadDocParameters = false;
    props->HeaderData = props->FooterData = nullptr;
    if (replacing) return InsertStreamReplacing(stream, true);
    // InsertStreamReplacing sets the table nesting itself; the direct insertion does not, so it is
    // set here.
    const TDVTableReadNesting nesting(TableDepth());
    return InsertRTFFromStream(stream);
}

// ---------------------------------------------------------------------------
// Clipboard commands

bool TCustomDocViewEdit::CutToClipboard() {
    if (TCustomDocViewEdit* inner = InplaceEditor(); inner != this) return inner->CutToClipboard();
    // CanChange is asked before the copy, so a refused cut leaves the clipboard as it was.
    if (!EditData().HasSelection() || !CanChange()) return false;
    // What was not copied is not deleted.
    if (!CopyToClipboard()) return false;
    return DeleteSelection();
}

// Looks only at the formats on offer. Whether the editor may be changed is not asked here;
// CanPasteFormat adds the read-only test.
bool TCustomDocViewEdit::CanPaste() {
    std::unique_ptr<TDataObject> clip = platform::ClipboardData();
    if (!clip) return false;
    for (TClipboardFormat f : {platform::CF_TEXT, platform::CF_UNICODETEXT, platform::CF_BITMAP,
                               platform::CF_METAFILEPICT, platform::CF_ENHMETAFILE, platform::CF_HDROP})
        if (clip->HasFormat(f)) return true;
    return clip->HasFormat(RTFClipboardFormat()) || clip->HasFormat(DVFClipboardFormat());
}

// Answers 1 or 0. Format 0 asks whether anything at all can be pasted, while any other value must
// be one of the listed formats and be on the clipboard now.
int TCustomDocViewEdit::CanPasteFormat(uint32_t format) {
    if (ReadOnly()) return 0;
    if (format == 0) return CanPaste() ? 1 : 0;
    switch (format) {
        case platform::CF_TEXT:
        case platform::CF_BITMAP:
        case platform::CF_METAFILEPICT:
        case platform::CF_UNICODETEXT:
        case platform::CF_HDROP:
            break;
        // The DVF and RTF formats come from calls, not constants, so they cannot be case labels
        // and are compared here.
        default:
            if (format != DVFClipboardFormat() && format != RTFClipboardFormat()) return 0;
    }
    std::unique_ptr<TDataObject> clip = platform::ClipboardData();
    return clip && clip->HasFormat(format) ? 1 : 0;
}

// Tries the formats from the richest to the plainest and stops at the first that inserts
// something: DVF, RTF, Unicode text, pictures, then plain text. The host's handler comes first and
// can call off the default paste.
bool TCustomDocViewEdit::DoPaste() {
    TCustomDocViewEdit* inner = InplaceEditor();
    if (!inner->CanChange()) return false;
    TCustomDocViewEdit* top = TopLevelEditor();
    bool doDefault = true;
    // The event is raised on the outermost editor, where the host sets its handlers, though the
    // paste itself goes to the nested one.
    if (top->OnPaste) top->OnPaste(top, doDefault);
    if (!doDefault) return false;
    // The clipboard is fetched after the handler has run, so changes the handler made to it are
    // seen.
    std::unique_ptr<TDataObject> clip = platform::ClipboardData();
    bool pasted = false;
    if (clip) {
        // The guard lives only in this block. It has to be gone before the final beep below, which
        // would otherwise be silenced too.
        const TQuietBeeps quiet(inner->Style());
        const bool text = clip->HasFormat(platform::CF_TEXT);
        if (clip->HasFormat(DVFClipboardFormat())) pasted = inner->PasteDVF();
        if (!pasted && clip->HasFormat(RTFClipboardFormat())) pasted = inner->PasteRTF();
        if (!pasted && clip->HasFormat(platform::CF_UNICODETEXT)) {
            TDVEditDVData& d = inner->EditData();
            const int32_t para = d.ValidParaStyleNo(d.CurParaStyleNo);
            const bool unicode = d.IsUnicodeTextStyle(d.ValidTextStyleNo(d.CurTextStyleNo, para), para);
            // With a style that is not Unicode, the plain text is preferred if the clipboard has
            // it as well; if only Unicode text is there, that is used whatever the style.
            pasted = !unicode && text ? inner->PasteText() : inner->PasteTextW();
        }
        // Pictures are tried only when no plain text is offered, so a program that supplies both a
        // text and its image has the text pasted.
        if (!pasted && !text) {
            pasted = inner->PasteGraphicFiles(false, false);
            if (!pasted && (clip->HasFormat(platform::CF_BITMAP) || clip->HasFormat(platform::CF_DIB)))
                pasted = inner->PasteBitmap(false);
            if (!pasted && HasMetafile(*clip)) pasted = inner->PasteMetafile(false);
        }
        // The last resort when the formats above were missing or failed, for example an RTF block
        // that could not be read with plain text beside it.
        if (!pasted && text) pasted = inner->PasteText();
    }
    if (!pasted) inner->EditData().Beep();
    return pasted;
}

bool TCustomDocViewEdit::PasteDVF() {
    if (TCustomDocViewEdit* inner = InplaceEditor(); inner != this) return inner->PasteDVF();
    if (!CanChange()) return false;
    std::unique_ptr<TDataObject> clip = platform::ClipboardData();
    if (!clip || !clip->HasFormat(DVFClipboardFormat())) return false;
    std::unique_ptr<platform::TMemoryStream> stream = GetDataAsStream(*clip, DVFClipboardFormat());
    // The data is already in the stream, so the clipboard object is let go before the insertion
    // starts.
    clip.reset();
    if (!stream || stream->Size() == 0) {
        EditData().Beep();
        return false;
    }
    return InsertStreamReplacing(*stream, false);
}

bool TCustomDocViewEdit::PasteRTF() {
    if (TCustomDocViewEdit* inner = InplaceEditor(); inner != this) return inner->PasteRTF();
    if (!CanChange()) return false;
    std::unique_ptr<TDataObject> clip = platform::ClipboardData();
    if (!clip || !clip->HasFormat(RTFClipboardFormat())) return false;
    std::unique_ptr<platform::TMemoryStream> stream = GetDataAsStream(*clip, RTFClipboardFormat());
    clip.reset();
    if (!stream || stream->Size() == 0) return false;
    // The clipboard object was released above because ClipboardSourceFolder fetches its own. The
    // folder it finds becomes the base for the relative links of the RTF.
    return InsertRTFPasting(*stream, ClipboardSourceFolder(), true);
}

bool TCustomDocViewEdit::PasteText() {
    if (TCustomDocViewEdit* inner = InplaceEditor(); inner != this) return inner->PasteText();
    if (!CanChange()) return false;
    std::unique_ptr<TDataObject> clip = platform::ClipboardData();
    if (!clip || !clip->HasFormat(platform::CF_TEXT)) return false;
    std::optional<std::string> text = GetDataAsString(*clip, platform::CF_TEXT);
    // Empty text counts as not pasted, which lets DoPaste go on to another format.
    if (!text || text->empty()) return false;
    return InsertText(*text);
}

bool TCustomDocViewEdit::PasteTextW() {
    if (TCustomDocViewEdit* inner = InplaceEditor(); inner != this) return inner->PasteTextW();
    if (!CanChange()) return false;
    std::unique_ptr<TDataObject> clip = platform::ClipboardData();
    if (!clip || !clip->HasFormat(platform::CF_UNICODETEXT)) return false;
    std::optional<std::u16string> text = GetUnicodeText(*clip);
    if (!text || text->empty()) return false;
    return InsertTextW(*text);
}

bool TCustomDocViewEdit::PasteBitmap(bool textAsName) {
    if (TCustomDocViewEdit* inner = InplaceEditor(); inner != this) return inner->PasteBitmap(textAsName);
    if (!CanChange()) return false;
    std::unique_ptr<TDataObject> clip = platform::ClipboardData();
    if (!clip) return false;
    std::unique_ptr<platform::TBitmap> bitmap = GetBitmap(*clip, true);
    if (!bitmap) return false;
    std::string name;
    // The name is a convenience: without text on the clipboard the picture is inserted with an
    // empty one.
    if (textAsName) name = GetDataAsString(*clip, platform::CF_TEXT).value_or(std::string());
    return InsertGraphic(std::move(bitmap), name);
}

bool TCustomDocViewEdit::PasteMetafile(bool textAsName) {
    if (TCustomDocViewEdit* inner = InplaceEditor(); inner != this) return inner->PasteMetafile(textAsName);
    if (!CanChange()) return false;
    std::unique_ptr<TDataObject> clip = platform::ClipboardData();
    if (!clip) return false;
    std::unique_ptr<platform::TMetafile> metafile = GetMetafile(*clip);
    if (!metafile) return false;
    std::string name;
    if (textAsName) name = GetDataAsString(*clip, platform::CF_TEXT).value_or(std::string());
    // The size is read before the call because the metafile is moved in it, and the order in which
    // arguments are evaluated is not fixed.
    const int32_t w = metafile->Width(), h = metafile->Height();
    return InsertPictureItem(std::move(metafile), name, std::string(), w, h);
}

// Shared by metafiles and picture files. A size is stored only if both width and height are
// positive, so passing 0, 0 leaves the item's size alone; an empty file name is likewise not
// stored.
bool TCustomDocViewEdit::InsertPictureItem(std::unique_ptr<platform::TGraphic> graphic, const std::string& name,
                                           const std::string& fileName, int32_t width, int32_t height) {
    if (!graphic || !CanChange()) return false;
    TDVEditDVData& d = EditData();
    return InsertBracket([&] {
        auto item = std::make_unique<TDVGraphicItemInfo>(&d, std::move(graphic), uint8_t{0});
        // Image width and height (properties 3 and 4), the file's name (3).
        if (width > 0 && height > 0) {
            item->WriteIntAttribute(3, width);
            item->WriteIntAttribute(4, height);
        }
        // Integer and string properties are numbered separately, so this 3 does not overwrite the
        // width written above.
        if (!fileName.empty()) item->WriteStrAttribute(3, fileName);
        std::string itemName = name;
        return d.InsertItemAtCaret(std::move(item), itemName, true, false);
    });
}

bool TCustomDocViewEdit::OpenableFile(const std::string& fileName) {
    // Only regular files of a bounded size: a pipe, a device or a folder
    // would block the reader or read without end.
    std::error_code ec;
    const std::filesystem::path path(fileName);
    // The error-code form reports a missing or unreachable file without throwing. The status
    // follows symbolic links, so a link is judged by its target.
    if (!std::filesystem::is_regular_file(std::filesystem::status(path, ec)) || ec) return false;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    return !ec && size <= platform::MaxTransferBytes();
}

// Returns null for a file that is not openable, does not decode or has no extent, so the caller
// can pass over it and go on with the others.
std::unique_ptr<platform::TGraphic> TCustomDocViewEdit::LoadPictureFile(const std::string& fileName) {
    if (!OpenableFile(fileName)) return nullptr;
    try {
        platform::TPicture picture;
        picture.LoadFromFile(fileName);
        if (picture.Graphic() == nullptr || picture.Width() <= 0 || picture.Height() <= 0) return nullptr;
        // The picture is local and ends with this call, so the caller is given a clone of its own.
        return picture.Graphic()->Clone();
    } catch (const std::exception&) {
        return nullptr;
    }
}

bool TCustomDocViewEdit::PasteGraphicFiles(bool fileNamesAsNames, bool storeFileNames) {
    if (TCustomDocViewEdit* inner = InplaceEditor(); inner != this)
        return inner->PasteGraphicFiles(fileNamesAsNames, storeFileNames);
    if (!CanChange()) return false;
    std::unique_ptr<TDataObject> clip = platform::ClipboardData();
    if (!clip) return false;
    std::optional<std::vector<std::string>> names = GetFileNames(*clip);
    clip.reset();
    if (!names || names->empty()) return false;
    // One inserted picture is enough for success. Of three files with an unreadable second, the
    // other two go in and the result is true.
    bool any = false;
    // All the files share one undo step, so a single undo takes back the whole paste.
    RunInOneStep([&] {
        for (const std::string& name : *names) {
            std::unique_ptr<platform::TGraphic> graphic = LoadPictureFile(name);
            if (!graphic) continue;
            if (InsertPictureItem(std::move(graphic), fileNamesAsNames ? name : std::string(),
                                  storeFileNames ? name : std::string(), 0, 0))
                any = true;
        }
    });
    return any;
}

void TCustomDocViewEdit::RunInOneStep(const std::function<void()>& insertions) {
    TDVEditDVData& d = EditData();
    // Group mode from the first insertion on: each insertion's own step
    // joins this one.
    d.BeginUndoSequence(TDVEditDVData::kUndoKindInsert, true);
    d.SetUndoGroupMode(true);
    try {
        insertions();
    } catch (...) {
        // Group mode must end on this path as well, or later unrelated edits would go on joining
        // this step.
        d.SetUndoGroupMode(false);
        d.UndoList().RemoveEmptyLast();
        throw;
    }
    d.SetUndoGroupMode(false);
    // If nothing was inserted the step opened above is still empty and is dropped, so undo does
    // not stop at a step without effect.
    d.UndoList().RemoveEmptyLast();
}

}  // namespace richtext
