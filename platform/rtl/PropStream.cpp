/*
 * Saves an object's properties as a tagged binary stream and loads them back. The property
 * descriptions supply names, kinds, defaults and accessors; the writer walks them and recurses
 * into child objects and collection items, while the reader goes by the names and tags it meets
 * and looks up the matching description. After a signature, a body is a run of entries, each a
 * length byte, a name, a tag and a value, closed by a zero byte. Writer and reader must agree on
 * each tag's layout, because even values that nobody wants are read past by it.
 */
#include "platform/rtl/PropStream.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/rtl/ByteCursor.h"
#include "platform/rtl/SysUtils.h"

namespace platform {

namespace {

// These numbers are stored in the stream, so changing one makes existing streams unreadable or
// misread.
enum Tag : uint8_t {
    tagInteger = 1,
    tagFalse = 2,
    tagTrue = 3,
    tagFloat = 4,
    tagString = 5,
    tagEnum = 6,
    tagSet = 7,
    tagBinary = 8,
    tagObject = 9,
    tagCollection = 10,
};

constexpr uint8_t kItemMarker = 1;
// Closes both a body and a collection. In a body it stands where a name length would, which is why
// names cannot be empty.
constexpr uint8_t kEndMarker = 0;
// Items of one collection read at most.
constexpr int64_t kMaxCollectionItems = 100000;

}  // namespace

// ---------------------------------------------------------------------------
// Descriptions

bool TPropInfo::ShouldWrite(const TPropObject& obj) const {
    // Stored has the first word: when it says no, the value and its default are not even looked
    // at.
    if (Stored && !Stored(obj)) return false;
    switch (Kind) {
        case TPropKind::Integer:
        case TPropKind::Boolean:
        case TPropKind::Enum:
        case TPropKind::Set:
            return !(OrdDefault && GetOrd(obj) == *OrdDefault);
        case TPropKind::Float:
            // The comparison is exact, so a value that differs from the default only by rounding
            // is written, and so is a NaN.
            return !(FloatDefault && GetFloat(obj) == *FloatDefault);
        case TPropKind::String:
        case TPropKind::Binary:
            return !(StrDefault && GetStr(obj) == *StrDefault);
        case TPropKind::Object:
        case TPropKind::Collection:
            // There is no default to compare with, so an object or collection is left out here
            // only through Stored.
            return true;
    }
    return true;
}

std::vector<const TPropInfo*> TPropClass::Properties() const {
    std::vector<const TPropInfo*> out;
    // Inherited properties come first, so a body lists the base class's entries before those of
    // the derived class.
    if (parent_) out = parent_->Properties();
    for (const auto& p : props_) out.push_back(&p);
    return out;
}

const TPropInfo* TPropClass::Find(const std::string& name) const {
    // The search goes from the derived class up to its parents, so a name declared in both gives
    // the derived class's entry.
    for (const TPropClass* c = this; c; c = c->parent_)
        for (const auto& p : c->props_)
            if (p.Name == name) return &p;
    return nullptr;
}

TPropInfo& TPropClass::Add(TPropInfo info) {
    props_.push_back(std::move(info));
    return props_.back();
}

void TPropDefiner::DefineInteger(std::string name, std::function<int64_t()> get,
                                 std::function<void(int64_t)> set, bool hasData) {
    TPropInfo p;
    p.Name = std::move(name);
    p.Kind = TPropKind::Integer;
    // The callbacks already know their object, so the object argument is ignored. A missing getter
    // gives 0 and a missing setter drops the value.
    p.GetOrd = [get](const TPropObject&) { return get ? get() : 0; };
    p.SetOrd = [set](TPropObject&, int64_t v) { if (set) set(v); };
    // hasData matters only for writing, through ShouldWrite; the reader calls the setter whatever
    // it says.
    p.Stored = [hasData](const TPropObject&) { return hasData; };
    props_.push_back(std::move(p));
}

void TPropDefiner::DefineBoolean(std::string name, std::function<bool()> get, std::function<void(bool)> set,
                                 bool hasData) {
    TPropInfo p;
    p.Name = std::move(name);
    p.Kind = TPropKind::Boolean;
    p.GetOrd = [get](const TPropObject&) -> int64_t { return get && get() ? 1 : 0; };
    p.SetOrd = [set](TPropObject&, int64_t v) { if (set) set(v != 0); };
    p.Stored = [hasData](const TPropObject&) { return hasData; };
    props_.push_back(std::move(p));
}

void TPropDefiner::DefineString(std::string name, std::function<std::string()> get,
                                std::function<void(const std::string&)> set, bool hasData) {
    TPropInfo p;
    p.Name = std::move(name);
    p.Kind = TPropKind::String;
    p.GetStr = [get](const TPropObject&) { return get ? get() : std::string(); };
    p.SetStr = [set](TPropObject&, const std::string& v) { if (set) set(v); };
    p.Stored = [hasData](const TPropObject&) { return hasData; };
    props_.push_back(std::move(p));
}

void TPropDefiner::DefineBinary(std::string name, std::function<std::string()> get,
                                std::function<void(const std::string&)> set, bool hasData) {
    // Text and binary data share the same accessors. Only the kind of the entry just appended is
    // changed, which relies on DefineString adding it at the end.
    DefineString(std::move(name), std::move(get), std::move(set), hasData);
    props_.back().Kind = TPropKind::Binary;
}

const TPropInfo* TPropDefiner::Find(const std::string& name) const {
    for (const auto& p : props_)
        if (p.Name == name) return &p;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Writing

namespace {

class Writer {
public:
    explicit Writer(TStream& s) : s_(s) {}

    void Body(TPropObject& obj, int depth) {
        // The limit stops endless recursion when objects refer to each other in a circle, and the
        // reader applies the same one, so what is written here is not too deep to read.
        if (depth > kMaxPropNesting) throw EWriteError("Property objects nested too deeply");
        for (const TPropInfo* p : obj.PropClass().Properties()) Property(obj, *p, depth);
        TPropDefiner definer;
        // The object's extra entries are gathered anew for each body and follow the declared ones,
        // in the same format.
        obj.DefineProperties(definer);
        for (const TPropInfo& p : definer.Properties()) Property(obj, p, depth);
        U8(kEndMarker);
    }

private:
    void Property(TPropObject& obj, const TPropInfo& p, int depth) {
        if (!p.ShouldWrite(obj)) return;
        switch (p.Kind) {
            case TPropKind::Integer:
                // A property "Left" with value 3 takes 14 bytes: the length 4, four letters, the
                // tag 1, then 3 and seven zero bytes.
                Name(p.Name);
                U8(tagInteger);
                I64(p.GetOrd(obj));
                break;
            case TPropKind::Boolean:
                Name(p.Name);
                // The tag itself carries the value, so no bytes follow it.
                U8(p.GetOrd(obj) ? tagTrue : tagFalse);
                break;
            case TPropKind::Float: {
                Name(p.Name);
                U8(tagFloat);
                double v = p.GetFloat(obj);
                uint64_t bits;
                // The bit pattern is copied rather than converted, so the reader gets back exactly
                // the same double.
                std::memcpy(&bits, &v, sizeof bits);
                I64(static_cast<int64_t>(bits));
                break;
            }
            case TPropKind::String:
            case TPropKind::Binary:
                Name(p.Name);
                U8(p.Kind == TPropKind::String ? tagString : tagBinary);
                Blob(p.GetStr(obj));
                break;
            case TPropKind::Enum: {
                // Checked before the name is written, so a bad value does not leave an entry
                // without its value.
                int64_t v = p.GetOrd(obj);
                if (v < 0 || v >= static_cast<int64_t>(p.Names.size()))
                    throw EWriteError("Enumeration value out of range: " + p.Name);
                Name(p.Name);
                U8(tagEnum);
                // The member's name is stored instead of its number, so members can be reordered
                // without changing what old streams mean.
                Name(p.Names[static_cast<size_t>(v)]);
                break;
            }
            case TPropKind::Set: {
                uint64_t mask = static_cast<uint64_t>(p.GetOrd(obj));
                std::vector<const std::string*> members;
                // With names a, b, c a mask of 5 writes the count 2, then "a" and "c". Bits
                // without a name are not written, and a 64-bit mask has no room for more than 64
                // members.
                for (size_t i = 0; i < p.Names.size() && i < 64; ++i)
                    if (mask & (uint64_t{1} << i)) members.push_back(&p.Names[i]);
                Name(p.Name);
                U8(tagSet);
                U32(static_cast<uint32_t>(members.size()));
                for (const std::string* m : members) Name(*m);
                break;
            }
            case TPropKind::Object: {
                TPropObject* child = p.GetObject ? p.GetObject(obj) : nullptr;
                // Nothing has been written yet, so a missing child leaves no trace in the stream.
                if (!child) break;
                Name(p.Name);
                U8(tagObject);
                Body(*child, depth + 1);
                break;
            }
            case TPropKind::Collection: {
                Name(p.Name);
                U8(tagCollection);
                int n = p.Count(obj);
                // No count is stored; each item is announced by a marker. An empty collection is a
                // single 0, and one item without properties is 1, 0, 0: marker, end of the body,
                // end of the collection.
                for (int i = 0; i < n; ++i) {
                    U8(kItemMarker);
                    Body(p.Item(obj, i), depth + 1);
                }
                U8(kEndMarker);
                break;
            }
        }
    }

    void U8(uint8_t v) { s_.WriteBuffer(&v, 1); }
    void U32(uint32_t v) {
        uint8_t b[4];
        // Bytes go out lowest first whatever the machine's own order: 0x01020304 becomes 04 03 02
        // 01.
        for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
        s_.WriteBuffer(b, 4);
    }
    void I64(int64_t v) {
        uint64_t u = static_cast<uint64_t>(v);
        uint8_t b[8];
        for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(u >> (8 * i));
        s_.WriteBuffer(b, 8);
    }
    void Name(const std::string& name) {
        // The length must fit in one byte, and 0 would be read as the end of the body. Enumeration
        // and set member names pass through here too, so the same limits hold for them.
        if (name.empty() || name.size() > 255) throw EWriteError("Invalid property name length: " + name);
        U8(static_cast<uint8_t>(name.size()));
        s_.WriteString(name);
    }
    void Blob(const std::string& bytes) {
        // The length field has 32 bits; a longer value would be stored with a cut length and throw
        // the reader off.
        if (bytes.size() > std::numeric_limits<uint32_t>::max()) throw EWriteError("Property value too long");
        U32(static_cast<uint32_t>(bytes.size()));
        s_.WriteString(bytes);
    }

    TStream& s_;
};

// ---------------------------------------------------------------------------
// Reading

struct ReadFault {
    // Thrown for malformed input and turned into a false result by ReadPropStream. It does not
    // derive from Exception, so it has a handler of its own there.
    std::string message;
};

// Reads over the bytes of the stream from its position to its end.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : in_(bytes) {}

    // How many bytes the reads took.
    size_t Consumed() const { return in_.Position(); }

    void Signature() {
        if (Bytes(4, "signature") != std::string_view(kPropStreamSignature, 4))
            throw ReadFault{"Invalid property stream signature"};
    }

    // Reads one object body into obj (null: skips it).
    void Body(TPropObject* obj, int depth) {
        // The depth comes from the data here, so without this check a short stream of nested
        // objects could exhaust the stack.
        if (depth > kMaxPropNesting) throw ReadFault{"Property objects nested too deeply"};
        std::unique_ptr<TPropDefiner> definer;
        for (;;) {
            uint8_t len = U8();
            // A zero length is the normal end of the body, not an empty name.
            if (len == kEndMarker) return;
            std::string name = Bytes(len);
            uint8_t tag = U8();
            const TPropInfo* p = nullptr;
            if (obj) {
                p = obj->PropClass().Find(name);
                if (!p) {
                    // The extra entries are requested only when a name is not among the declared
                    // ones, and once per body. The definer has to live until the body ends,
                    // because p may point into it.
                    if (!definer) {
                        definer = std::make_unique<TPropDefiner>();
                        obj->DefineProperties(*definer);
                    }
                    p = definer->Find(name);
                }
            }
            // Called for unknown names as well, since the value's bytes must be taken before the
            // next entry can be found.
            Value(obj, p, tag, depth);
        }
    }

private:
    void Value(TPropObject* obj, const TPropInfo* p, uint8_t tag, int depth) {
        // The kind means nothing while p is null, so the cases test p before using it.
        TPropKind kind = p ? p->Kind : TPropKind::Integer;
        switch (tag) {
            case tagInteger: {
                int64_t v = I64();
                if (!p) break;
                // An integer is also accepted by a property of kind Float, so a property changed
                // from one to the other still loads. Other kinds ignore the number.
                if (kind == TPropKind::Integer) p->SetOrd(*obj, v);
                else if (kind == TPropKind::Float) p->SetFloat(*obj, static_cast<double>(v));
                break;
            }
            case tagFalse:
            case tagTrue:
                if (p && kind == TPropKind::Boolean) p->SetOrd(*obj, tag == tagTrue ? 1 : 0);
                break;
            case tagFloat: {
                uint64_t bits = static_cast<uint64_t>(I64());
                double v;
                std::memcpy(&v, &bits, sizeof v);
                // Infinities and NaN are read past but not passed to the setter, so the property
                // keeps its value.
                if (p && kind == TPropKind::Float && std::isfinite(v)) p->SetFloat(*obj, v);
                break;
            }
            case tagString:
            case tagBinary: {
                uint32_t n = U32();
                std::string v = Bytes(n);
                // Text and binary values are interchangeable on reading; only the property's kind
                // decides whether the bytes are used.
                if (p && (kind == TPropKind::String || kind == TPropKind::Binary)) p->SetStr(*obj, v);
                break;
            }
            case tagEnum: {
                std::string v = Bytes(U8());
                // A name that the property no longer has leaves it unchanged.
                if (p && kind == TPropKind::Enum)
                    for (size_t i = 0; i < p->Names.size(); ++i)
                        if (p->Names[i] == v) {
                            p->SetOrd(*obj, static_cast<int64_t>(i));
                            break;
                        }
                break;
            }
            case tagSet: {
                uint32_t n = U32();
                if (!in_.Has(n)) Truncated("set");  // every member takes one byte at least
                uint64_t mask = 0;
                for (uint32_t k = 0; k < n; ++k) {
                    std::string m = Bytes(U8());
                    // The name has been read already; without a property there is just nothing to
                    // match it with.
                    if (!p) continue;
                    for (size_t i = 0; i < p->Names.size() && i < 64; ++i)
                        if (p->Names[i] == m) mask |= uint64_t{1} << i;
                }
                // The set is replaced as a whole, not merged with its current members, and unknown
                // member names are dropped.
                if (p && kind == TPropKind::Set) p->SetOrd(*obj, static_cast<int64_t>(mask));
                break;
            }
            case tagObject: {
                TPropObject* child = nullptr;
                if (p && kind == TPropKind::Object && p->GetObject) child = p->GetObject(*obj);
                // With no child to fill, the nested body is still walked with a null object, which
                // skips all of it.
                Body(child, depth + 1);
                break;
            }
            case tagCollection: {
                bool into = p && kind == TPropKind::Collection;
                // Items the object already holds are removed first, so loading twice does not
                // double them.
                if (into) p->ClearItems(*obj);
                for (int64_t count = 0;; ++count) {
                    uint8_t marker = U8();
                    if (marker == kEndMarker) break;
                    if (marker != kItemMarker) throw ReadFault{"Invalid collection item marker"};
                    // The item after the 100000th is refused. Skipped collections are counted as
                    // well, so the limit does not depend on whether the property is known.
                    if (count >= kMaxCollectionItems) throw ReadFault{"Too many collection items"};
                    Body(into ? &p->AddItem(*obj) : nullptr, depth + 1);
                }
                break;
            }
            default:
                throw ReadFault{"Unknown property value tag " + std::to_string(tag)};
        }
    }

    // Throws instead of returning, so the reading helpers never hand back a partial value.
    [[noreturn]] static void Truncated(const char* what) {
        throw ReadFault{std::string("Property stream truncated in ") + what};
    }
    template <class T>
    T Le(const char* what) {
        T v{};
        if (!in_.ReadLE(v)) Truncated(what);
        return v;
    }
    uint8_t U8() { return Le<uint8_t>("a byte"); }
    uint32_t U32() { return Le<uint32_t>("a length"); }
    int64_t I64() { return Le<int64_t>("a number"); }
    // Takes exactly n bytes, zero bytes included, or throws; callers never see a shortened value.
    std::string Bytes(size_t n, const char* what = "a value") {
        std::string v;
        if (!in_.ReadString(n, v)) Truncated(what);
        return v;
    }

    TByteCursor in_;
};

}  // namespace

// An exception from the stream or from a value that cannot be written passes to the caller, and
// the bytes written so far stay in the stream.
void WritePropStream(TStream& stream, TPropObject& obj) {
    stream.WriteBuffer(kPropStreamSignature, 4);
    Writer(stream).Body(obj, 0);
}

// Properties are set while reading, so after a false result obj may hold some new values and some
// old ones; nothing is rolled back.
bool ReadPropStream(TStream& stream, TPropObject& obj, std::string* error) {
    // The reader works on the bytes left in the stream, so that no length it
    // reads can reach past them; the stream is left after what it took.
    const int64_t start = stream.Position();
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(static_cast<size_t>(stream.Remaining()));
        if (!bytes.empty()) stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    } catch (const Exception& e) {
        // Reading the bytes failed before any parsing, so obj has not been touched.
        if (error) *error = e.what();
        return false;
    }
    // The reader only refers to bytes, which must stay alive and unchanged while it is in use.
    Reader r(bytes);
    // Everything up to the end was read above, so the position is moved back to just after the
    // parsed part: from 100 with 40 bytes taken it becomes 140, and data that follows can be read
    // next.
    auto leave = [&] { stream.SetPosition(start + static_cast<int64_t>(r.Consumed())); };
    try {
        r.Signature();
        r.Body(&obj, 0);
        leave();
        return true;
    } catch (const ReadFault& f) {
        if (error) *error = f.message;
    } catch (const Exception& e) {  // setters that refuse a value
        if (error) *error = e.what();
    } catch (...) {
        // Other exceptions, such as running out of memory, go on to the caller, but the stream
        // position is set for them too.
        leave();
        throw;
    }
    // After a fault the stream stands where the reader stopped, not at the start of the object.
    leave();
    return false;
}

}  // namespace platform
