// Style templates: named sets of text and paragraph properties in a tree of parents.
#include <algorithm>
#include <climits>

#include "richtext/model/DVStyle.h"

namespace richtext {

namespace {
// The element names PropClass hands over with the ValidTextProperties set, so they are the names
// under which that property's members are known outside this code.
const std::vector<std::string> kFontPropNames = {
    "dvfiFontName", "dvfiSize", "dvfiCharset", "dvfiUnicode", "dvfiBold", "dvfiItalic", "dvfiUnderline",
    "dvfiStrikeout", "dvfiOverline", "dvfiAllCaps", "dvfiSubSuperScriptType", "dvfiVShift", "dvfiColor",
    "dvfiBackColor", "dvfiJump", "dvfiHoverBackColor", "dvfiHoverColor", "dvfiHoverUnderline", "dvfiJumpCursor",
    "dvfiNextStyleNo", "dvfiProtection", "dvfiCharScale", "dvfiBaseStyleNo", "dvfiBiDiMode", "dvfiCharSpacing",
    "dvfiHTMLCode", "dvfiRTFCode", "dvfiUnderlineType", "dvfiUnderlineColor", "dvfiHoverUnderlineColor",
    "dvfiCustom"};

// Masked copies through the destination's own class.
void AssignValidText(TCustomDVFontInfo& dest, const TCustomDVFontInfo& src, TDVFontInfoProperties props) {
    // The pointer form of dynamic_cast yields null instead of throwing, so a destination that is
    // not a TFontInfo simply takes the base-class copy.
    if (auto* fi = dynamic_cast<TFontInfo*>(&dest))
        fi->AssignValidProperties(src, props);
    else
        dest.AssignValidProperties(src, props);
}

void AssignValidPara(TCustomDVParaInfo& dest, const TCustomDVParaInfo& src, TDVParaInfoProperties props) {
    // The same choice as in AssignValidText, with TParaInfo as the richer class.
    if (auto* pi = dynamic_cast<TParaInfo*>(&dest))
        pi->AssignValidProperties(src, props);
    else
        dest.AssignValidProperties(src, props);
}
}  // namespace

// Explicit instantiation emits the template's members into this translation unit for three info
// types, so code that sees just the declaration can link against them. Use with a further info
// type needs its own line here.
template class TDVSTInfo<TCustomDVFontInfo>;
template class TDVSTInfo<TCustomDVParaInfo>;
template class TDVSTInfo<TDVListInfo>;

// ---------------------------------------------------------------------------
// TDVStyleTemplate.

TDVStyleTemplate::TDVStyleTemplate(TDVStyleTemplateCollection* collection) : collection_(collection) {}

// Links to the parent and the children are plain pointers and are not undone here. Delete and
// Clear of the collection cut them before a template is destroyed.
TDVStyleTemplate::~TDVStyleTemplate() = default;

// A template without a collection counts as not loading.
bool TDVStyleTemplate::Loading() const { return collection_ && collection_->Loading(); }

// Gives -1 without a collection, and also when the collection does not hold this template.
int TDVStyleTemplate::Index() const { return collection_ ? collection_->IndexOf(this) : -1; }

// Besides storing the name, this keeps the collection's normal_ pointer in step. The template
// named exactly "Normal" (case counts) holds that role, and a later template given the name takes
// it over. Setting name_ directly would leave normal_ stale.
void TDVStyleTemplate::SetName(const std::string& name) {
    if (collection_) {
        // The role is dropped just when this template holds it, so renaming another template
        // leaves normal_ alone.
        if (collection_->normal_ == this && name != "Normal") collection_->normal_ = nullptr;
        if (name == "Normal") collection_->normal_ = this;
    }
    name_ = name;
}

// The id is made when first asked for and then kept; a stored value below 1 means there is none
// yet. Asking one template for its id also gives ids to the others in its collection that lack
// one.
int32_t TDVStyleTemplate::Id() const {
    if (id_ >= 1) return id_;
    // The other templates' ids are made first (without recursing into each
    // other), then this one's is drawn unlike all of them.
    std::vector<int32_t> taken;
    // Sets the id of t and adds it to taken, so that the next draw in the same call avoids it as
    // well.
    auto draw = [&taken](const TDVStyleTemplate& t) {
        auto used = [&taken](int32_t id) { return std::find(taken.begin(), taken.end(), id) != taken.end(); };
        // Drawn from 1 .. 2147483646; a source that keeps repeating itself
        // falls back to the smallest free number.
        for (int tries = 0; tries < 1000 && t.id_ < 1; ++tries) {
            int32_t id = 1 + DVRandom(0x7FFFFFFE);
            if (!used(id)) t.id_ = id;
        }
        // Reached when all the random tries hit used numbers. With 1, 2 and 4 taken, id climbs
        // from 1 to 2 to 3, then 4 does not match, and 3 is given.
        if (t.id_ < 1) {
            std::vector<int32_t> sorted = taken;
            std::sort(sorted.begin(), sorted.end());
            int32_t id = 1;
            // One pass is enough because the numbers are in ascending order; repeated values do no
            // harm.
            for (int32_t o : sorted)
                if (o == id) ++id;
            t.id_ = id;
        }
        taken.push_back(t.id_);
    };
    if (collection_) {
        // All ids that exist are gathered before the first draw. Otherwise a new id could equal
        // one held by a template further down the list.
        for (int i = 0; i < collection_->Count(); ++i) {
            const TDVStyleTemplate& t = collection_->Items(i);
            if (&t != this && t.id_ >= 1) taken.push_back(t.id_);
        }
        for (int i = 0; i < collection_->Count(); ++i) {
            const TDVStyleTemplate& t = collection_->Items(i);
            if (&t != this && t.id_ < 1) draw(t);
        }
    }
    // This template comes last, with the ids of all others in taken. Without a collection taken is
    // empty and the first number drawn is accepted.
    draw(*this);
    return id_;
}

// Walks the parent_ links upward from start and tells whether this template is among them, start
// included. LinkParent uses it to detect a cycle before making a link.
bool TDVStyleTemplate::ChainReaches(const TDVStyleTemplate* start) const {
    // The step limit ends the walk even if the links already form a ring. Without a collection
    // just start itself is compared.
    int limit = collection_ ? collection_->Count() + 1 : 1;
    for (const TDVStyleTemplate* t = start; t && limit-- > 0; t = t->parent_)
        if (t == this) return true;
    return false;
}

// Undoes both directions of the link: the entry in the parent's child list and the own pointer.
// parentId_ keeps its number; changing it is up to the caller.
void TDVStyleTemplate::LeaveParent() {
    if (parent_) {
        auto& c = parent_->children_;
        c.erase(std::remove(c.begin(), c.end(), this), c.end());
    }
    parent_ = nullptr;
}

// Turns the number in parentId_ into pointers both ways. It clears parent_ without touching the
// old parent's child list, so the caller must have called LeaveParent or emptied the lists first.
// An id that is not found leaves the template without a parent but keeps the number, so a later
// UpdateParentReferences can still resolve it.
void TDVStyleTemplate::LinkParent(bool raise) {
    parent_ = nullptr;
    if (!collection_ || parentId_ <= 0) return;
    // The search asks templates for their Id(), which may draw ids for those that have none.
    int idx = collection_->FindById(parentId_);
    if (idx < 0) return;
    TDVStyleTemplate* p = &collection_->Items(idx);
    // If A is the parent of B and A is now to get B as its parent, the walk goes from B to A and
    // finds this template. A template named as its own parent is found at the first step.
    if (ChainReaches(p)) {
        // The number is dropped as well, so the refused link is not tried again by a later
        // UpdateParentReferences.
        parentId_ = -1;
        if (raise) throw EDocViewError(dverr::CircularReferences);
        return;
    }
    parent_ = p;
    p->children_.push_back(this);
}

// Outside loading the link is made at once, and a cycle raises EDocViewError; by then the old
// parent has been left and the template ends up with none. While loading just the number is
// stored, since the parent may not have been read yet, and UpdateParentReferences makes the links
// afterwards.
void TDVStyleTemplate::SetParentId(int32_t id) {
    if (id == parentId_) return;
    bool loading = Loading();
    // Must come before parent_ is cleared, because LeaveParent finds the old child list through
    // that pointer.
    if (!loading && parentId_ >= 1) LeaveParent();
    parentId_ = id;
    parent_ = nullptr;
    if (!loading && id > 0) LinkParent(true);
}

// Copies properties, name and masks but not the id, which identifies this template within its
// collection. The name is taken as it stands, without a check for duplicates.
void TDVStyleTemplate::Assign(const TDVStyleTemplate& source) {
    if (&source == this) return;
    TextStyle.Assign(source.TextStyle);
    ParaStyle.Assign(source.ParaStyle);
    // Goes through SetName so that a copied "Normal" also moves the collection's normal_ pointer.
    SetName(source.name_);
    ValidTextProperties = source.ValidTextProperties;
    ValidParaProperties1 = source.ValidParaProperties1;
    ValidParaProperties2 = source.ValidParaProperties2;
    // A parent id is looked up in the template's own collection, so it is taken over just within
    // the same one. This comes last because it can throw, for example when a child is assigned to
    // its own parent; everything else has been copied by then.
    if (collection_ && collection_ == source.collection_) SetParentId(source.parentId_);
}

// Picks the text or paragraph form by the class of dest and applies it with reset. A destination
// of another kind is left unchanged.
void TDVStyleTemplate::AssignTo(TCustomDVInfo& dest) const {
    if (auto* f = dynamic_cast<TCustomDVFontInfo*>(&dest))
        ApplyToTextStyle(*f, nullptr, true);
    else if (auto* p = dynamic_cast<TCustomDVParaInfo*>(&dest))
        ApplyToParaStyle(*p, true);
}

// Goes from this template up through its parents, and the nearest template that defines a property
// wins. If this one defines bold and its parent bold and size, bold comes from here and size from
// the parent. The result tells which properties were found; the others in mask stay untouched in
// dest.
TDVFontInfoProperties TDVStyleTemplate::ApplyTextChain(TCustomDVFontInfo& dest, TDVFontInfoProperties mask) const {
    TDVFontInfoProperties applied = 0;
    // Bounds the walk in the same way as in ChainReaches.
    int limit = collection_ ? collection_->Count() + 1 : 1;
    for (const TDVStyleTemplate* t = this; t && limit-- > 0; t = t->parent_) {
        TDVFontInfoProperties props = mask & t->ValidTextProperties & ~applied;
        if (props) AssignValidText(dest, t->TextStyle, props);
        applied |= props;
    }
    return applied;
}

// The paragraph counterpart of ApplyTextChain, with the same rule that the nearest template wins.
TDVParaInfoProperties TDVStyleTemplate::ApplyParaChain(TCustomDVParaInfo& dest, TDVParaInfoProperties mask) const {
    TDVParaInfoProperties applied = 0;
    int limit = collection_ ? collection_->Count() + 1 : 1;
    for (const TDVStyleTemplate* t = this; t && limit-- > 0; t = t->parent_) {
        TDVParaInfoProperties props = mask & t->ValidParaProperties() & ~applied;
        if (props) AssignValidPara(dest, t->ParaStyle, props);
        applied |= props;
    }
    return applied;
}

// Fills the style in order of priority: this template's chain, then the chain of the paragraph's
// template, then the Normal template or the first text style. The result covers the first two
// sources and leaves out what the last one filled in. With reset the style is also linked to this
// template; without it, properties marked as modified keep their values.
TDVFontInfoProperties TDVStyleTemplate::ApplyToTextStyle(TCustomDVFontInfo& textStyle,
                                                         const TCustomDVParaInfo* paraStyle, bool reset) const {
    auto* fi = dynamic_cast<TFontInfo*>(&textStyle);
    TDVFontInfoProperties mask = kDVAllFontInfoProperties;
    // A plain TCustomDVFontInfo has no record of modified properties, so it takes the full mask
    // either way.
    if (!reset && fi) mask &= ~fi->ModifiedProperties;
    TDVFontInfoProperties applied = ApplyTextChain(textStyle, mask);
    if (paraStyle && paraStyle->StyleTemplateId() >= 1 && collection_) {
        int idx = collection_->FindById(paraStyle->StyleTemplateId());
        if (idx >= 0) {
            // The paragraph's template fills just the gaps this template's chain has left.
            TDVFontInfoProperties m2 = mask & ~applied;
            // A text style linked to another template than the paragraph's keeps its modified
            // properties here even with reset. The id compared is the one from before the call, so
            // this has to run ahead of SetStyleTemplateId below.
            if (fi && fi->StyleTemplateId() != paraStyle->StyleTemplateId()) m2 &= ~fi->ModifiedProperties;
            applied |= collection_->Items(idx).ApplyTextChain(textStyle, m2);
        }
    }
    if (!fi) return applied;
    if (reset) {
        // What a template has just supplied no longer counts as modified. Modified properties that
        // no template supplied keep their mark and their value.
        fi->ModifiedProperties &= ~applied;
        fi->SetStyleTemplateId(Id());
    }
    // With four properties 1111, applied 0011 and modified 0100, rest is 1000: just what neither a
    // template nor the user's change has settled.
    TDVFontInfoProperties rest = kDVAllFontInfoProperties & ~applied & ~fi->ModifiedProperties;
    // The two fallbacks exclude each other: when a Normal template exists, properties it does not
    // define stay as they are and the first text style is not consulted.
    if (collection_ && collection_->NormalStyleTemplate())
        collection_->NormalStyleTemplate()->ApplyTextChain(textStyle, rest);
    else if (collection_ && collection_->Owner() && collection_->Owner()->TextStyles().Count() > 0)
        fi->AssignValidProperties(collection_->Owner()->TextStyles().Items(0), rest);
    return applied;
}

// Works like ApplyToTextStyle but without a second template in between. The modified properties
// are kept in two fields, so they are joined into one mask for the calculation and split again for
// storing.
TDVParaInfoProperties TDVStyleTemplate::ApplyToParaStyle(TCustomDVParaInfo& paraStyle, bool reset) const {
    auto* pi = dynamic_cast<TParaInfo*>(&paraStyle);
    TDVParaInfoProperties mask = kDVAllParaInfoProperties;
    if (!reset && pi) mask &= ~ParaPropsFromParts(pi->ModifiedProperties1, pi->ModifiedProperties2);
    TDVParaInfoProperties applied = ApplyParaChain(paraStyle, mask);
    if (!pi) return applied;
    if (reset) {
        pi->ModifiedProperties1 &= ~ParaProps1(applied);
        // The arithmetic is done in int after integer promotion, hence the cast back to the
        // field's 16 bits.
        pi->ModifiedProperties2 = static_cast<uint16_t>(pi->ModifiedProperties2 & ~ParaProps2(applied));
        pi->SetStyleTemplateId(Id());
    }
    // Computed after the reset above, so the modified marks used are those that remain.
    TDVParaInfoProperties rest =
        kDVAllParaInfoProperties & ~applied & ~ParaPropsFromParts(pi->ModifiedProperties1, pi->ModifiedProperties2);
    if (collection_ && collection_->NormalStyleTemplate())
        collection_->NormalStyleTemplate()->ApplyParaChain(paraStyle, rest);
    else if (collection_ && collection_->Owner() && collection_->Owner()->ParaStyles().Count() > 0)
        pi->AssignValidProperties(collection_->Owner()->ParaStyles().Items(0), rest);
    return applied;
}

// Describes the properties by name with a getter and a setter each. The description is built on
// the first call and shared by all templates afterwards.
const platform::TPropClass& TDVStyleTemplate::PropClass() const {
    static const auto cls = [] {
        using T = TDVStyleTemplate;
        platform::TPropClassOf<T> c("TDVStyleTemplate");
        c.Object("TextStyle", [](T& o) { return &o.TextStyle; });
        c.Object("ParaStyle", [](T& o) { return &o.ParaStyle; });
        // The setter cuts the value to the known properties, so undefined bits never reach
        // ValidTextProperties.
        c.Set("ValidTextProperties", kFontPropNames, [](const T& o) { return o.ValidTextProperties; },
              [](T& o, int64_t v) { o.ValidTextProperties = static_cast<uint32_t>(v) & kDVAllFontInfoProperties; },
              int64_t{0});
        c.Set("ValidParaProperties1", ParaProperties1Names(), [](const T& o) { return o.ValidParaProperties1; },
              [](T& o, int64_t v) { o.ValidParaProperties1 = ParaProps1(static_cast<uint64_t>(v)); }, int64_t{0});
        // Just the lowest nine bits are kept: 0x3FF is stored as 0x1FF.
        c.Set("ValidParaProperties2", ParaProperties2Names(), [](const T& o) { return o.ValidParaProperties2; },
              [](T& o, int64_t v) { o.ValidParaProperties2 = static_cast<uint16_t>(v & 0x1FF); }, int64_t{0});
        // Written through SetName, so reading the name "Normal" also sets the collection's
        // normal_.
        c.String("Name", [](const T& o) { return o.name_; }, [](T& o, const std::string& v) { o.SetName(v); });
        c.Integer("ParentId", [](const T& o) { return o.parentId_; },
                  [](T& o, int64_t v) {
                      // Links are made after loading; outside loading a cycle leaves no parent.
                      try {
                          o.SetParentId(static_cast<int32_t>(v));
                      } catch (const EDocViewError&) {
                      }
                  },
                  int64_t{-1});
        return c;
    }();
    return cls;
}

// Getting the value goes through Id(), so a template without an id receives one at that moment.
// Setting it stores the number as read; one below 1 counts as no id and is replaced when Id() is
// next called.
void TDVStyleTemplate::DefineProperties(platform::TPropDefiner& definer) {
    definer.DefineInteger("IDProp", [this] { return Id(); }, [this](int64_t v) { id_ = static_cast<int32_t>(v); });
}

// ---------------------------------------------------------------------------
// TDVStyleTemplateCollection.

TDVStyleTemplateCollection::TDVStyleTemplateCollection(TDVStyle* owner) : owner_(owner) {}

TDVStyleTemplateCollection::~TDVStyleTemplateCollection() { Clear(); }

// Either the collection's own flag or the loading state of its owner is enough. Meanwhile Add
// makes no names and SetParentId makes no links.
bool TDVStyleTemplateCollection::Loading() const { return loading_ || (owner_ && owner_->IsLoading()); }

TDVStyleTemplate& TDVStyleTemplateCollection::Items(int index) const {
    // An index outside 0 .. Count() - 1 goes to ListIndexError before the vector is touched.
    if (index < 0 || index >= Count()) ListIndexError(index);
    return *items_[static_cast<size_t>(index)];
}

// The collection owns the template through a unique_ptr, so the returned reference stays valid
// when the vector grows. While loading, no default name is made and the name counter does not
// move.
TDVStyleTemplate& TDVStyleTemplateCollection::Add() {
    items_.push_back(std::make_unique<TDVStyleTemplate>(this));
    TDVStyleTemplate& t = *items_.back();
    if (!Loading()) MakeUniqueName(t);
    return t;
}

// Cuts every pointer to the template before destroying it. Its children lose parent_ but keep
// their parentId_ number.
void TDVStyleTemplateCollection::Delete(int index) {
    TDVStyleTemplate& t = Items(index);
    t.LeaveParent();
    for (TDVStyleTemplate* c : t.children_) c->parent_ = nullptr;
    t.children_.clear();
    if (normal_ == &t) normal_ = nullptr;
    // Has to be last, since t refers to the object that is destroyed here.
    items_.erase(items_.begin() + index);
}

// Drops all links before the templates go, so none points to a destroyed one. The name counter
// stays; MakeUniqueName restarts it when the next first template is added.
void TDVStyleTemplateCollection::Clear() {
    for (auto& t : items_) {
        t->parent_ = nullptr;
        t->children_.clear();
    }
    normal_ = nullptr;
    items_.clear();
}

// Compares addresses, not names or ids.
int TDVStyleTemplateCollection::IndexOf(const TDVStyleTemplate* t) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == t) return static_cast<int>(i);
    return -1;
}

// Calls Id() on each template it passes, which may draw missing ids although the method is const.
// Gives -1 when no template has the id.
int TDVStyleTemplateCollection::FindById(int32_t id) const {
    for (int i = 0; i < Count(); ++i)
        if (Items(i).Id() == id) return i;
    return -1;
}

// An exact, case-sensitive comparison; the first match counts.
int TDVStyleTemplateCollection::FindByName(const std::string& name) const {
    for (int i = 0; i < Count(); ++i)
        if (Items(i).Name() == name) return i;
    return -1;
}

// Replaces the contents in steps: first all templates without parents, then ids if wanted, then
// the links. Assign does not carry parents over because the two collections differ.
void TDVStyleTemplateCollection::AssignStyleTemplates(const TDVStyleTemplateCollection& source, bool copyIds) {
    if (&source == this) return;
    Clear();
    for (int i = 0; i < source.Count(); ++i) Add().Assign(source.Items(i));
    if (copyIds) {
        // All ids are set before the first link is made, because SetParentId looks the parent up
        // by id among them.
        for (int i = 0; i < Count(); ++i) Items(i).id_ = source.Items(i).Id();
        for (int i = 0; i < Count(); ++i) {
            // A refused link leaves that one template without a parent, and the copying goes on
            // with the next.
            try {
                Items(i).SetParentId(source.Items(i).ParentId());
            } catch (const EDocViewError&) {
            }
        }
    } else {
        // The new templates get ids of their own, so parents are matched by position: if the
        // source's parent stands at index 2, the template here gets the id of its own Items(2).
        for (int i = 0; i < Count(); ++i) {
            const TDVStyleTemplate* p = source.Items(i).Parent();
            int pi = p ? source.IndexOf(p) : -1;
            if (pi >= 0) Items(i).SetParentId(Items(pi).Id());
        }
    }
}

// Puts a style back to the defaults: the Normal template when there is one, otherwise a copy of
// the owner's first text style with no template and no modified marks.
void TDVStyleTemplateCollection::ResetTextStyle(TCustomDVFontInfo& textStyle, const TCustomDVParaInfo* paraStyle) const {
    if (normal_) {
        normal_->ApplyToTextStyle(textStyle, paraStyle, true);
        return;
    }
    if (owner_ && owner_->TextStyles().Count() > 0) textStyle.Assign(owner_->TextStyles().Items(0));
    if (auto* fi = dynamic_cast<TFontInfo*>(&textStyle)) {
        // Done after Assign, so that whatever marks or link the copy brought along do not remain.
        fi->ModifiedProperties = 0;
        fi->SetStyleTemplateId(-1);
    }
}

// The paragraph counterpart of ResetTextStyle, with both modified fields cleared.
void TDVStyleTemplateCollection::ResetParaStyle(TCustomDVParaInfo& paraStyle) const {
    if (normal_) {
        normal_->ApplyToParaStyle(paraStyle, true);
        return;
    }
    if (owner_ && owner_->ParaStyles().Count() > 0) paraStyle.Assign(owner_->ParaStyles().Items(0));
    if (auto* pi = dynamic_cast<TParaInfo*>(&paraStyle)) {
        pi->ModifiedProperties1 = 0;
        pi->ModifiedProperties2 = 0;
        pi->SetStyleTemplateId(-1);
    }
}

// Gives t a default name with a number no other template uses. The counter runs on between calls,
// so numbers of deleted templates are not reused at once.
void TDVStyleTemplateCollection::MakeUniqueName(TDVStyleTemplate& t) {
    // When t is the sole template the numbering starts again, and its name gets the number 1.
    if (Count() == 1 && &Items(0) == &t) nameCounter_ = 0;
    auto makeName = [this](int32_t n) {
        // The counter goes in literally where the first "%d" stands.
        std::string name = DefStyleName;
        size_t p = name.find("%d");
        if (p != std::string::npos) name.replace(p, 2, std::to_string(n));
        return name;
    };
    auto used = [&](const std::string& name) {
        // t itself is left out of the comparison, so its present name does not block the same new
        // one.
        for (const auto& o : items_)
            if (o.get() != &t && o->Name() == name) return true;
        return false;
    };
    std::string name;
    // Every other template can block at most one number.
    for (int tries = 0; tries <= Count(); ++tries) {
        // Starting over here avoids a signed overflow in the increment below. With the counter at
        // 4 and the names of 5 and 6 in use, the tries are 5, 6 and 7, and 7 is taken.
        if (nameCounter_ == INT32_MAX) nameCounter_ = 0;
        name = makeName(++nameCounter_);
        if (!used(name)) break;
    }
    t.SetName(name);
}

// Rebuilds all parent and child pointers from the parentId_ numbers, as needed once loading has
// ended.
void TDVStyleTemplateCollection::UpdateParentReferences() {
    // Clearing needs a loop of its own: LinkParent adds to the child lists of other templates, and
    // clearing in the same loop would wipe links already made. If A and B name each other, A is
    // linked first and B then loses its parent.
    for (auto& t : items_) {
        t->parent_ = nullptr;
        t->children_.clear();
    }
    // A template whose parent would close a cycle loses its parent.
    for (auto& t : items_) t->LinkParent(false);
}

}  // namespace richtext
