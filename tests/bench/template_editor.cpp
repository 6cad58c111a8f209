// The print-template editor's model on a full page (1,000 objects, the most a page holds): hit
// testing a point among unfilled frames, ellipses and diagonal lines, and duplicating a selection
// of 100 objects with fresh text ids.
#include <benchmark/benchmark.h>

#include "print/template_arrange.h"
#include "print/template_editing.h"

namespace scrivan {
namespace {

std::unique_ptr<PrintTemplate> fullPage() {
    auto tmpl = newPrintTemplate();
    tmpl->resolutionX = tmpl->resolutionY = 96;
    static constexpr int kinds[] = {ObjectRectangle, ObjectEllipse, ObjectLine, ObjectTextBox, ObjectRoundRect};
    for (int i = 0; i < MaxPageObjects; ++i) {
        ObjectPointer o = newTemplateObject(*tmpl, kinds[i % 5]);
        o->lineFill = {LineFramed, 0, 20, 0, 0};
        int x = (i % 40) * 300, y = (i / 40) * 600;
        o->twips = {x, y, x + 280, y + 500};
        objectToDevice(*tmpl, *o);
        tmpl->currentPage()->objects.push_back(o);
    }
    return tmpl;
}

void BM_HitTestOnAFullPage(benchmark::State& state) {
    auto tmpl = fullPage();
    int32_t n = 0;
    for (auto _ : state) {
        // A point inside the first frame: every object above it is tested first.
        benchmark::DoNotOptimize(hitTestObject(*tmpl, {5 + (n++ % 3), 20}));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HitTestOnAFullPage);

void BM_DuplicateAHundredObjects(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto tmpl = fullPage();
        tmpl->currentPage()->objects.resize(800);
        for (int i = 0; i < 100; ++i)
            setSelected(*tmpl->currentPage()->objects[static_cast<size_t>(i)], true);
        state.ResumeTiming();
        benchmark::DoNotOptimize(duplicateObjects(*tmpl));
    }
}
BENCHMARK(BM_DuplicateAHundredObjects);

}  // namespace
}  // namespace scrivan

BENCHMARK_MAIN();
