// Documents for the text and HTML writer tests: a root whose selection and
// host hooks are set by the test, and a stream that fails after a number of
// bytes.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

#include "platform/rtl/Classes.h"
#include "richtext/model/CDVData.h"
#include "richtext/model/DVStyle.h"

namespace textwrite {

using namespace richtext;

class TDoc : public TDVRootData {
public:
    TDVSelectionRange Selection;
    // The item-save hook: set text and answer true to supply an item's text.
    std::function<bool(TDVSaveFormat, TCustomDVItemInfo*, std::string&)> SaveItem;
    // The extra-HTML hook.
    std::function<void(TDVHTMLSaveArea, bool, std::string&)> HTMLExtra;
    // The image-save hook: a non-empty location is taken as the saved file's.
    std::string SavedImageLocation;
    int SaveImageCalls = 0;

    TDVSelectionRange ReadSelectionRange() override { return Selection; }
    bool DoSaveItemToFile(TDVSaveFormat format, TCustomDVItemInfo* item, std::string& text) override {
        return SaveItem && SaveItem(format, item, text);
    }
    void DoSaveHTMLExtra(TDVHTMLSaveArea area, bool css, std::string& code) override {
        code.clear();
        if (HTMLExtra) HTMLExtra(area, css, code);
    }
    void DoHTMLSaveImage(int itemNo, const TDVHTMLSaveInfo&, std::string& location, bool& doDefault) override {
        ++SaveImageCalls;
        if (itemNo == -1 && !SavedImageLocation.empty()) {
            location = SavedImageLocation;
            doDefault = false;
        }
    }
};

// A document inside another one (as a table cell is): it asks its parent.
class TInner : public TCustomDVData {
public:
    explicit TInner(TCustomDVData* parent) : parent_(parent) {}
    TCustomDVData* GetEnclosingData() override { return parent_; }
    TCustomDVData* GetOuterEnclosingData() override { return parent_; }

private:
    TCustomDVData* parent_;
};

// Takes limit bytes, then raises on every write.
class TFailingStream : public platform::TMemoryStream {
public:
    explicit TFailingStream(int64_t limit) : limit_(limit) {}
    int64_t Write(const void* buffer, int64_t count) override {
        if (Size() + count > limit_) throw std::runtime_error("disk full");
        return TMemoryStream::Write(buffer, count);
    }

private:
    int64_t limit_;
};

// Sets an engine-wide switch for one test.
class TSwitchGuard {
public:
    TSwitchGuard(bool& sw, bool value) : sw_(sw), old_(sw) { sw_ = value; }
    ~TSwitchGuard() { sw_ = old_; }
    TSwitchGuard(const TSwitchGuard&) = delete;
    TSwitchGuard& operator=(const TSwitchGuard&) = delete;

private:
    bool& sw_;
    bool old_;
};

// UTF-16 bytes, low byte first, of a text.
inline std::string W(std::u16string_view text) {
    std::string r;
    for (char16_t c : text) {
        r += static_cast<char>(c & 0xFF);
        r += static_cast<char>(c >> 8);
    }
    return r;
}

}  // namespace textwrite
