// The desktop shell, offscreen: opening a generated sheet of 1,000 and of 4,000 items with eight
// dialogs of 40 fields each, from the open command to every window shown (and the large over the
// small as a ratio); one field change on the large sheet until every dependent field shows its
// new value; the resident memory with the large sheet open; and 250 and 1,000 chosen files put into
// the lists of Update Character Sheets and Filter Character Sheets.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "format/block_container.h"
#include "gui/platform/qt_list_box.h"
#include "gui/shell/data_sheet_commands.h"
#include "gui/shell/document_opening.h"
#include "gui/shell/frame_window.h"
#include "gui/shell/start_up.h"
#include "gui/windows/dialog_surface.h"
#include "gui/windows/dialog_window.h"
#include "gui/windows/sheet_window.h"
#include "gui/windows/sheet_windows.h"
#include "sheet/sheet_file_list.h"
#include "sheet/sheet_records.h"
#include "sheet/sheet_state.h"
#include "size_ratio.h"

namespace scrivan {
namespace {

constexpr int DialogCount = 8;
constexpr int FieldsPerDialog = 40;

// Eight dialogs, every one stored open: in each, 20 labels and 20 fields that show Base (an
// editable variable of dialog 0) through a formula; the items in four lists of their own.
std::string generatedSheet(int items) {
    std::string text = "\"Character Sheet file v. 1\"\ngamesystem \"Bench\"\n";
    for (int d = 0; d < DialogCount; ++d) {
        // Each dialog is placed 20 further right and down than the one before: dialog 3 is stored
        // at 60 60.
        text += "dialog \"Dialog " + std::to_string(d) + "\" 420 440\n\topen\n\tloc " + std::to_string(20 * d) + " " +
                std::to_string(20 * d) + "\n\tfont \"Sans Serif\" 9\n";
        // Each turn writes a label and the field beside it, so 20 turns make the 40 fields. Rows
        // are 20 apart, the last at 4 + 20 * 19 = 384, within the dialog's height of 440.
        for (int f = 0; f < FieldsPerDialog / 2; ++f) {
            std::string y = std::to_string(4 + 20 * f);
            text += "\ttext \"Label " + std::to_string(f) + "\" 4 " + y + " 80 10 left\n";
            // Only the first row of dialog 0 holds the editable variable, so there is no
            // Shown_0_0. The other 8 * 20 - 1 = 159 value fields are formulas that depend on it.
            if (d == 0 && f == 0)
                text += "\teditvar \"10\" 90 " + y + " 60 12 Base\n";
            else
                text += "\tformula \"Base+" + std::to_string(f) + "\" 90 " + y + " 60 10 right Shown_" +
                        std::to_string(d) + "_" + std::to_string(f) + "\n";
        }
        text += "end\n";
    }
    for (int l = 0; l < 4; ++l) {
        text += "list \"List " + std::to_string(l) + "\"\n\tvar Total" + std::to_string(l) + " 0\n";
        // Deals the items out in turn: list 1 gets items 1, 5, 9 and so on. With 4000 items each
        // list holds 1000; with 4 items each holds one.
        for (int i = l; i < items; i += 4)
            text += "\titem \"Item " + std::to_string(i) + "\"\n\t\tvarname \"V" + std::to_string(i) +
                    "\"\n\t\tlevel \"" + std::to_string(1 + i % 5) + "\"\n\t\tcost 0\n\t\tformula \"x*2\"\n";
        text += "end\n";
    }
    return text + "end\n";
}

// Holds the running shell and the two sheets it opens. The folder is declared first and so
// destroyed last, which keeps the files on disk until the frame is gone.
struct Shell {
    QTemporaryDir folder;
    std::unique_ptr<FrameWindow> frame;
    std::string small, large;

    Shell() {
        frame = startShell(StartOptions{QCoreApplication::applicationDirPath().toStdString(), {}, {}});
        frame->resize(1400, 1000);
        // Both sheets are generated and stored here, so that no benchmark times the making of its
        // input.
        small = write(1000);
        large = write(4000);
    }
    std::string write(int items) {
        std::string path = folder.filePath(QStringLiteral("bench_%1.chr").arg(items)).toStdString();
        std::vector<uint8_t> bytes = packBlocks(generatedSheet(items));
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before its path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // Runs the pending events, then delivers the deferred deletions by hand, because processEvents
    // alone does not reliably carry them out. Without the second step, windows closed in one
    // iteration could still be alive in the next.
    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Opens the file and lets its windows settle, so a caller's timing includes the events that
    // opening leaves behind. The result is null if no document was made or if it is not a sheet
    // window, and callers must check for that.
    SheetWindow* open(const std::string& path) {
        MdiChild* made = nullptr;
        openDocument(frame.get(), path, "bench.chr", &made, false);
        settle();
        return qobject_cast<SheetWindow*>(made);
    }
};

// The shell is made at its first use and goes before the application object does: a frame that
// outlived it would still reach the clipboard while it closes.
std::unique_ptr<Shell>& heldShell() {
    // Returned by reference and possibly empty: shell() fills it, while closeShell() can look at
    // it without starting a shell merely to close it.
    static std::unique_ptr<Shell> held;
    return held;
}

// Starting the shell creates windows, so the first call must come after main has made the
// QApplication.
Shell& shell() {
    if (!heldShell())
        heldShell() = std::make_unique<Shell>();
    return *heldShell();
}

// Takes the shell down from the inside out: the child windows, the frame, the Shell itself, then
// the deletions these steps deferred. It does nothing if no benchmark that ran had started a
// shell.
void closeShell() {
    if (std::unique_ptr<Shell>& held = heldShell()) {
        for (MdiChild* child : mdiChildren())
            child->destroyWindow();
        held->frame->close();
        held.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

int itemCount(const FileInfo* sheet) {
    int count = 0;
    for (int l = 0; l < sheet->listCount; ++l)
        for (const ListItem* item = sheet->lists[static_cast<size_t>(l)].items; item; item = item->next)
            ++count;
    return count;
}

// Reads the second number of statm, the resident pages, and counts 4 KB for each: 25600 pages give
// 102400 KB. The result is 0 if the file cannot be opened or parsed.
long residentKilobytes() {
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * 4;
}

void BM_OpenSheetWithItsWindows(benchmark::State& state) {
    Shell& s = shell();
    const std::string& path = state.range(0) == 4000 ? s.large : s.small;
    for (auto _ : state) {
        SheetWindow* window = s.open(path);
        // Checks the dialog windows and the items as well as the sheet window, so that a partly
        // opened sheet is not reported as a fast one.
        if (!window || windowsOfSheet(window->sheet()).size() != DialogCount ||
            itemCount(window->sheet()) != state.range(0)) {
            state.SkipWithError("the sheet did not open with its items and eight windows");
            return;
        }
        // Closing is left out of the time, but must finish here so that the next iteration opens
        // the sheet with none of the previous windows left.
        state.PauseTiming();
        window->destroyWindow();
        Shell::settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenSheetWithItsWindows)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Repetitions(3);

void BM_FieldChangeShownEverywhere(benchmark::State& state) {
    Shell& s = shell();
    SheetWindow* window = s.open(s.large);
    if (!window) {
        state.SkipWithError("the sheet did not open");
        return;
    }
    // The edit field is found by its object name, the variable name that generatedSheet gives to
    // editvar.
    auto* base = window->findChild<QLineEdit*>(QStringLiteral("Base"));
    DialogField* field = window->surface()->fieldOf(base);
    int value = 10;
    for (auto _ : state) {
        // The value rises each time, from the stored 10 to 11 and onwards, so every commit brings
        // a real change for the dependent fields to follow.
        base->setText(QString::number(++value));
        field->flags |= FieldEdited;  // as typing marks it
        window->surface()->commitEditedField();
        // Keeps the events that the change queued, such as repaints, inside the measured time.
        QCoreApplication::processEvents();
    }
    // Checks the last formula of the last dialog, Base+19, once after the loop. After five
    // iterations Base is 15 and the field must show 34. The text is read as a property, so the
    // check does not depend on the widget's class.
    MdiChild* last = dialogWindowOf(window->sheet(), DialogCount - 1);
    auto* shown = last ? last->findChild<QWidget*>(QStringLiteral("Shown_7_19")) : nullptr;
    if (!shown || shown->property("text").toString() != QString::number(value + 19))
        state.SkipWithError("a dependent field does not show the new value");
    // Must be read before the window is destroyed, since the figure is meant to include the open
    // sheet.
    state.counters["resident_MB"] = static_cast<double>(residentKilobytes()) / 1024.0;
    window->destroyWindow();
    Shell::settle();
}
BENCHMARK(BM_FieldChangeShownEverywhere)->Unit(benchmark::kMicrosecond);

// Files chosen for Update Character Sheets and for Filter Character Sheets ("Include Associated
// Files" unticked): 250 and 1,000 small character files put into the dialog's shown list, as the
// Open dialog's choice puts them.
std::vector<std::string> chosenFiles(int count) {
    // Folder and paths are kept between calls, so a larger request writes only the files still
    // lacking: after 250, asking for 1000 adds 750. Each call returns the first count paths.
    static QTemporaryDir folder;
    static std::vector<std::string> paths;
    for (int n = static_cast<int>(paths.size()); n < count; ++n) {
        std::string path = folder.filePath(QStringLiteral("c%1.chr").arg(n, 4, 10, QLatin1Char('0'))).toStdString();
        std::vector<uint8_t> bytes = packBlocks(generatedSheet(4));
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        paths.push_back(path);
    }
    return std::vector<std::string>(paths.begin(), paths.begin() + count);
}

void BM_UpdateDialogFileList(benchmark::State& state) {
    // Called only for its effect: the shell must be running before the dialog is made.
    shell();
    const std::vector<std::string> paths = chosenFiles(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto dialog = std::make_unique<UpdateSheetsDialog>(nullptr);
        dialog->show();
        Shell::settle();
        state.ResumeTiming();
        dialog->addFiles(paths);
        Shell::settle();
        state.PauseTiming();
        // Adding must leave the last file current, so for 250 files the current row is 249.
        if (dialog->fileList()->count() != state.range(0) || dialog->fileList()->currentRow() != state.range(0) - 1)
            state.SkipWithError("the list does not hold every file with the last one current");
        dialog.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UpdateDialogFileList)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_FilterDialogFileList(benchmark::State& state) {
    shell();
    const std::vector<std::string> paths = chosenFiles(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        QWidget window;
        auto* shown = new QListWidget(&window);
        window.resize(400, 300);
        shown->resize(400, 300);
        window.show();
        // Declared after the window and therefore destroyed before it, while the list widget that
        // its box was given still exists.
        SheetFileList list;
        list.attach(std::make_unique<QtListBox>(shown));
        Shell::settle();
        state.ResumeTiming();
        list.addChosenFiles(paths, false);
        Shell::settle();
        state.PauseTiming();
        if (list.count() != state.range(0) || list.curSel() != state.range(0) - 1)
            state.SkipWithError("the list does not hold every file with the last one selected");
        list.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FilterDialogFileList)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace
}  // namespace scrivan

int main(int argc, char** argv) {
    // Must come before the QApplication, which picks its platform when constructed. A platform
    // already set in the environment is kept, so the windows can be shown on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Each pair names the large run and then the small one. The names must match the registered
    // benchmarks and their arguments, so a changed Arg has to be changed here too.
    int status = scrivan::bench::runWithSizeRatios(
        argc, argv,
        {{"BM_OpenSheetWithItsWindows/4000", "BM_OpenSheetWithItsWindows/1000"},
         {"BM_UpdateDialogFileList/1000", "BM_UpdateDialogFileList/250"},
         {"BM_FilterDialogFileList/1000", "BM_FilterDialogFileList/250"}});
    // The shell is held in a static, which would otherwise outlive app, a local of main. Closing
    // it here, with the status already saved, keeps the right order.
    scrivan::closeShell();
    return status;
}
