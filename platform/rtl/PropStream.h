// Streaming of published properties.
//
// A class that streams its state derives from TPropObject and describes its
// published properties once, in declaration order, in a TPropClass (base
// class first through the parent link). Each property has a kind, a getter, a
// setter, an optional default and an optional stored predicate. Objects may
// add defined properties per instance (DefineProperties), written after the
// published ones.
//
// Stream layout (little-endian):
//   signature "QPS1"
//   object body: { name (u8 length + bytes), tag (u8), payload }*, then 0 (end marker)
// Payloads by tag:
//   Integer  i64                 Boolean false/true  none (two tags)
//   Float    IEEE double         String/Binary       u32 length + bytes
//   Enum     u8 length + name    Set                 u32 count + count x (u8 length + name)
//   Object   object body         Collection          { 1, object body }* then 0
// A property is written when it is stored (predicate) and differs from its
// default; a stored collection is written even when empty, so that reading
// it empties the target's. Non-finite floats read are ignored. The reader dispatches by name, skips unknown names and values that
// do not fit the property, checks every length against the bytes left, and
// nests objects and collections no deeper than kMaxPropNesting.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/Classes.h"

namespace platform {

enum class TPropKind { Integer, Boolean, Float, String, Enum, Set, Binary, Object, Collection };

class TPropObject;

// One property. Integer, Boolean and Enum values travel as ordinals, a set as
// a bit mask (bit i stands for Names[i]), String and Binary as bytes.
struct TPropInfo {
    std::string Name;
    TPropKind Kind = TPropKind::Integer;
    std::vector<std::string> Names;  // Enum and Set identifiers

    std::function<int64_t(const TPropObject&)> GetOrd;
    std::function<void(TPropObject&, int64_t)> SetOrd;
    std::function<double(const TPropObject&)> GetFloat;
    std::function<void(TPropObject&, double)> SetFloat;
    std::function<std::string(const TPropObject&)> GetStr;
    std::function<void(TPropObject&, const std::string&)> SetStr;
    // Object: the nested object (created on demand by the getter; null: none).
    std::function<TPropObject*(TPropObject&)> GetObject;
    // Collection: count, item by index, clear, add a new item.
    std::function<int(const TPropObject&)> Count;
    std::function<TPropObject&(TPropObject&, int)> Item;
    std::function<void(TPropObject&)> ClearItems;
    std::function<TPropObject&(TPropObject&)> AddItem;

    std::optional<int64_t> OrdDefault;
    std::optional<double> FloatDefault;
    std::optional<std::string> StrDefault;
    // False: never written. Unset: always stored.
    std::function<bool(const TPropObject&)> Stored;

    // Stored and not at its default; objects and collections: stored.
    bool ShouldWrite(const TPropObject& obj) const;
};

// The published properties of one class, with a link to its base class.
class TPropClass {
public:
    explicit TPropClass(std::string name, const TPropClass* parent = nullptr)
        : name_(std::move(name)), parent_(parent) {}
    virtual ~TPropClass() = default;

    const std::string& Name() const { return name_; }
    const TPropClass* Parent() const { return parent_; }
    // This class's own properties in declaration order.
    const std::vector<TPropInfo>& OwnProperties() const { return props_; }
    // Every property, base classes first.
    std::vector<const TPropInfo*> Properties() const;
    // Searched from this class up to its bases; null when absent.
    const TPropInfo* Find(const std::string& name) const;

    TPropInfo& Add(TPropInfo info);

protected:
    TPropInfo& LastProperty() { return props_.back(); }

private:
    std::string name_;
    const TPropClass* parent_;
    std::vector<TPropInfo> props_;
};

// Typed helpers to describe the properties of class T.
template <class T>
class TPropClassOf : public TPropClass {
public:
    using TPropClass::TPropClass;

    template <class G, class S>
    TPropClassOf& Integer(std::string name, G get, S set, std::optional<int64_t> def = std::nullopt) {
        return Ord(std::move(name), TPropKind::Integer, {}, get, set, def);
    }
    template <class G, class S>
    TPropClassOf& Boolean(std::string name, G get, S set, std::optional<bool> def = std::nullopt) {
        std::optional<int64_t> d;
        if (def) d = *def ? 1 : 0;
        return Ord(std::move(name), TPropKind::Boolean, {}, get, set, d);
    }
    template <class G, class S>
    TPropClassOf& Enum(std::string name, std::vector<std::string> names, G get, S set,
                       std::optional<int64_t> def = std::nullopt) {
        return Ord(std::move(name), TPropKind::Enum, std::move(names), get, set, def);
    }
    // get/set work on a bit mask: bit i for names[i] (at most 64 names).
    template <class G, class S>
    TPropClassOf& Set(std::string name, std::vector<std::string> names, G get, S set,
                      std::optional<int64_t> def = std::nullopt) {
        return Ord(std::move(name), TPropKind::Set, std::move(names), get, set, def);
    }
    template <class G, class S>
    TPropClassOf& Float(std::string name, G get, S set, std::optional<double> def = std::nullopt) {
        TPropInfo p;
        p.Name = std::move(name);
        p.Kind = TPropKind::Float;
        p.GetFloat = [get](const TPropObject& o) { return static_cast<double>(get(static_cast<const T&>(o))); };
        p.SetFloat = [set](TPropObject& o, double v) { set(static_cast<T&>(o), v); };
        p.FloatDefault = def;
        Add(std::move(p));
        return *this;
    }
    template <class G, class S>
    TPropClassOf& String(std::string name, G get, S set, std::optional<std::string> def = std::nullopt) {
        return Bytes(std::move(name), TPropKind::String, get, set, std::move(def));
    }
    template <class G, class S>
    TPropClassOf& Binary(std::string name, G get, S set) {
        return Bytes(std::move(name), TPropKind::Binary, get, set, std::nullopt);
    }
    // get(T&) answers the nested object (TPropObject* or derived), null for none.
    template <class G>
    TPropClassOf& Object(std::string name, G get) {
        TPropInfo p;
        p.Name = std::move(name);
        p.Kind = TPropKind::Object;
        p.GetObject = [get](TPropObject& o) -> TPropObject* { return get(static_cast<T&>(o)); };
        Add(std::move(p));
        return *this;
    }
    // count(const T&), item(T&, int) -> item&, clear(T&), add(T&) -> new item&.
    template <class C, class I, class Clr, class A>
    TPropClassOf& Collection(std::string name, C count, I item, Clr clear, A add) {
        TPropInfo p;
        p.Name = std::move(name);
        p.Kind = TPropKind::Collection;
        p.Count = [count](const TPropObject& o) { return static_cast<int>(count(static_cast<const T&>(o))); };
        p.Item = [item](TPropObject& o, int i) -> TPropObject& { return item(static_cast<T&>(o), i); };
        p.ClearItems = [clear](TPropObject& o) { clear(static_cast<T&>(o)); };
        p.AddItem = [add](TPropObject& o) -> TPropObject& { return add(static_cast<T&>(o)); };
        Add(std::move(p));
        return *this;
    }
    // A stored predicate for the property added last.
    template <class P>
    TPropClassOf& Stored(P pred) {
        LastProperty().Stored = [pred](const TPropObject& o) { return static_cast<bool>(pred(static_cast<const T&>(o))); };
        return *this;
    }

private:
    template <class G, class S>
    TPropClassOf& Ord(std::string name, TPropKind kind, std::vector<std::string> names, G get, S set,
                      std::optional<int64_t> def) {
        TPropInfo p;
        p.Name = std::move(name);
        p.Kind = kind;
        p.Names = std::move(names);
        p.GetOrd = [get](const TPropObject& o) { return static_cast<int64_t>(get(static_cast<const T&>(o))); };
        p.SetOrd = [set](TPropObject& o, int64_t v) { set(static_cast<T&>(o), v); };
        p.OrdDefault = def;
        Add(std::move(p));
        return *this;
    }
    template <class G, class S>
    TPropClassOf& Bytes(std::string name, TPropKind kind, G get, S set, std::optional<std::string> def) {
        TPropInfo p;
        p.Name = std::move(name);
        p.Kind = kind;
        p.GetStr = [get](const TPropObject& o) { return std::string(get(static_cast<const T&>(o))); };
        p.SetStr = [set](TPropObject& o, const std::string& v) { set(static_cast<T&>(o), v); };
        p.StrDefault = std::move(def);
        Add(std::move(p));
        return *this;
    }
};

// Defined properties of one object, collected for one write or read. The
// getters and setters usually capture the object itself.
class TPropDefiner {
public:
    void DefineInteger(std::string name, std::function<int64_t()> get, std::function<void(int64_t)> set,
                       bool hasData = true);
    void DefineBoolean(std::string name, std::function<bool()> get, std::function<void(bool)> set,
                       bool hasData = true);
    void DefineString(std::string name, std::function<std::string()> get,
                      std::function<void(const std::string&)> set, bool hasData = true);
    void DefineBinary(std::string name, std::function<std::string()> get,
                      std::function<void(const std::string&)> set, bool hasData = true);

    const std::vector<TPropInfo>& Properties() const { return props_; }
    const TPropInfo* Find(const std::string& name) const;

private:
    std::vector<TPropInfo> props_;
};

// Base of every object that streams its properties.
class TPropObject {
public:
    virtual ~TPropObject() = default;
    virtual const TPropClass& PropClass() const = 0;
    // Adds defined properties (a legacy property that is only read gives
    // hasData = false).
    virtual void DefineProperties(TPropDefiner& /*definer*/) {}
};

inline constexpr char kPropStreamSignature[4] = {'Q', 'P', 'S', '1'};
inline constexpr int kMaxPropNesting = 32;

// Writes the signature and the object's properties; raises EWriteError when
// the stream refuses bytes.
void WritePropStream(TStream& stream, TPropObject& obj);
// Reads a property stream into obj from the stream's position. False with a
// reason in *error on a bad signature, a truncated or malformed stream or too
// deep nesting; properties read before the fault keep their new values.
bool ReadPropStream(TStream& stream, TPropObject& obj, std::string* error = nullptr);

}  // namespace platform
