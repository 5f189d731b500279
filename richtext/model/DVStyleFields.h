// Field tables of the style classes (internal to the DVStyle unit).
//
// One row per property of a class: how to read and write it, its default,
// its property bit, its key=value key and its published name. Copying,
// comparison, masked copying, key=value persistence and property streaming
// all walk the same rows; the flags say which of them take part, which is
// where the operations differ on purpose.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "richtext/model/DVStyle.h"

namespace richtext::dvfields {

enum class FK : uint8_t { Int, Bool, Str, StrNoCase, Record };

enum : uint32_t {
    ffAssign = 1 << 0,     // copied by Assign
    ffEqual = 1 << 1,      // compared by IsEqual
    ffEqualJump = 1 << 2,  // compared by IsEqual only under the row's condition: a hyperlink text
                           // style, a list level that counts
    ffRef = 1 << 3,        // a style reference: IsEqual leaves it out when asked to ignore references
    ffInProps = 1 << 4,    // compared by IsEqualInProperties (by its bit; always when it has none)
    ffValid = 1 << 5,      // copied by AssignValidProperties (by its bit)
    ffNames = 1 << 6,      // compared only while CompareStyleNames is on
    ffIniAlways = 1 << 7,  // written to settings even at its default
};

template <class T>
struct TField {
    FK Kind = FK::Int;
    const char* Name = nullptr;     // published name; for a bit of a set the set's name; null: not streamed here
    const char* BitName = nullptr;  // the set member this field is, or null
    const char* Ini = nullptr;      // key name; null: no key
    int IniOrder = 0;
    int PropBit = -1;       // property bit, -1 none
    int PropBitCount = 1;   // records: how many bits from PropBit
    uint32_t Flags = 0;
    int64_t Def = 0, Min = INT32_MIN, Max = INT32_MAX;
    const char* DefS = "";
    const std::vector<std::string>* Names = nullptr;  // enum identifiers, or set members of a whole set
    bool WholeSet = false;
    int64_t (*Get)(const T&) = nullptr;
    void (*Set)(T&, int64_t) = nullptr;
    std::string (*GetS)(const T&) = nullptr;
    void (*SetS)(T&, const std::string&) = nullptr;
    TDVRecord& (*Rec)(T&) = nullptr;
    const char* IniSub = nullptr;  // nested pattern, "Border%s"
    void (*AddStream)(platform::TPropClassOf<T>&) = nullptr;

    bool Has(uint32_t f) const { return (Flags & f) != 0; }
};

template <class T>
using TTable = std::vector<TField<T>>;

bool SameTextNoCase(const std::string& a, const std::string& b);

// A picture as a streamed value: class-name length (one byte), class name,
// the graphic's own bytes. Empty for no picture.
std::string PictureToStreamBytes(const platform::TPicture* picture);
// Null for an empty value, an unknown class or graphic data that does not load.
std::unique_ptr<platform::TPicture> PictureFromStreamBytes(const std::string& bytes);

template <class T>
int64_t ClampField(const TField<T>& f, int64_t v) {
    return (v < f.Min || v > f.Max) ? f.Def : v;
}

template <class T>
void CopyField(const TField<T>& f, T& d, const T& s) {
    switch (f.Kind) {
        case FK::Int:
        case FK::Bool: f.Set(d, f.Get(s)); break;
        case FK::Str:
        case FK::StrNoCase: f.SetS(d, f.GetS(s)); break;
        case FK::Record: f.Rec(d).AssignRecord(f.Rec(const_cast<T&>(s))); break;
    }
}

template <class T>
bool FieldEqual(const TField<T>& f, const T& a, const T& b) {
    switch (f.Kind) {
        case FK::Int:
        case FK::Bool: return f.Get(a) == f.Get(b);
        case FK::Str: return f.GetS(a) == f.GetS(b);
        case FK::StrNoCase: return SameTextNoCase(f.GetS(a), f.GetS(b));
        case FK::Record: return f.Rec(const_cast<T&>(a)).IsEqualRecord(f.Rec(const_cast<T&>(b)));
    }
    return false;
}

inline uint64_t BitsOf(uint64_t set, int bit, int count) {
    uint64_t m = count >= 64 ? ~uint64_t{0} : ((uint64_t{1} << count) - 1);
    return (set >> bit) & m;
}

template <class T>
void AssignFields(const TTable<T>& t, T& d, const T& s) {
    for (const auto& f : t)
        if (f.Has(ffAssign)) CopyField(f, d, s);
}

// IsEqual: the rows flagged ffEqual; ffEqualJump rows only when jump is set.
template <class T>
bool EqualFields(const TTable<T>& t, const T& a, const T& b, bool jump, bool ignoreReferences) {
    for (const auto& f : t) {
        if (!f.Has(ffEqual | ffEqualJump)) continue;
        if (f.Has(ffEqualJump) && !jump) continue;
        if (f.Has(ffRef) && ignoreReferences) continue;
        if (f.Has(ffNames) && !CompareStyleNames) continue;
        if (!FieldEqual(f, a, b)) return false;
    }
    return true;
}

template <class T>
bool EqualInProps(const TTable<T>& t, const T& a, const T& b, uint64_t ignore) {
    for (const auto& f : t) {
        if (!f.Has(ffInProps)) continue;
        if (f.Has(ffNames) && !CompareStyleNames) continue;
        if (f.Kind == FK::Record && f.PropBit >= 0) {
            if (!f.Rec(const_cast<T&>(a)).IsEqualEx(f.Rec(const_cast<T&>(b)), BitsOf(ignore, f.PropBit, f.PropBitCount)))
                return false;
            continue;
        }
        if (f.PropBit >= 0 && (ignore >> f.PropBit) & 1) continue;
        if (!FieldEqual(f, a, b)) return false;
    }
    return true;
}

template <class T>
void AssignValid(const TTable<T>& t, T& d, const T& s, uint64_t props) {
    for (const auto& f : t) {
        if (!f.Has(ffValid) || f.PropBit < 0) continue;
        if (f.Kind == FK::Record) {
            uint64_t local = BitsOf(props, f.PropBit, f.PropBitCount);
            if (local) f.Rec(d).AssignValidProperties(f.Rec(const_cast<T&>(s)), local);
            continue;
        }
        if ((props >> f.PropBit) & 1) CopyField(f, d, s);
    }
}

// Rows with a key, in key order.
template <class T>
std::vector<const TField<T>*> IniRows(const TTable<T>& t) {
    std::vector<const TField<T>*> rows;
    for (const auto& f : t)
        if (f.Ini) rows.push_back(&f);
    std::stable_sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->IniOrder < b->IniOrder; });
    return rows;
}

template <class T>
void SaveIniFields(const TTable<T>& t, const T& o, TDVIniFile& ini, const std::string& section,
                   const std::string& pattern) {
    for (const TField<T>* f : IniRows(t)) {
        std::string key = DVIniKey(pattern, f->Ini);
        switch (f->Kind) {
            case FK::Int: DVIniWriteInt(ini, section, key, static_cast<int32_t>(f->Get(o)), static_cast<int32_t>(f->Def)); break;
            case FK::Bool: DVIniWriteBool(ini, section, key, f->Get(o) != 0, f->Def != 0); break;
            case FK::Str:
            case FK::StrNoCase: {
                std::string v = f->GetS(o);
                if (f->Has(ffIniAlways) || v != f->DefS) ini.WriteString(section, key, v);
                break;
            }
            case FK::Record: f->Rec(const_cast<T&>(o)).SaveToINI(ini, section, DVIniKey(pattern, f->IniSub)); break;
        }
    }
}

template <class T>
void LoadIniFields(const TTable<T>& t, T& o, const TDVIniFile& ini, const std::string& section,
                   const std::string& pattern) {
    for (const TField<T>* f : IniRows(t)) {
        std::string key = DVIniKey(pattern, f->Ini);
        switch (f->Kind) {
            case FK::Int:
                f->Set(o, ClampField(*f, ini.ReadInteger(section, key, static_cast<int32_t>(f->Def))));
                break;
            case FK::Bool: f->Set(o, ini.ReadBool(section, key, f->Def != 0) ? 1 : 0); break;
            case FK::Str:
            case FK::StrNoCase: f->SetS(o, ini.ReadString(section, key, f->DefS)); break;
            case FK::Record: f->Rec(o).LoadFromINI(ini, section, DVIniKey(pattern, f->IniSub)); break;
        }
    }
}

// Published properties of the rows flagged with a name, in row order; the
// bits of one set are gathered into one set property where the first of them stands.
template <class T>
void AddStreamFields(const TTable<T>& t, platform::TPropClassOf<T>& c) {
    std::vector<std::string> done;
    for (const auto& f : t) {
        if (!f.Name) continue;
        if (f.AddStream) {
            f.AddStream(c);
            continue;
        }
        if (f.BitName) {
            std::string name = f.Name;
            if (std::find(done.begin(), done.end(), name) != done.end()) continue;
            done.push_back(name);
            std::vector<std::string> names;
            std::vector<const TField<T>*> bits;
            for (const auto& g : t)
                if (g.BitName && g.Name && name == g.Name) {
                    names.push_back(g.BitName);
                    bits.push_back(&g);
                }
            c.Set(
                name, names,
                [bits](const T& o) {
                    int64_t m = 0;
                    for (size_t i = 0; i < bits.size(); ++i)
                        if (bits[i]->Get(o)) m |= int64_t{1} << i;
                    return m;
                },
                [bits](T& o, int64_t m) {
                    for (size_t i = 0; i < bits.size(); ++i) bits[i]->Set(o, (m >> i) & 1);
                },
                // The default is made of the bits' own defaults: a set left out
                // of a stream reads back as those, so only they may be left out.
                [&bits] {
                    int64_t m = 0;
                    for (size_t i = 0; i < bits.size(); ++i)
                        if (bits[i]->Def != 0) m |= int64_t{1} << i;
                    return m;
                }());
            continue;
        }
        const TField<T>* p = &f;
        switch (f.Kind) {
            case FK::Int:
                if (f.Names && f.WholeSet)
                    c.Set(f.Name, *f.Names, [p](const T& o) { return p->Get(o); },
                          [p](T& o, int64_t v) { p->Set(o, v & ((int64_t{1} << p->Names->size()) - 1)); }, f.Def);
                else if (f.Names)
                    c.Enum(f.Name, *f.Names, [p](const T& o) { return p->Get(o); },
                           [p](T& o, int64_t v) { p->Set(o, ClampField(*p, v)); }, f.Def);
                else
                    c.Integer(f.Name, [p](const T& o) { return p->Get(o); },
                              [p](T& o, int64_t v) { p->Set(o, ClampField(*p, v)); }, f.Def);
                break;
            case FK::Bool:
                c.Boolean(f.Name, [p](const T& o) { return p->Get(o) != 0; },
                          [p](T& o, int64_t v) { p->Set(o, v != 0); }, f.Def != 0);
                break;
            case FK::Str:
            case FK::StrNoCase:
                c.String(f.Name, [p](const T& o) { return p->GetS(o); },
                         [p](T& o, const std::string& v) { p->SetS(o, v); });
                break;
            case FK::Record:
                c.Object(f.Name, [p](T& o) -> platform::TPropObject* { return &p->Rec(o); });
                break;
        }
    }
}

// Row builders.
template <class T>
TField<T> IntRow(const char* name, int64_t (*get)(const T&), void (*set)(T&, int64_t), int64_t def, uint32_t flags,
                 int propBit, const char* ini, int iniOrder) {
    TField<T> f;
    f.Kind = FK::Int;
    f.Name = name;
    f.Get = get;
    f.Set = set;
    f.Def = def;
    f.Flags = flags;
    f.PropBit = propBit;
    f.Ini = ini;
    f.IniOrder = iniOrder;
    return f;
}

template <class T>
TField<T> BoolRow(const char* name, int64_t (*get)(const T&), void (*set)(T&, int64_t), bool def, uint32_t flags,
                  int propBit, const char* ini, int iniOrder) {
    TField<T> f = IntRow<T>(name, get, set, def ? 1 : 0, flags, propBit, ini, iniOrder);
    f.Kind = FK::Bool;
    f.Min = 0;
    f.Max = 1;
    return f;
}

template <class T>
TField<T> EnumRow(const char* name, const std::vector<std::string>* names, int64_t (*get)(const T&),
                  void (*set)(T&, int64_t), int64_t def, uint32_t flags, int propBit, const char* ini, int iniOrder) {
    TField<T> f = IntRow<T>(name, get, set, def, flags, propBit, ini, iniOrder);
    f.Names = names;
    f.Min = 0;
    f.Max = static_cast<int64_t>(names->size()) - 1;
    return f;
}

// A bit of a set property, with a property bit and key of its own.
template <class T>
TField<T> BitRow(const char* setName, const char* bitName, int64_t (*get)(const T&), void (*set)(T&, int64_t),
                 uint32_t flags, int propBit, const char* ini, int iniOrder) {
    TField<T> f = BoolRow<T>(setName, get, set, false, flags, propBit, ini, iniOrder);
    f.BitName = bitName;
    return f;
}

template <class T>
TField<T> StrRow(const char* name, std::string (*get)(const T&), void (*set)(T&, const std::string&),
                 const char* def, uint32_t flags, int propBit, const char* ini, int iniOrder, bool noCase = false) {
    TField<T> f;
    f.Kind = noCase ? FK::StrNoCase : FK::Str;
    f.Name = name;
    f.GetS = get;
    f.SetS = set;
    f.DefS = def;
    f.Flags = flags;
    f.PropBit = propBit;
    f.Ini = ini;
    f.IniOrder = iniOrder;
    return f;
}

template <class T>
TField<T> RecRow(const char* name, TDVRecord& (*rec)(T&), uint32_t flags, int propBit, int propBitCount,
                 const char* iniSub, int iniOrder) {
    TField<T> f;
    f.Kind = FK::Record;
    f.Name = name;
    f.Rec = rec;
    f.Flags = flags;
    f.PropBit = propBit;
    f.PropBitCount = propBitCount;
    f.Ini = iniSub ? "" : nullptr;
    f.IniSub = iniSub;
    f.IniOrder = iniOrder;
    return f;
}

}  // namespace richtext::dvfields
