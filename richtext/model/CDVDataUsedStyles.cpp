// Unused styles: which styles a document uses (its items, then what those
// styles lead to), dropping the others from the style sheet and renumbering
// every reference to the styles that stay.
#include <algorithm>
#include <cstdint>

#include "richtext/model/CDVData.h"
#include "richtext/model/DVStyle.h"

namespace richtext {

namespace {

bool IsMarked(int32_t value, const TDVIntegerList& marks) {
    return value >= 0 && value < marks.Count() && marks.Get(value) != 0;
}

// Marks value when it is a style of the list; whether it was newly marked.
bool MarkNew(int32_t value, TDVIntegerList& marks) {
    if (value < 0 || value >= marks.Count() || marks.Get(value) != 0) return false;
    marks.Put(value, 1);
    return true;
}

bool AnyUnused(const TDVIntegerList& marks) {
    for (int i = 0; i < marks.Count(); ++i)
        if (marks.Get(i) == 0) return true;
    return false;
}

// Drops the styles whose mark is 0, from the last one down.
void DropUnmarked(TCustomDVInfos& infos, const TDVIntegerList& marks) {
    for (int i = std::min(infos.Count(), marks.Count()) - 1; i >= 0; --i)
        if (marks.Get(i) == 0) infos.Delete(i);
}

void RenumberBase(TCustomDVInfo& info, const TDVIntegerList& shifts) {
    int32_t base = info.BaseStyleNo();
    TDVUsedStyles::Renumber(base, shifts);
    if (base != info.BaseStyleNo()) info.SetBaseStyleNo(base);
}

}  // namespace

void TCustomDVData::CollectUsedStyles(TDVUsedStyles& used) {
    MarkItemsStyles(used);
    TDVStyle* style = GetDVStyle();
    if (style == nullptr) return;
    TParaInfos& paras = style->ParaStyles();
    TFontInfos& texts = style->TextStyles();
    TDVListInfos& lists = style->ListStyles();
    // The chains are followed until nothing new is marked; each round marks
    // at least one style, so the rounds are bounded by the style counts.
    if (used.CleanParaStyles) {
        for (bool more = true; more;) {
            more = false;
            for (int i = 0; i < paras.Count() && i < used.ParaStyles.Count(); ++i) {
                if (!IsMarked(i, used.ParaStyles)) continue;
                more = MarkNew(paras.Items(i).NextParaNo, used.ParaStyles) || more;
                more = MarkNew(paras.Items(i).BaseStyleNo(), used.ParaStyles) || more;
            }
        }
    }
    if (used.CleanTextStyles) {
        for (int i = 0; i < paras.Count() && i < used.ParaStyles.Count(); ++i)
            if (IsMarked(i, used.ParaStyles)) TDVUsedStyles::Mark(paras.Items(i).DefStyleNo, used.TextStyles);
        for (bool more = true; more;) {
            more = false;
            for (int i = 0; i < texts.Count() && i < used.TextStyles.Count(); ++i) {
                if (!IsMarked(i, used.TextStyles)) continue;
                more = MarkNew(texts.Items(i).NextStyleNo, used.TextStyles) || more;
                more = MarkNew(texts.Items(i).BaseStyleNo(), used.TextStyles) || more;
            }
        }
    }
    if (used.CleanListStyles) {
        for (bool more = true; more;) {
            more = false;
            for (int i = 0; i < lists.Count() && i < used.ListStyles.Count(); ++i)
                if (IsMarked(i, used.ListStyles))
                    more = MarkNew(lists.Items(i).BaseStyleNo(), used.ListStyles) || more;
        }
    }
}

bool TCustomDVData::DeleteUnusedStyles(bool textStyles, bool paraStyles, bool listStyles) {
    TDVStyle* style = GetDVStyle();
    if (style == nullptr || (!textStyles && !paraStyles && !listStyles)) return false;
    TDVUsedStyles used;
    used.CleanTextStyles = textStyles;
    used.CleanParaStyles = paraStyles;
    used.CleanListStyles = listStyles;
    used.Prepare(*style);
    CollectUsedStyles(used);
    if (!AnyUnused(used.TextStyles) && !AnyUnused(used.ParaStyles) && !AnyUnused(used.ListStyles)) return false;

    TFontInfos& texts = style->TextStyles();
    TParaInfos& paras = style->ParaStyles();
    TDVListInfos& lists = style->ListStyles();
    DropUnmarked(texts, used.TextStyles);
    DropUnmarked(paras, used.ParaStyles);
    DropUnmarked(lists, used.ListStyles);
    TDVUsedStyles::MarksToShifts(used.TextStyles);
    TDVUsedStyles::MarksToShifts(used.ParaStyles);
    TDVUsedStyles::MarksToShifts(used.ListStyles);

    // The style sheet's own references.
    for (int i = 0; i < texts.Count(); ++i) {
        TFontInfo& f = texts.Items(i);
        TDVUsedStyles::Renumber(f.NextStyleNo, used.TextStyles);
        RenumberBase(f, used.TextStyles);
    }
    for (int i = 0; i < paras.Count(); ++i) {
        TParaInfo& p = paras.Items(i);
        TDVUsedStyles::Renumber(p.NextParaNo, used.ParaStyles);
        TDVUsedStyles::Renumber(p.DefStyleNo, used.TextStyles);
        RenumberBase(p, used.ParaStyles);
    }
    for (int i = 0; i < lists.Count(); ++i) RenumberBase(lists.Items(i), used.ListStyles);
    TDVUsedStyles::Renumber(style->DefUnicodeStyle, used.TextStyles);

    RenumberItemsStyles(used);
    RenumberOwnStyles(used);
    return true;
}

}  // namespace richtext
