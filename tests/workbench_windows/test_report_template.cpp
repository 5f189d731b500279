// Filling the report template: field widths, shares, messages, and the
// committed template's fields, all without a window.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/rtl/SysUtils.h"
#include "workbench/UInforme.h"
#include "workbench/UPuntuaciones.h"
#include "workbench/UTodo.h"

using namespace platform;
using namespace quorva;

namespace {

TFormatSettings Spanish() { return TFormatSettings::FromLocale("es_ES"); }
TFormatSettings CLocale() { return TFormatSettings::FromLocale("C"); }

// Runs of '#' in text: those of exactly six, exactly five not followed by
// 'E', and "####E".
struct FieldCount {
    int figures = 0, shares = 0, extras = 0, other = 0;
};

FieldCount CountFields(const std::string& text) {
    FieldCount c;
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '#') {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < text.size() && text[j] == '#') ++j;
        const size_t run = j - i;
        if (run == 4 && j < text.size() && text[j] == 'E')
            ++c.extras;
        else if (run == 6)
            ++c.figures;
        else if (run == 5)
            ++c.shares;
        else
            ++c.other;
        i = j;
    }
    return c;
}

class ReportTemplate : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool split = (SplitItemBank(), true);
        (void)split;
    }
    wbtest::RecordingHook hook;
};

TEST_F(ReportTemplate, FiguresAreRightAlignedInSixCharacters) {
    struct Case {
        std::string value;
        std::string written;
        bool tooLong;
    };
    const std::vector<Case> cases = {
        {FigureText(12.5, Spanish()), " 12,50", false},
        {FigureText(12.5, CLocale()), " 12.50", false},
        {FigureText(100.25, Spanish()), "100,25", false},
        {"17", "    17", false},
        {"  0-37", "  0-37", false},
        // A count of millions is written whole, after the message.
        {"1234567", "1234567", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::string text = "a ###### b ###### c";
        TReportMessages messages;
        PutField(text, c.value, 1, messages);
        EXPECT_EQ(text, "a " + c.written + " b ###### c");
        const auto shown = hook.Take();
        if (c.tooLong) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0], "Error en longitud de " + c.value);
        } else {
            EXPECT_TRUE(shown.empty());
        }
    }
}

TEST_F(ReportTemplate, SharesTruncateAndPadToFiveCharacters) {
    struct Case {
        int64_t answers, n;
        const char* text;
    };
    const Case cases[] = {{1, 3, " 33 %"}, {3, 3, "100 %"}, {0, 3, "  0 %"}, {0, 0, "  0 %"},
                          {5, 0, "  0 %"}, {2, 3, " 66 %"}, {1, 100, "  1 %"},
                          // 64-bit: no overflow for a large sample
                          {2000000000, 2000000000, "100 %"}};
    for (const Case& c : cases) EXPECT_EQ(ShareText(c.answers, c.n), c.text) << c.answers << "/" << c.n;
}

TEST_F(ReportTemplate, MissingFieldsAreReportedAndTheRestGoesOn) {
    // One field of each kind short: the first figure field of factor 1 is
    // there, the others are not.
    TEstudio study;
    std::string text = "######";
    TReportMessages messages;
    FillReportTemplate(text, study, 0, Spanish(), messages);
    messages.Finish();
    EXPECT_EQ(text, Factor(1).rangeText);
    const auto shown = hook.Take();
    ASSERT_EQ(shown.size(), static_cast<size_t>(TReportMessages::kShown) + 1);
    EXPECT_EQ(shown[0], "CUST2. Error en factor 1 con " + FigureText(0.0, Spanish()));
    // 71 figures, 354 shares and 13 extras are missing: 20 shown, the rest counted.
    EXPECT_EQ(messages.Count(), 71 + 354 + 13);
    EXPECT_EQ(shown.back(), "Hay " + std::to_string(71 + 354 + 13 - 20) + " mensajes más del informe que no se muestran");
}

TEST_F(ReportTemplate, EachPassWordsItsOwnMessage) {
    // Every figure field present, then nothing: the share pass and the extra
    // pass report in their own words, and the program is not ended.
    std::string figures;
    for (int i = 0; i < 72; ++i) figures += "###### ";
    const TEstudio study;

    std::string text = figures;
    TReportMessages messages;
    FillReportTemplate(text, study, 0, Spanish(), messages);
    const auto shown = hook.Take();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0], "Error en sustitución 1 del item 1 del factor 1");

    std::string shares = figures;
    for (int i = 0; i < 354; ++i) shares += "##### ";
    TReportMessages more;
    FillReportTemplate(shares, study, 0, Spanish(), more);
    const auto extras = hook.Take();
    ASSERT_EQ(extras.size(), 13u);
    EXPECT_EQ(extras[0], "Error en factor 1,1");
    EXPECT_EQ(extras.back(), "Error en factor 3," + std::to_string(ItemOptionCount(kItemsWithoutFactor[2])));
    EXPECT_EQ(CountFields(shares).shares, 0);
}

TEST_F(ReportTemplate, LeftoversAndSurplus) {
    const TEstudio study;
    // A figure field left after the first pass gives its first five
    // characters to the share pass; surplus share fields stay as they are.
    std::string text;
    for (int i = 0; i < 73; ++i) text += "###### ";
    for (int i = 0; i < 353; ++i) text += "##### ";
    for (int i = 0; i < 13 + 2; ++i) text += "####E ";
    TReportMessages messages;
    FillReportTemplate(text, study, 0, Spanish(), messages);
    EXPECT_EQ(messages.Count(), 0);
    EXPECT_NE(text.find("  0 %# "), std::string::npos);
    EXPECT_EQ(CountFields(text).extras, 2);
}

TEST_F(ReportTemplate, EmptySampleWritesZeroes) {
    std::string text = "######|######|######|######|";
    for (int i = 0; i < 68; ++i) text += "######|";
    for (int i = 0; i < 354; ++i) text += "#####|";
    for (int i = 0; i < 13; ++i) text += "####E|";
    const TEstudio study;
    TReportMessages messages;
    FillReportTemplate(text, study, 0, Spanish(), messages);
    EXPECT_EQ(messages.Count(), 0);
    EXPECT_EQ(text.find('#'), std::string::npos);
    EXPECT_EQ(text.substr(0, 28), std::string(Factor(1).rangeText) + "|  0,00|  0,00|  0,00|");
    EXPECT_NE(text.find("|  0 %|  0 %|"), std::string::npos);
}

TEST_F(ReportTemplate, TheCommittedTemplateHasEveryField) {
    const std::string path = std::string(QUORVA_TEST_DATA) + "/../../Docus/Docu.rtf";
    const std::string rtf = wbtest::ReadFile(path);
    ASSERT_FALSE(rtf.empty());
    const FieldCount c = CountFields(rtf);
    EXPECT_EQ(c.figures, 72);
    EXPECT_EQ(c.shares, 354);
    EXPECT_EQ(c.extras, 13);
    EXPECT_EQ(c.other, 0);
    EXPECT_NE(rtf.find("\\ansicpg1252"), std::string::npos);
    for (const unsigned char ch : rtf) ASSERT_LT(ch, 0x80) << "non-ASCII byte in the template";

    // A real sample fills it without a message and leaves no field.
    std::vector<std::unique_ptr<TCuestionario>> records;
    TEstudio study;
    study.SetFilter({}, 0);
    for (int i = 0; i < 3; ++i) {
        std::array<int32_t, kFactorCount> scores{};
        scores.fill(5 * i);
        records.push_back(std::make_unique<TCuestionario>("id", "", std::string(kItemCount, static_cast<char>('1' + i)),
                                                          std::span<const int32_t>(), scores));
        study.Add(*records.back());
    }
    ASSERT_TRUE(study.ComputeStatistics());
    std::string text = rtf;
    TReportMessages messages;
    FillReportTemplate(text, study, 3, Spanish(), messages);
    EXPECT_EQ(messages.Count(), 0);
    EXPECT_TRUE(hook.Take().empty());
    EXPECT_EQ(text.find('#'), std::string::npos);
    EXPECT_EQ(text.size(), rtf.size());
}

}  // namespace
