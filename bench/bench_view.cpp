// The document view as the user meets it: a 10,000-paragraph report-like
// document in an 800 x 600 view on an offscreen form, timed through the
// widget. Beside each: a QTextEdit holding the same text in the same fonts,
// doing the same.
//   BM_ViewWheelStep       one wheel notch: the scroll and the exposed band's paint
//   BM_ViewPageRepaint     the whole window painted at 20 positions
//   BM_ViewResize          800 -> 500 px (and back): a reformat keeping the top item
// The view's fixture reports the bytes a formatted view holds per paragraph.
#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QWheelEvent>

#include <memory>
#include <string>

#include "AllocCount.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ScrollCtrl.h"
#include "platform/ui/UiTesting.h"
#include "richtext/model/DVStyle.h"
#include "richtext/view/DocView.h"

using namespace richtext;

namespace {

constexpr int kParagraphs = 10000;

// Picks paragraphs 0, 100, 200 and so on, so 10,000 paragraphs hold 100 headings. Both fixtures
// call this and ParagraphText, which keeps their texts the same.
bool IsHeading(int i) { return i % 100 == 0; }

std::string ParagraphText(int i) {
    if (IsHeading(i)) return "Section " + std::to_string(i / 100 + 1) + " of the report";
    return "Paragraph " + std::to_string(i) +
           " of the report: the factor scores of the sample stay within the moderate band for most items.";
}

// Built once and shared by the view benchmarks. Members are destroyed in reverse order, so the
// view goes before the form it was given and the style set on it; keep it declared after both.
struct ViewFixture {
    TDVStyle style;
    platform::TForm form;
    std::unique_ptr<TDocView> view;
    double bytesPerParagraph = 0;

    ViewFixture() {
        platform::Application().RequireToolkit();
        TFontInfo& plain = style.TextStyles().Items(0);
        plain.FontName = "Arial";
        plain.Size = 10;
        while (style.TextStyles().Count() > 1) style.TextStyles().Delete(style.TextStyles().Count() - 1);
        // The list was cut to one entry above, so this style gets index 1, the number the
        // paragraph loop passes for headings.
        TFontInfo& heading = style.TextStyles().Add();
        heading.FontName = "Arial";
        heading.Size = 16;
        heading.Style = platform::TFontStyles(platform::fsBold);
        form.SetClientWidth(800);
        form.SetClientHeight(600);
        form.Show();
        // Taken after the form is shown, so the form's own memory stays out of the figure and the
        // view with its formatted text is what counts.
        const int64_t before = benchalloc::LiveBytes();
        view = std::make_unique<TDocView>(&form);
        view->SetAlign(platform::TAlign::alClient);
        view->SetStyle(&style);
        for (int i = 0; i < kParagraphs; ++i) view->AddStyledText(ParagraphText(i), IsHeading(i) ? 1 : 0, 0);
        view->Format();
        // Handles the events queued by building and formatting before the live bytes are read.
        Pump();
        bytesPerParagraph = double(benchalloc::LiveBytes() - before) / kParagraphs;
    }
    static void Pump() { platform::Application().ProcessMessages(); }
};

// The fixture is built on the first call, which each benchmark makes before its timed loop. Scroll
// position and width carry over to the next user, so a benchmark sets its own start position or
// restores the width.
ViewFixture& View() {
    static ViewFixture f;
    return f;
}

struct EditFixture {
    std::unique_ptr<QTextEdit> edit;
    EditFixture() {
        platform::Application().RequireToolkit();
        edit = std::make_unique<QTextEdit>();
        edit->resize(800, 600);
        edit->setReadOnly(true);
        QFont font("Arial");
        font.setPointSize(10);
        edit->document()->setDefaultFont(font);
        QTextCursor c(edit->document());
        QTextCharFormat plain;
        plain.setFont(font);
        QTextCharFormat heading;
        QFont hf("Arial");
        hf.setPointSize(16);
        hf.setBold(true);
        heading.setFont(hf);
        for (int i = 0; i < kParagraphs; ++i) {
            // A new QTextDocument already has one empty block, so the first paragraph goes into
            // that; inserting a block there too would leave an empty paragraph on top.
            if (i > 0) c.insertBlock();
            c.insertText(QString::fromStdString(ParagraphText(i)), IsHeading(i) ? heading : plain);
        }
        edit->show();
        edit->document()->size();  // laid out whole
        QCoreApplication::processEvents();
    }
};

EditFixture& Edit() {
    static EditFixture f;
    return f;
}

// The pixel delta is left null and just the angle delta is set, where 120 is one notch. sendEvent
// returns after the event is handled, but the repaint it causes waits for a posted UpdateRequest.
void SendWheel(QWidget* w, int delta) {
    const QPointF local(100, 100);
    QWheelEvent event(local, w->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

void BM_ViewWheelStep(benchmark::State& state) {
    ViewFixture& f = View();
    TDocView& v = *f.view;
    // Starting halfway leaves room to scroll in both directions.
    v.SetVPos(v.VScrollMax() / 2, true);
    int delta = -platform::kWheelDelta;
    for (auto _ : state) {
        platform::SendToolkitWheel(v, delta, 100, 100);
        v.UpdateClient();
        // Turns round near either end, because a notch against the end would scroll nothing and
        // time an empty step.
        if (v.VPos() >= v.VScrollMax() - 100 || v.VPos() <= 100) delta = -delta;
    }
    // Measured once while the fixture was built; the loop above doesn't affect it.
    state.counters["bytes_per_paragraph"] = f.bytesPerParagraph;
}
BENCHMARK(BM_ViewWheelStep)->Unit(benchmark::kMicrosecond);

void BM_QTextEditWheelStep(benchmark::State& state) {
    EditFixture& f = Edit();
    QScrollBar* bar = f.edit->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    // Flushes the repaint of the jump to the middle, so it isn't charged to the first iteration.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    int delta = -120;
    for (auto _ : state) {
        SendWheel(f.edit->viewport(), delta);
        // Delivers just the pending update requests, which makes the paint happen inside the timed
        // iteration.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        if (bar->value() >= bar->maximum() - 2000 || bar->value() <= 2000) delta = -delta;
    }
}
BENCHMARK(BM_QTextEditWheelStep)->Unit(benchmark::kMicrosecond);

void BM_ViewPageRepaint(benchmark::State& state) {
    ViewFixture& f = View();
    TDocView& v = *f.view;
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) {
            // Positions run from 0 to 95% of the range: with a maximum of 100,000, i = 7 gives
            // 35,000. The product is taken in 64 bits, since 19 times a large maximum could
            // overflow an int.
            v.SetVPos(static_cast<int>(int64_t{v.VScrollMax()} * i / 20), false);
            // Marks the whole client area, so that the paint isn't limited to what the scroll
            // exposed. One iteration is 20 such paints.
            v.InvalidateClient();
            v.UpdateClient();
        }
    }
}
BENCHMARK(BM_ViewPageRepaint)->Unit(benchmark::kMillisecond);

void BM_QTextEditPageRepaint(benchmark::State& state) {
    EditFixture& f = Edit();
    QScrollBar* bar = f.edit->verticalScrollBar();
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) {
            bar->setValue(static_cast<int>(int64_t{bar->maximum()} * i / 20));
            f.edit->viewport()->update();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        }
    }
}
BENCHMARK(BM_QTextEditPageRepaint)->Unit(benchmark::kMillisecond);

void BM_ViewResize(benchmark::State& state) {
    ViewFixture& f = View();
    TDocView& v = *f.view;
    v.SetVPos(v.VScrollMax() / 2, false);
    bool narrow = false;
    for (auto _ : state) {
        // The first iteration narrows to 500, the next widens to 800, so the reported time
        // averages both directions.
        narrow = !narrow;
        f.form.SetClientWidth(narrow ? 500 : 800);
        v.UpdateClient();
    }
    // An odd number of iterations ends at 500, and the other benchmarks share this form.
    f.form.SetClientWidth(800);
}
BENCHMARK(BM_ViewResize)->Unit(benchmark::kMillisecond);

void BM_QTextEditResize(benchmark::State& state) {
    EditFixture& f = Edit();
    bool narrow = false;
    for (auto _ : state) {
        narrow = !narrow;
        f.edit->resize(narrow ? 500 : 800, 600);
        f.edit->document()->size();  // the relayout finished, as the view's is
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    }
    // Puts the shared editor back to its full width for whichever benchmark runs next.
    f.edit->resize(800, 600);
}
BENCHMARK(BM_QTextEditResize)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
