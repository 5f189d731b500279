// A test helper that assigns every event of an RTF reader and keeps each one
// with a snapshot of the reader's state at that moment.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/CodePages.h"
#include "richtext/model/DVRTF.h"

namespace rtftest {

using namespace richtext;

struct Event {
    std::string kind;  // "text", "utext", "picture", "object", "seq", "table", "hf", "note", "bookmark",
                       // "marker", "page", "end", "import"
    std::string text;
    std::u16string wtext;
    TDVRTFPosition position = rtf_ts_ContinuePara;
    int code = 0;  // table event kind, note kind, seq type, header/footer type
    bool flag = false;  // seq reset, header/footer starting
    int number = 0;     // seq start
    std::string fileName;  // picture file; the location asked of "import"
    bool hasGraphic = false;
    std::string graphicClass;
    int graphicWidth = 0, graphicHeight = 0;
    int showWidth = 0, showHeight = 0;
    bool shpPict = false;
    int64_t dataSize = 0;
    // state snapshot
    TDVRTFCharProperties charProps;
    TDVRTFParaProperties paraProps;
    std::shared_ptr<TDVRTFRowProperties> row;  // null when no row was defined
    TDVRTFDestination destination = rtf_dest_Normal;
    int tableLevel = 0;
    unsigned codePage = 0;
};

struct Options {
    bool unicode = false;      // assign OnNewUnicodeText
    bool pictures = false;     // assign OnNewPicture
    bool insertPictures = true;
    bool objects = false;      // assign OnNewObject
    bool tables = true;        // assign OnTable
    bool notes = false;        // assign OnNote
    bool updateMarker = false; // assign OnUpdateMarker
    bool headerFooter = false; // assign OnHeaderFooter
    bool supportHeaderFooter = false;  // what it answers when a header or footer starts
    bool importPicture = false;  // assign OnImportPicture (records the location, loads nothing)
    std::string throwOn;       // an event kind whose handler raises
};

class Recorder {
public:
    Recorder(TDVRTFReader& reader, const Options& options) : r_(reader), o_(options) {
        r_.OnNewText = [this](TDVRTFReader& r, const std::string& text, TDVRTFPosition pos) {
            Event& e = Add(r, "text");
            e.text = text;
            e.position = pos;
        };
        if (o_.unicode) {
            r_.OnNewUnicodeText = [this](TDVRTFReader& r, const std::u16string& text, TDVRTFPosition pos) {
                Event& e = Add(r, "utext");
                e.wtext = text;
                e.position = pos;
            };
        }
        if (o_.pictures) {
            r_.OnNewPicture = [this](TDVRTFReader& r, TDVRTFPicture* pic, std::unique_ptr<platform::TGraphic>& g,
                                     TDVRTFPosition pos, const std::string& fileName, bool& inserted) {
                Event& e = Add(r, "picture");
                e.position = pos;
                e.fileName = fileName;
                e.hasGraphic = g != nullptr;
                if (g) {
                    e.graphicClass = g->ClassName();
                    e.graphicWidth = g->Width();
                    e.graphicHeight = g->Height();
                }
                if (pic) {
                    e.showWidth = pic->ShowWidth;
                    e.showHeight = pic->ShowHeight;
                    e.shpPict = pic->ShpPict;
                    e.dataSize = pic->Data.Size();
                    e.code = pic->PicType;
                }
                if (g && o_.insertPictures) {
                    graphics.push_back(std::move(g));
                    inserted = true;
                }
            };
        }
        if (o_.objects) {
            r_.OnNewObject = [this](TDVRTFReader& r, TDVRTFObject& obj, TDVRTFPosition pos, bool& inserted) {
                Event& e = Add(r, "object");
                e.position = pos;
                e.dataSize = obj.Data.Size();
                e.code = obj.ObjType;
                inserted = true;
            };
        }
        r_.OnNewSeq = [this](TDVRTFReader& r, TDVRTFPosition pos, const std::string& name, TDVRTFSeqType type,
                             bool reset, int start) {
            Event& e = Add(r, "seq");
            e.position = pos;
            e.text = name;
            e.code = type;
            e.flag = reset;
            e.number = start;
        };
        if (o_.tables) {
            r_.OnTable = [this](TDVRTFReader& r, TDVRTFTableEventKind kind, bool&) {
                Event& e = Add(r, "table");
                e.code = kind;
            };
        }
        if (o_.notes) {
            r_.OnNote = [this](TDVRTFReader& r, TDVRTFNoteEventType what, TDVRTFPosition pos) {
                Event& e = Add(r, "note");
                e.code = what;
                e.position = pos;
            };
        }
        if (o_.headerFooter) {
            r_.OnHeaderFooter = [this](TDVRTFReader& r, TDVRTFHeaderFooterType type, bool starting, bool& supported) {
                Event& e = Add(r, "hf");
                e.code = type;
                e.flag = starting;
                if (starting) supported = o_.supportHeaderFooter;
            };
        }
        if (o_.importPicture) {
            r_.OnImportPicture = [this](TDVRTFReader& r, const std::string& location,
                                        std::unique_ptr<platform::TGraphic>&, bool&) {
                Add(r, "import").fileName = location;
            };
        }
        r_.OnBookmarkStart = [this](TDVRTFReader& r, const std::string& name) { Add(r, "bookmark").text = name; };
        if (o_.updateMarker) r_.OnUpdateMarker = [this](TDVRTFReader& r) { Add(r, "marker"); };
        r_.OnRequiredPageBreak = [this](TDVRTFReader& r) { Add(r, "page"); };
        r_.OnEndParsing = [this](TDVRTFReader& r) { Add(r, "end"); };
    }

    // Events of one kind.
    std::vector<const Event*> Of(const std::string& kind) const {
        std::vector<const Event*> out;
        for (const Event& e : events)
            if (e.kind == kind) out.push_back(&e);
        return out;
    }
    // The text events' texts joined with "|".
    std::string Texts() const {
        std::string s;
        for (const Event& e : events)
            if (e.kind == "text") s += (s.empty() ? "" : "|") + e.text;
        return s;
    }

    // Every piece as a receiver reads it, joined: Unicode pieces as they are,
    // 8-bit pieces in the code page in force when they were delivered.
    std::u16string Delivered() const {
        std::u16string all;
        for (const Event& e : events) {
            if (e.kind == "utext") all += e.wtext;
            if (e.kind == "text") all += platform::MultiByteToWideChar(e.codePage, 0, e.text).value_or(u"<page?>");
        }
        return all;
    }

    // The text events' texts joined.
    std::string Joined() const {
        std::string s;
        for (const Event& e : events)
            if (e.kind == "text") s += e.text;
        return s;
    }

    std::vector<Event> events;
    std::vector<std::unique_ptr<platform::TGraphic>> graphics;

private:
    Event& Add(TDVRTFReader& r, const char* kind) {
        Event e;
        e.kind = kind;
        e.charProps = r.RTFState.CharProps;
        e.paraProps = r.RTFState.ParaProps;
        if (r.RTFState.RowProps) e.row = std::make_shared<TDVRTFRowProperties>(*r.RTFState.RowProps);
        e.destination = r.RTFState.Destination;
        e.tableLevel = r.TableLevel();
        e.codePage = r.CurrentCodePage();
        events.push_back(std::move(e));
        if (o_.throwOn == kind) throw std::runtime_error("handler failure");
        return events.back();
    }

    TDVRTFReader& r_;
    Options o_;
};

inline TDVRTFErrorCode Parse(TDVRTFReader& reader, const std::string& rtf) {
    platform::TMemoryStream ms(std::vector<uint8_t>(rtf.begin(), rtf.end()));
    return reader.ReadFromStream(ms);
}

}  // namespace rtftest
