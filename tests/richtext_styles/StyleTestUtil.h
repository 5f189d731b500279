// Helpers shared by the style tests.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/PropStream.h"
#include "richtext/model/DVClasses.h"

namespace styletest {

// A random source that answers the values it was given, then repeats the last.
class TScriptedRandom : public richtext::TDVRandomSource {
public:
    explicit TScriptedRandom(std::vector<int32_t> values) : values_(std::move(values)) {}
    int32_t Next(int32_t range) override {
        int32_t v = values_.empty() ? 0 : values_[std::min(pos_, values_.size() - 1)];
        ++pos_;
        return range <= 1 ? 0 : v % range;
    }

private:
    std::vector<int32_t> values_;
    size_t pos_ = 0;
};

// Installs a random source for the scope of a test.
class TRandomScope {
public:
    explicit TRandomScope(richtext::TDVRandomSource* source) : previous_(richtext::SetDVRandomSource(source)) {}
    ~TRandomScope() { richtext::SetDVRandomSource(previous_); }

private:
    richtext::TDVRandomSource* previous_;
};

// Writes an object to a property stream and reads it into another.
template <class A, class B>
bool StreamCopy(A& from, B& to) {
    platform::TMemoryStream m;
    platform::WritePropStream(m, from);
    m.Seek(0, platform::TSeekOrigin::soBeginning);
    std::string error;
    return platform::ReadPropStream(m, to, &error);
}

template <class A>
std::string StreamBytes(A& obj) {
    platform::TMemoryStream m;
    platform::WritePropStream(m, obj);
    return m.AsString();
}

}  // namespace styletest
