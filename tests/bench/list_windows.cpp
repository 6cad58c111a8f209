// List windows, offscreen, on generated sheets of the sample game system: filling a list window of
// 1,000 and of 20,000 items from the Data menu command to the window shown (and the large over the
// small as a ratio); drawing one screen of rows of the 20,000-item list; adding one item from Select
// Item to a 4,000-item sheet until every total is shown.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <fstream>
#include <memory>
#include <string>

#include "format/block_container.h"
#include "gui/dialogs/select_item_dialog.h"
#include "gui/shell/document_opening.h"
#include "gui/shell/frame_window.h"
#include "gui/shell/start_up.h"
#include "gui/windows/list_window.h"
#include "gui/windows/sheet_window.h"
#include "gui/windows/sheet_windows.h"
#include "rules/list_operations.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_records.h"
#include "size_ratio.h"

namespace scrivan {
namespace {

// A Dravik sheet whose Skills list holds the items, a tenth of them in open sublists.
std::string generatedSheet(int items) {
    // The list shows its total in SkillCost, the variable the sheet's one dialog formula displays,
    // so a changed item has a total to update in the sheet window as well.
    std::string text = "\"Character Sheet file v. 1\"\ngamesystem Dravik\nlevel 1\ndatafile \"dravik.mds\" \"dravik_gear.cds\" end\n"
                       "dialog \"Sheet\" 200 100\n\tfont \"Sans Serif\" 9\n"
                       "\tformula \"SkillCost\" 4 4 60 10 right Shown\nend\n"
                       "list \"Skills\"\n\tcatname \"Skills\"\n\tlistheader \"%0l!Skill%-6r!Marks%-13r!Ranks\"\n"
                       "\tformat \"%0ln%-6rc%-13rv\"\n\tvar SkillCost 0\n";
    // Items fall into groups of ten: 1,000 items make 100 open sublists holding "Skill 0" to
    // "Skill 999".
    for (int i = 0; i < items; ++i) {
        if (i % 10 == 0)
            text += "\tsublist \"Group " + std::to_string(i / 10) + "\"\n\t\topen\n\t\tmemlist\n";
        // The cost is written out beside the level as twice its value: item 7 gets level 3 and
        // cost 6.
        text += std::string(i % 10 == 0 ? "" : "\t") + "\titem \"Skill " + std::to_string(i) + "\"\n\t\t\tlevel \"" +
                std::to_string(1 + i % 5) + "\"\n\t\t\tcost " + std::to_string(2 * (1 + i % 5)) + "\n";
        // A group closes after its tenth item or after the last item of all, so a count that is no
        // multiple of ten still gives balanced blocks: with 25 items the third sublist ends after
        // item 24.
        if (i % 10 == 9 || i + 1 == items)
            text += "\t\tend\n";
    }
    return text + "end\nend\n";
}

// Stands in for the item edit dialog and answers OK at once, since a modal dialog would wait for a
// user in the middle of a timed pass.
int immediateOk(ItemEditContext&) { return EditDialogOk; }

struct Shell {
    // Declared before the frame, so it is destroyed after it: the sheet files stay on disk for as
    // long as the frame exists.
    QTemporaryDir folder;
    std::unique_ptr<FrameWindow> frame;

    Shell() {
        frame = startShell(StartOptions{QCoreApplication::applicationDirPath().toStdString(), {}, {}});
        frame->resize(1400, 1000);
    }
    std::string write(int items) {
        std::string path = folder.filePath(QStringLiteral("list_%1.chr").arg(items)).toStdString();
        std::vector<uint8_t> bytes = packBlocks(generatedSheet(items));
        // The stream is a temporary that closes at the end of this statement, so the whole file is
        // written before its path is handed out.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    static void settle() {
        QCoreApplication::processEvents();
        // Without a running event loop, processEvents leaves deferred deletions pending; sending
        // them here makes closed windows really go before the next step.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    FileInfo* open(int items) {
        // Stays null when no window is made, and the caller then gets a null sheet.
        MdiChild* made = nullptr;
        openDocument(frame.get(), write(items), "bench.chr", &made, false);
        settle();
        return made ? made->sheet() : nullptr;
    }
};

// The shell is made at its first use and goes before the application object does: a frame that
// outlived it would still reach the clipboard while it closes.
std::unique_ptr<Shell>& heldShell() {
    static std::unique_ptr<Shell> held;
    return held;
}

Shell& shell() {
    if (!heldShell())
        heldShell() = std::make_unique<Shell>();
    return *heldShell();
}

void closeShell() {
    // Asks for the holder and not for shell(), so that a run in which no benchmark needed a shell
    // does not build one just to close it.
    if (std::unique_ptr<Shell>& held = heldShell()) {
        for (MdiChild* child : mdiChildren())
            child->destroyWindow();
        held->frame->close();
        held.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void BM_FillListWindow(benchmark::State& state) {
    FileInfo* sheet = shell().open(static_cast<int>(state.range(0)));
    MdiChild* sheetWindow = sheet ? dialogWindowOf(sheet, 0) : nullptr;
    if (!sheetWindow) {
        state.SkipWithError("the sheet did not open");
        return;
    }
    for (auto _ : state) {
        sheetWindow->onCommand(CmdListWindow0);
        // Part of the measured time: the command alone would leave out the work that waits in the
        // event queue.
        Shell::settle();
        ListWindowChild* window = listWindowOf(sheet, 0);
        // More rows than items are accepted because sublists can take rows of their own, 100 of
        // them for 1,000 items.
        if (!window || window->listWidget()->count() < state.range(0)) {
            state.SkipWithError("the list window does not show every item");
            return;
        }
        // Closing is not timed, and it leaves the next pass without a list window, so that the
        // command has one to make and fill again.
        state.PauseTiming();
        window->destroyWindow();
        Shell::settle();
        state.ResumeTiming();
    }
    sheetWindow->destroyWindow();
    Shell::settle();
}
// Each repetition calls the function anew, so the sheet is opened again for each, in the one
// shared shell.
BENCHMARK(BM_FillListWindow)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond)->Repetitions(3);

void BM_DrawOneScreenOfRows(benchmark::State& state) {
    FileInfo* sheet = shell().open(20000);
    if (!sheet || !openListWindow(sheet, 0)) {
        state.SkipWithError("the list window did not open");
        return;
    }
    Shell::settle();
    ListWindowChild* window = listWindowOf(sheet, 0);
    window->resize(500, 700);
    QListWidget* rows = window->listWidget();
    // Row 10,000 lies far from both ends of the list, so the viewport is full of rows.
    rows->scrollToItem(rows->item(10000));
    QPixmap target(rows->viewport()->size());
    for (auto _ : state) {
        // Rendering into a pixmap draws at once, without waiting for a paint event, and covers the
        // viewport only, not the header or scroll bars.
        rows->viewport()->render(&target);
        benchmark::DoNotOptimize(target);
    }
    // Rows per screen, taking the height of row 0 for all: a viewport 680 high with rows of 17
    // gives 40.
    state.counters["rows"] = static_cast<double>(rows->viewport()->height()) / rows->sizeHintForRow(0);
    dialogWindowOf(sheet, 0)->destroyWindow();
    Shell::settle();
}
BENCHMARK(BM_DrawOneScreenOfRows)->Unit(benchmark::kMillisecond);

void BM_AddFromSelectItem(benchmark::State& state) {
    FileInfo* sheet = shell().open(4000);
    if (!sheet || !openListWindow(sheet, 0)) {
        state.SkipWithError("the list window did not open");
        return;
    }
    Shell::settle();
    ListWindowChild* window = listWindowOf(sheet, 0);
    // Set before Select Item is used, so that adding an item runs straight through; the runner it
    // replaces is put back after the loop.
    ItemEditDialogRunner previous = setItemEditDialogRunner(immediateOk);
    window->onCommand(CmdSelectItem);
    Shell::settle();
    SelectItemDialog* select = selectItemWindow();
    if (!select) {
        state.SkipWithError("Select Item did not open");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        select->itemList()->setCurrentRow(0);  // a search never finds the row it starts from
        state.ResumeTiming();
        if (!select->findItem("Sling")) {
            state.SkipWithError("no Sling to add");
            break;
        }
        select->onCommand(1);
        Shell::settle();
        state.PauseTiming();
        // Generated names all begin with "Skill" or "Group", so a "Sling" found here is the one
        // just added.
        ListItem* added = findItem(sheet->lists[0].items, "Sling");
        if (!added) {
            state.SkipWithError("the item was not added");
            break;
        }
        // Taking the item out again, untimed, keeps the sheet at 4,000 items, so that each pass
        // adds to a list of the same length.
        deleteListRow({sheet, &sheet->lists[0], nullptr}, added, true);
        Shell::settle();
        state.ResumeTiming();
    }
    setItemEditDialogRunner(previous);
    closeSelectItem();
    dialogWindowOf(sheet, 0)->destroyWindow();
    Shell::settle();
}
BENCHMARK(BM_AddFromSelectItem)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace scrivan

int main(int argc, char** argv) {
    // Must come before the QApplication is constructed, which picks its platform then; a platform
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The larger size comes first in the pair; filling in linear time would give a ratio of 20.
    int status = scrivan::bench::runWithSizeRatios(argc, argv,
                                             {{"BM_FillListWindow/20000", "BM_FillListWindow/1000"}});
    scrivan::closeShell();
    return status;
}
