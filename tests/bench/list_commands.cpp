// The list commands over many rows, offscreen, each at 2,500 and 10,000 rows of a list window (the
// large over the small printed at the end; linear is 4): Select All, the menu state of the list
// commands and Save while every row is selected, Copy of every row, Delete of every row, the Undo of
// that deletion, Paste of every row into another sheet's list of as many rows and into its own list
// (also with requirements that read variables), the list window filled anew from its list, and a
// drop of every row into the sheet's other list and back, and of the lower half of the rows.
#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <fstream>
#include <memory>
#include <string>

#include "format/block_container.h"
#include "gui/platform/command_ids.h"
#include "gui/shell/document_opening.h"
#include "gui/shell/frame_window.h"
#include "gui/shell/start_up.h"
#include "gui/windows/list_views.h"
#include "gui/windows/list_window.h"
#include "gui/windows/sheet_window.h"
#include "gui/windows/sheet_windows.h"
#include "rules/item_drop.h"
#include "sheet/sheet_records.h"
#include "sheet/sheet_state.h"
#include "size_ratio.h"

namespace scrivan {
namespace {

constexpr int kBases = 20;

std::string twoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// One list of `rows` items: 20 bases, then items whose cost reads a base and its bonus, every 50th
// adjusting the base it reads; asked for, every 7th has a requirement that names its base's row and
// reads its variable, and every 10th an option whose formula reads the base. The names begin with
// the prefix, so that two sheets share none.
std::string generatedSheet(int rows, const std::string& prefix, bool requirements, bool secondList = false) {
    std::string text = "\"Character Sheet file v. 1\"\ngamesystem Dravik\nlevel 1\n"
                       "datafile \"dravik.mds\" \"dravik_gear.cds\" end\n"
                       "dialog \"Sheet\" 200 60\n\tfont \"Sans Serif\" 9\n"
                       "\tformula \"LC00\" 8 8 60 10 right Total\nend\n"
                       "list \"L00\"\n\tcatname \"L00\"\n\tlistheader \"%0l!Item%-8r!Points\"\n"
                       "\tformat \"%0ln%-8rc\"\n\tvar LC00 0\n";
    for (int i = 0; i < kBases; ++i)
        text += "\titem \"" + prefix + " Base " + twoDigits(i) + "\"\n\t\tvarname \"" + prefix + "B" + twoDigits(i) +
                "\"\n\t\tlevel \"10\"\n\t\tformula \"(x-10)*5\"\n\t\tcheckexp \"x>=1 and x<=40\"\n";
    for (int i = kBases + 10; i < rows + 10; ++i) {
        std::string base = prefix + "B" + twoDigits(i % kBases);
        text += "\titem \"" + prefix + " Item " + std::to_string(i) + "\"\n\t\tvarname \"" + prefix + "V" +
                std::to_string(i) + "\"\n\t\tlevel \"1\"\n\t\tformula \"x*2+integer((" + base + "+&" + base +
                ")/4)\"\n\t\tcheckexp \"x>=1 and x<=9\"\n";
        if (i % 50 == 7)
            text += "\t\tadj \"" + base + "+1\"\n";
        if (requirements && i % 7 == 3)
            text += "\t\tprereq \"L00:" + prefix + " Base " + twoDigits(i % kBases) + ">=1|$" + base +
                    ">=8::Needs its base.\"\n";
        if (requirements && i % 10 == 1)
            text += "\t\topt\n\t\t\tpercent \"Fine\" \"?+0;+10%\"\n\t\t\texp \"Power\" \"x+" + base +
                    "\"\n\t\tend\n";
    }
    text += "end\n";
    if (secondList)
        text += "list \"L01\"\n\tcatname \"L01\"\n\tlistheader \"%0l!Item%-8r!Points\"\n"
                "\tformat \"%0ln%-8rc\"\n\tvar LC01 0\nend\n";
    return text + "end\n";
}

struct Shell {
    QTemporaryDir folder;
    std::unique_ptr<FrameWindow> frame;

    Shell() {
        frame = startShell(StartOptions{QCoreApplication::applicationDirPath().toStdString(), {}, {}});
        frame->resize(1400, 1000);
    }
    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Opens the sheet with its list window; null when either failed.
    ListWindowChild* open(int rows, const std::string& prefix, bool requirements = false, bool secondList = false) {
        std::string path =
            folder.filePath(QString::fromStdString(prefix + std::to_string(rows) + ".chr")).toStdString();
        std::vector<uint8_t> bytes = packBlocks(generatedSheet(rows, prefix, requirements, secondList));
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        MdiChild* made = nullptr;
        openDocument(frame.get(), path, prefix + ".chr", &made, false);
        settle();
        FileInfo* sheet = made ? made->sheet() : nullptr;
        if (!sheet || !openListWindow(sheet, 0))
            return nullptr;
        settle();
        ListWindowChild* window = listWindowOf(sheet, 0);
        if (window)
            window->resize(500, 700);
        settle();
        return window;
    }
    static void close(ListWindowChild* window) {
        if (!window)
            return;
        FileInfo* sheet = window->sheet();
        for (MdiChild* child : windowsOfSheet(sheet))
            child->destroyWindow();
        settle();
    }
};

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
    if (std::unique_ptr<Shell>& held = heldShell()) {
        for (MdiChild* child : mdiChildren())
            child->destroyWindow();
        held->frame->close();
        held.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The command given as the user gives it, and what the event loop does after it.
void command(ListWindowChild* window, int id) {
    window->onCommand(id);
    Shell::settle();
}

// Every row selected from the first, as a click on the first row and Select All leave them.
void selectAll(ListWindowChild* window) {
    window->listWidget()->setCurrentRow(0);
    command(window, CmdSelectAll);
}

ListWindowChild* openOrSkip(benchmark::State& state, const std::string& prefix, bool requirements = false) {
    ListWindowChild* window = shell().open(static_cast<int>(state.range(0)), prefix, requirements);
    if (!window || window->listWidget()->count() != state.range(0))
        state.SkipWithError("the list window does not show every row");
    return window && window->listWidget()->count() == state.range(0) ? window : nullptr;
}

void BM_SelectAll(benchmark::State& state) {
    ListWindowChild* window = openOrSkip(state, "S");
    if (!window)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        window->listWidget()->setCurrentRow(0);
        Shell::settle();
        state.ResumeTiming();
        command(window, CmdSelectAll);
    }
    Shell::close(window);
}

// What the menus and the button bar ask of the list window for every list command.
void BM_CommandStatesAllSelected(benchmark::State& state) {
    ListWindowChild* window = openOrSkip(state, "M");
    if (!window)
        return;
    selectAll(window);
    int enabled = 0;
    for (auto _ : state)
        for (int id = CmdUndo; id <= CmdSelectAll; ++id)
            enabled += window->commandState(id).enabled ? 1 : 0;
    benchmark::DoNotOptimize(enabled);
    Shell::close(window);
}

void BM_SaveAllSelected(benchmark::State& state) {
    ListWindowChild* window = openOrSkip(state, "V");
    if (!window)
        return;
    selectAll(window);
    for (auto _ : state) {
        state.PauseTiming();
        markModified(window->sheet(), 1);
        state.ResumeTiming();
        command(window, CmdSave);
    }
    Shell::close(window);
}

void BM_CopyAll(benchmark::State& state) {
    ListWindowChild* window = openOrSkip(state, "C");
    if (!window)
        return;
    selectAll(window);
    for (auto _ : state)
        command(window, CmdCopy);
    Shell::close(window);
}

void BM_DeleteAll(benchmark::State& state) {
    ListWindowChild* window = openOrSkip(state, "D");
    if (!window)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        selectAll(window);
        state.ResumeTiming();
        command(window, CmdClear);
        state.PauseTiming();
        if (window->listWidget()->count() != 0)
            state.SkipWithError("rows are left after the deletion");
        command(window, CmdUndo);
        state.ResumeTiming();
    }
    Shell::close(window);
}

void BM_DeleteLowerHalf(benchmark::State& state) {
    ListWindowChild* window = openOrSkip(state, "E");
    if (!window)
        return;
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        window->listWidget()->setCurrentRow(rows / 2);
        window->view()->box().selectRange(rows / 2, rows - 1);
        Shell::settle();
        state.ResumeTiming();
        command(window, CmdClear);
        state.PauseTiming();
        if (window->listWidget()->count() != rows / 2)
            state.SkipWithError("rows are left after the deletion");
        command(window, CmdUndo);
        state.ResumeTiming();
    }
    Shell::close(window);
}

void BM_UndoDeleteAll(benchmark::State& state) {
    ListWindowChild* window = openOrSkip(state, "U");
    if (!window)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        selectAll(window);
        command(window, CmdClear);
        state.ResumeTiming();
        command(window, CmdUndo);
        state.PauseTiming();
        if (window->listWidget()->count() != state.range(0))
            state.SkipWithError("the undo did not bring every row back");
        state.ResumeTiming();
    }
    Shell::close(window);
}

// Every row of one sheet pasted after the second row of another sheet's list, as long.
void BM_PasteAll(benchmark::State& state) {
    ListWindowChild* from = openOrSkip(state, "P");
    ListWindowChild* into = from ? openOrSkip(state, "Q") : nullptr;
    if (!into) {
        Shell::close(from);
        return;
    }
    selectAll(from);
    command(from, CmdCopy);
    for (auto _ : state) {
        state.PauseTiming();
        Shell::close(into);
        into = shell().open(static_cast<int>(state.range(0)), "Q");
        into->listWidget()->setCurrentRow(1);
        Shell::settle();
        state.ResumeTiming();
        command(into, CmdPaste);
        state.PauseTiming();
        if (into->listWidget()->count() != 2 * state.range(0))
            state.SkipWithError("the paste did not add every row");
        state.ResumeTiming();
    }
    Shell::close(into);
    Shell::close(from);
}

// Answers the next question of the program with Yes once it shows.
void answerYesWhenAsked() {
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            answerYesWhenAsked();
            return;
        }
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
            if (button->text().remove('&') == QStringLiteral("Yes"))
                return button->click();
    });
}

// Every row pasted again into its own list after the second row, Yes to "already listed": each
// copy wants the variable name of the row it copies, and the first in the list takes it. With
// requirements, the copies' requirements are checked as they come in.
void pasteCopiesIntoSameList(benchmark::State& state, const std::string& prefix, bool requirements) {
    ListWindowChild* window = openOrSkip(state, prefix, requirements);
    for (auto _ : state) {
        state.PauseTiming();
        Shell::close(window);
        window = shell().open(static_cast<int>(state.range(0)), prefix, requirements);
        selectAll(window);
        command(window, CmdCopy);
        window->listWidget()->setCurrentRow(1);
        Shell::settle();
        answerYesWhenAsked();
        state.ResumeTiming();
        command(window, CmdPaste);
        state.PauseTiming();
        if (window->listWidget()->count() != 2 * state.range(0))
            state.SkipWithError("the paste did not add every row");
        state.ResumeTiming();
    }
    Shell::close(window);
}

void BM_PasteCopiesIntoSameList(benchmark::State& state) { pasteCopiesIntoSameList(state, "W", false); }
void BM_PasteCopiesWithRequirements(benchmark::State& state) { pasteCopiesIntoSameList(state, "K", true); }

// Every row dragged from the sheet's first list into its empty second list and dropped there (a
// move), then every row dragged back: the drop as the list windows give it.
void BM_DropAllAndBack(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    ListWindowChild* first = shell().open(rows, "G", false, true);
    FileInfo* sheet = first ? first->sheet() : nullptr;
    ListWindowChild* second = sheet && openListWindow(sheet, 1) ? listWindowOf(sheet, 1) : nullptr;
    if (!second || first->listWidget()->count() != rows) {
        state.SkipWithError("the list windows did not open");
        Shell::close(first);
        return;
    }
    Shell::settle();
    auto place = [](ListWindowChild* window) {
        ListView* view = window->view();
        return ListPlace{view->sheet(), view->list(), &view->box()};
    };
    for (auto _ : state) {
        for (auto [from, to] : {std::pair{first, second}, std::pair{second, first}}) {
            state.PauseTiming();
            selectAll(from);
            state.ResumeTiming();
            DropResult result = dropSelection(false, place(from), place(to), -1);
            Shell::settle();
            state.PauseTiming();
            if (result.transferred != rows || to->listWidget()->count() != rows || from->listWidget()->count() != 0)
                state.SkipWithError("the drop did not move every row");
            state.ResumeTiming();
        }
    }
    Shell::close(first);
}

// The lower half of the rows dragged into the empty second list: each leaves a chain whose head
// stays.
void BM_DropLowerHalf(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        ListWindowChild* first = shell().open(rows, "H", false, true);
        FileInfo* sheet = first ? first->sheet() : nullptr;
        ListWindowChild* second = sheet && openListWindow(sheet, 1) ? listWindowOf(sheet, 1) : nullptr;
        if (!second || first->listWidget()->count() != rows) {
            state.SkipWithError("the list windows did not open");
            Shell::close(first);
            return;
        }
        first->listWidget()->setCurrentRow(rows / 2);
        first->view()->box().selectRange(rows / 2, rows - 1);
        Shell::settle();
        state.ResumeTiming();
        ListView* from = first->view();
        ListView* to = second->view();
        DropResult result = dropSelection(false, ListPlace{sheet, from->list(), &from->box()},
                                          ListPlace{sheet, to->list(), &to->box()}, -1);
        Shell::settle();
        state.PauseTiming();
        if (result.transferred != rows - rows / 2 || second->listWidget()->count() != rows - rows / 2)
            state.SkipWithError("the drop did not move the lower half");
        Shell::close(first);
        state.ResumeTiming();
    }
}

// The rows filled anew from the list, as a change of the selection rules fills them.
void BM_RefillListWindow(benchmark::State& state) {
    ListWindowChild* window = openOrSkip(state, "R");
    if (!window)
        return;
    for (auto _ : state) {
        window->view()->fill();
        Shell::settle();
    }
    Shell::close(window);
}

#define SIZES Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_SelectAll)->SIZES;
BENCHMARK(BM_CommandStatesAllSelected)->SIZES;
BENCHMARK(BM_SaveAllSelected)->SIZES;
BENCHMARK(BM_CopyAll)->SIZES;
BENCHMARK(BM_DeleteAll)->SIZES->Iterations(3);
BENCHMARK(BM_UndoDeleteAll)->SIZES->Iterations(3);
BENCHMARK(BM_DeleteLowerHalf)->SIZES->Iterations(3);
BENCHMARK(BM_PasteAll)->SIZES->Iterations(3);
BENCHMARK(BM_PasteCopiesIntoSameList)->SIZES->Iterations(1)->Repetitions(2);
BENCHMARK(BM_PasteCopiesWithRequirements)->SIZES->Iterations(1)->Repetitions(2);
BENCHMARK(BM_RefillListWindow)->SIZES;
BENCHMARK(BM_DropAllAndBack)->SIZES->Iterations(1)->Repetitions(2);
BENCHMARK(BM_DropLowerHalf)->SIZES->Iterations(1)->Repetitions(2);

}  // namespace
}  // namespace scrivan

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const char* name : {"BM_SelectAll", "BM_CommandStatesAllSelected", "BM_SaveAllSelected", "BM_CopyAll",
                             "BM_DeleteAll", "BM_DeleteLowerHalf", "BM_UndoDeleteAll", "BM_PasteAll", "BM_PasteCopiesIntoSameList",
                             "BM_PasteCopiesWithRequirements",
                             "BM_RefillListWindow", "BM_DropAllAndBack", "BM_DropLowerHalf"})
        pairs.emplace_back(std::string(name) + "/10000", std::string(name) + "/2500");
    int status = scrivan::bench::runWithSizeRatios(argc, argv, std::move(pairs));
    scrivan::closeShell();
    return status;
}
