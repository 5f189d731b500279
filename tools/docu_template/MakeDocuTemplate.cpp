// Writes the report template Docus/Docu.rtf from the item bank and the factor
// tables, so that its item texts, option labels and field counts always match
// the program's. Usage: make_docu_template OUTPUT
//
// The template is filled as raw text before it is read as RTF, so every field
// stands as contiguous characters on one line, never next to another '#',
// and no other '#' appears in the file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/rtl/FileIO.h"
#include "workbench/UInforme.h"
#include "workbench/UPuntuaciones.h"
#include "workbench/UTodo.h"

namespace {

using namespace quorva;

// Printable width of landscape A4 within 20-mm margins, in twips.
constexpr int kPageWidth = 16838;
constexpr int kPageHeight = 11906;
constexpr int kMargin = 1134;
constexpr int kTableWidth = kPageWidth - 2 * kMargin;

// Windows-1252 text as RTF: controls escaped, bytes past ASCII as \'xx.
std::string Escape(const std::string& cp1252) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : cp1252) {
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '#') {
            // Texts must never make a field; none of the bank's has one.
            std::fprintf(stderr, "make_docu_template: '#' in a text\n");
            std::exit(1);
        } else if (c >= 0x80 || c < 0x20) {
            out += "\\'";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The Windows-1252 form of a UTF-8 literal of this file.
std::string W(const char* utf8) {
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p; ++p) {
        if (*p < 0x80) {
            out += static_cast<char>(*p);
        } else if ((*p & 0xE0) == 0xC0 && p[1]) {
            out += static_cast<char>(((*p & 0x1F) << 6) | (p[1] & 0x3F));
            ++p;
        }
    }
    return out;
}

class TTemplate {
public:
    std::string text;

    void Line(const std::string& s) { text += s + "\r\n"; }

    void Heading(const std::string& cp1252, int halfPoints) {
        Line("\\pard\\plain\\s0\\sb240\\sa120\\keepn\\b\\fs" + std::to_string(halfPoints) + " " + Escape(cp1252) +
             "\\par");
    }
    void Paragraph(const std::string& cp1252) {
        Line("\\pard\\plain\\s0\\sb120\\sa60\\keepn\\fs20 " + Escape(cp1252) + "\\par");
    }

    // One row of equal cells; header rows are shaded and repeated on each page.
    void Row(const std::vector<std::string>& cells, bool header, bool fields) {
        const int n = static_cast<int>(cells.size());
        std::string row = "\\trowd\\trgaph70\\trleft0\\trkeep";
        if (header) row += "\\trhdr";
        row += "\\trbrdrt\\brdrs\\brdrw10\\trbrdrl\\brdrs\\brdrw10\\trbrdrb\\brdrs\\brdrw10\\trbrdrr\\brdrs\\brdrw10";
        Line(row);
        for (int i = 1; i <= n; ++i) {
            std::string cell = "\\clvertalc\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10"
                               "\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10";
            if (header) cell += "\\clcbpat2";
            cell += "\\cellx" + std::to_string(kTableWidth * i / n);
            Line(cell);
        }
        for (const std::string& c : cells) {
            // Fields are written as they stand: each alone in its cell.
            const std::string body = fields ? c : Escape(c);
            Line("\\pard\\plain\\intbl\\qc\\fs18" + std::string(header ? "\\b " : " ") + body + "\\cell");
        }
        Line("\\row");
    }
};

std::vector<std::string> Repeat(const char* field, int n) { return std::vector<std::string>(static_cast<size_t>(n), field); }

std::vector<std::string> OptionLabels(int item) {
    std::vector<std::string> labels;
    const platform::TStringList& options = GetItemOptions(item);
    for (int o = 0; o < ItemOptionCount(item); ++o) labels.push_back(options[o]);
    return labels;
}

void ItemTable(TTemplate& t, int item, const char* field) {
    t.Paragraph(ItemText(item));
    t.Row(OptionLabels(item), true, false);
    t.Row(Repeat(field, ItemOptionCount(item)), false, true);
    t.Line("\\pard\\plain\\s0\\fs8\\par");
}

std::string Build() {
    TTemplate t;
    t.Line("{\\rtf1\\ansi\\ansicpg1252\\deff0");
    t.Line("{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}");
    t.Line("{\\colortbl;\\red0\\green0\\blue0;\\red221\\green231\\blue241;}");
    t.Line("{\\stylesheet{\\s0\\fs20 Normal;}}");
    t.Line("\\paperw" + std::to_string(kPageWidth) + "\\paperh" + std::to_string(kPageHeight) + "\\margl" +
           std::to_string(kMargin) + "\\margr" + std::to_string(kMargin) + "\\margt" + std::to_string(kMargin) +
           "\\margb" + std::to_string(kMargin) + "\\landscape");
    t.Line("\\pard\\plain\\s0\\qc\\sb240\\sa240\\b\\fs32 " +
           Escape(W("Resultados de la evaluación de factores psicosociales")) + "\\par");
    t.Paragraph(W("Para cada factor: su rango de puntuaciones, la media, la desviación típica y la mediana de la "
                  "muestra, y cuántos cuestionarios caen en cada situación de riesgo. Después, cada pregunta del "
                  "factor con el porcentaje de la muestra que eligió cada respuesta."));

    const std::vector<std::string> figureLabels = {
        W("Rango"), W("Media"), W("Desviación típica"), W("Mediana"), W("Situación Adecuada"),
        W("Riesgo moderado"), W("Riesgo elevado"), W("Riesgo muy elevado")};
    for (int f = 1; f <= kFactorCount; ++f) {
        t.Heading(FactorName(f), 26);
        t.Row(figureLabels, true, false);
        t.Row(Repeat(kFigureField, static_cast<int>(figureLabels.size())), false, true);
        t.Line("\\pard\\plain\\s0\\fs8\\par");
        const TFactor& factor = Factor(f);
        for (int k = 1; k <= factor.ItemCount(); ++k) ItemTable(t, factor.Item(k), kShareField);
    }

    t.Heading(W("Otras preguntas"), 26);
    for (const int item : kItemsWithoutFactor) ItemTable(t, item, kExtraField);
    t.Line("}");
    return t.text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_docu_template OUTPUT\n");
        return 2;
    }
    SplitItemBank();
    std::string error;
    if (!platform::AtomicReplaceFile(argv[1], Build(), &error)) {
        std::fprintf(stderr, "make_docu_template: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
