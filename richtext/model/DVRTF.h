// The RTF reader: an event-driven parser that reports text, pictures,
// objects, fields, notes and table structure. The reader builds nothing
// itself; the importer reads its tables and group state (DVRTFProps.h)
// inside the events. Malformed input ends the parse with a small error code.
// This header brings the keyword table, the property records and the
// picture records with it: an includer needs nothing else.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/gfx/Graphics.h"
#include "platform/rtl/Classes.h"
#include "richtext/model/DVClasses.h"
#include "richtext/model/DVRTFKeywords.h"
#include "richtext/model/DVRTFPictures.h"
#include "richtext/model/DVRTFProps.h"

namespace richtext {

// ---------------------------------------------------------------------------
// Enumerations of the reader

enum TDVRTFPosition : uint8_t { rtf_ts_ContinuePara = 0, rtf_ts_NewLine = 1, rtf_ts_NewPara = 2 };

enum TDVRTFErrorCode : uint8_t {
    rtf_err_OK = 0,
    rtf_err_StackUnderflow = 1,
    rtf_err_StackOverflow = 2,
    rtf_err_UnmatchedBrace = 3,
    rtf_err_InvalidHex = 4,
    rtf_err_BadTable = 5,
    rtf_err_Assertion = 6,
    rtf_err_EndOfFile = 7,
    rtf_err_ParseException = 9,
    rtf_err_InvalidPicture = 10,
    rtf_err_EventException = 11,
    // The document refused the first item: nothing was imported.
    rtf_err_InsertRefused = 12,
};

enum TDVRTFHighlightConvert : uint8_t { rtf_hl_Ignore, rtf_hl_FixedColors, rtf_hl_ColorTable };

enum TDVRTFTableEventKind : uint8_t {
    dvf_tbl_TableStart, dvf_tbl_TableEnd, dvf_tbl_TableForcedEnd, dvf_tbl_RowEnd, dvf_tbl_CellEnd,
};

enum TDVRTFNoteEventType : uint8_t { rtf_ne_Character = 0, rtf_ne_Start = 1, rtf_ne_EndNote = 2, rtf_ne_End = 3 };

enum TDVRTFSeqType : uint8_t {
    rtf_seqDecimal, rtf_seqLowerAlpha, rtf_seqUpperAlpha, rtf_seqLowerRoman, rtf_seqUpperRoman,
};

enum TDVRTFHeaderFooterType : uint8_t { rtf_hf_MainText, rtf_hf_Header, rtf_hf_Footer };

enum TDVRTFProgressStage : uint8_t { dvprtfprStarting, dvprtfprRunning, dvprtfprEnding };

// Limits against hostile input.
inline constexpr int kRTFMaxGroupDepth = 1000;
inline constexpr int kRTFMaxCellsPerRow = 256;
inline constexpr int kRTFMaxTabsPerPara = 256;
inline constexpr int kRTFMaxNestingLevel = 64;
inline constexpr int kRTFMaxKeywordLetters = 32;
inline constexpr int kRTFMaxKeywordDigits = 10;

// ---------------------------------------------------------------------------
// The reader

class TDVRTFReader;

using TDVRTFNewTextEvent = std::function<void(TDVRTFReader& sender, const std::string& text, TDVRTFPosition position)>;
using TDVRTFNewUnicodeTextEvent =
    std::function<void(TDVRTFReader& sender, const std::u16string& text, TDVRTFPosition position)>;
// The handler may take the graphic over (move it out); what it leaves is
// freed by the reader. graphic may be null for a picture whose data could not
// be read, and picture is null for a picture loaded by a field.
using TDVRTFNewPictureEvent =
    std::function<void(TDVRTFReader& sender, TDVRTFPicture* picture, std::unique_ptr<platform::TGraphic>& graphic,
                       TDVRTFPosition position, const std::string& fileName, bool& inserted)>;
using TDVRTFNewObjectEvent =
    std::function<void(TDVRTFReader& sender, TDVRTFObject& object, TDVRTFPosition position, bool& inserted)>;
using TDVRTFNewSeqEvent = std::function<void(TDVRTFReader& sender, TDVRTFPosition position, const std::string& seqName,
                                             TDVRTFSeqType numberingType, bool reset, int startFrom)>;
using TDVRTFTableEvent = std::function<void(TDVRTFReader& sender, TDVRTFTableEventKind whatHappens, bool& processed)>;
using TDVRTFHeaderFooterEvent =
    std::function<void(TDVRTFReader& sender, TDVRTFHeaderFooterType hfType, bool starting, bool& supported)>;
using TDVRTFNoteEvent = std::function<void(TDVRTFReader& sender, TDVRTFNoteEventType what, TDVRTFPosition position)>;
// The handler may set graphic (the reader takes it over) and invalid.
using TDVRTFImportPictureEvent = std::function<void(TDVRTFReader& sender, const std::string& location,
                                                    std::unique_ptr<platform::TGraphic>& graphic, bool& invalid)>;
using TDVRTFTranslateKeywordEvent = std::function<void(TDVRTFReader& sender, const std::string& keyword, int param,
                                                       bool fParam, std::string& text, bool& doDefault)>;
using TDVBookmarkEvent = std::function<void(TDVRTFReader& sender, const std::string& bookmarkName)>;
using TDVRTFNotifyEvent = std::function<void(TDVRTFReader& sender)>;
using TDVRTFProgressEvent = std::function<void(TDVRTFReader& sender, TDVRTFProgressStage stage, uint8_t percentDone)>;

class TDVRTFReader {
public:
    TDVRTFReader();
    ~TDVRTFReader();
    TDVRTFReader(const TDVRTFReader&) = delete;
    TDVRTFReader& operator=(const TDVRTFReader&) = delete;

    // Parses the stream from its position to its end.
    TDVRTFErrorCode ReadFromStream(platform::TStream& stream);

    // Published properties
    int DefCodePage = 0;
    TDVRTFHighlightConvert ConvertHighlight = rtf_hl_FixedColors;
    bool ExtractMetafileBitmaps = true;
    int PixelsPerInch = 0;

    // Events
    TDVRTFNewTextEvent OnNewText;
    TDVRTFNewUnicodeTextEvent OnNewUnicodeText;
    TDVRTFNewPictureEvent OnNewPicture;
    TDVRTFNewObjectEvent OnNewObject;
    TDVRTFNewSeqEvent OnNewSeq;
    TDVRTFTableEvent OnTable;
    TDVRTFHeaderFooterEvent OnHeaderFooter;
    TDVRTFNoteEvent OnNote;
    TDVRTFImportPictureEvent OnImportPicture;
    TDVRTFTranslateKeywordEvent OnTranslateKeyword;
    TDVBookmarkEvent OnBookmarkStart;
    TDVRTFNotifyEvent OnUpdateMarker;
    TDVRTFNotifyEvent OnRequiredPageBreak;
    TDVRTFNotifyEvent OnEndParsing;
    TDVRTFProgressEvent OnProgress;

    // Tables and state read by the importer
    TDVRTFStyleSheet StyleSheet;
    TDVRTFFontList FontTable;
    TDVRTFColorList ColorTable;
    TDVRTFListTable97 ListTable;
    TDVRTFListOverrideTable97 ListOverrideTable;
    TDVRTFReaderState RTFState;
    int CodePage = 0;
    std::string BasePath;
    bool TabAsSeparateChar = false;

    // Row alignment of "trql"/"trqr"/"trqc" and whether a row set it since
    // the last table start.
    int RowAlignment = 0;
    bool RowAlignmentSet = false;
    // The current table nesting level.
    int TableLevel() const { return tableLevel_; }
    // The code page of the current font's charset, else the document's.
    unsigned CurrentCodePage() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int tableLevel_ = 0;
    friend struct Impl;
};


// The first argument of a field instruction after its name: spaces and
// switches are skipped; a quoted argument loses its quotes.
std::string GetFieldArgument(std::string_view instruction, size_t start);

}  // namespace richtext
