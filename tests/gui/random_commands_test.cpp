// Seeded random sequences of the program's own commands over a copy of the sample: sheets and
// templates opened and closed, every menu command of whatever window is active, keys and row
// selections in list windows and list fields, Select Item, rows dragged between lists, template
// pages edited with the rulers shown, popup menus (list rows, Select Item, details, pictures, list
// formats) answered with an entry or dismissed, prints and previews through templates and filters
// to the PDF printer, and every modal dialog answered by pressing its buttons and typing into its
// fields. Requests from a second start arrive in questions, popups and prints, and the window
// system closes the frame or Select Item inside popups, drags and prints (the close waits: both
// stand). After every step each item stands once in its list's tree, every list box
// shows its list, every total equals its sum and every window's sheet is open (and AddressSanitizer
// watches for a window reading what another path freed); at the end each sheet saves and reads back
// the same.
//
// SCRIVAN_RANDOM_SEED=N replays one seed (SCRIVAN_RANDOM_STEPS its step count); SCRIVAN_RANDOM_MINUTES=M
// runs fresh seeds for M minutes. A failure prints its seed and its steps.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QTreeWidget>
#include <atomic>
#include <climits>
#include <future>
#include <mutex>
#include <thread>
#include <map>
#include <random>
#include <algorithm>
#include <set>
#include <sstream>

#include "base/message_style.h"
#include "base/program_clipboard.h"
#include "base/random.h"
#include "files/execute_string.h"
#include "gui/dialogs/progress_windows.h"
#include "gui/dialogs/select_item_dialog.h"
#include "gui/media/picture_pane.h"
#include "gui/platform/idle_requests.h"
#include "gui/platform/list_row_painter.h"
#include "gui/platform/local_server.h"
#include "gui/platform/shell_execute.h"
#include "gui/print/printer_access.h"
#include "gui/print/template_ruler.h"
#include "gui/print/template_view.h"
#include "gamesystem/data_sheet_list.h"
#include "gamesystem/data_sheet_loading.h"
#include "gui/shell/button_bar.h"
#include "gui/shell/data_sheet_commands.h"
#include "gui/shell/drag_drop.h"
#include "gui/shell/execute_service.h"
#include "gui/shell/frame_furniture.h"
#include "gui/shell/script_interaction_shell.h"
#include "gui/shell/shortcuts_panel.h"
#include "gui/windows/details_window.h"
#include "gui/windows/list_views.h"
#include "gui/windows/list_window.h"
#include "gui/windows/print_template_window.h"
#include "gui/windows/sheet_commands.h"
#include "items/item_symbols.h"
#include "print/template_editing.h"
#include "rules/list_operations.h"
#include "rules/list_view.h"
#include "script/run_state.h"
#include "sheet/sheet_dump.h"
#include "sheet/sheet_file_list.h"
#include "sheet/sheet_reader.h"
#include "sheet/sheet_writer.h"
#include "close_box.h"
#include "list_test_support.h"
#include "shell_test_support.h"
#include "window_system_close.h"

using namespace scrivan;
using namespace scrivan::test;

namespace {

// Commands no run takes from the menus: ending the program, converting, and printing (the print
// step prints through templates and filters, with requests arriving in its page loop).
const std::set<int> kNeverRun = {CmdExit,          CmdPrintThroughFilter, CmdPrintThroughTemplate,
                                 CmdPrintWithFilter, CmdPrintAuxiliaryFiles, CmdPrintTextFile,
                                 CmdPrintDetails,  CmdConvert};

// What a run may do beyond the commands that always run. All are on; turning one off
// (SCRIVAN_RANDOM_REQUESTS=0, SCRIVAN_RANDOM_EDIT_PROPERTIES=0, SCRIVAN_RANDOM_WINDOW_CLOSES=0) tells
// which of them a failure needs.
struct Switches {
    bool requestsInQuestions = true;  // questions, popups and prints run an event loop and single-instance requests arrive in it
    bool editProperties = true;       // Edit Properties replaces the item record that list rows show
    bool windowCloses = true;         // the window system closes the frame or Select Item in popups, drags and prints
};

Switches switchesFromEnvironment() {
    auto on = [](const char* name) { return !qEnvironmentVariableIsSet(name) || qEnvironmentVariableIntValue(name) != 0; };
    Switches s;
    s.requestsInQuestions = on("SCRIVAN_RANDOM_REQUESTS");
    s.editProperties = on("SCRIVAN_RANDOM_EDIT_PROPERTIES");
    s.windowCloses = on("SCRIVAN_RANDOM_WINDOW_CLOSES");
    return s;
}

// Copies the folder's files over those of the same name in the target.
bool overlayFolder(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QString path = it.next();
        QString target = QDir(to).filePath(QDir(from).relativeFilePath(path));
        QFile::remove(target);
        if (!QFile::copy(path, target))
            return false;
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    }
    return true;
}

QString describe(QWidget* w) {
    if (!w)
        return QStringLiteral("(none)");
    QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    return name + QStringLiteral(" \"") + w->windowTitle() + QStringLiteral("\"");
}

}  // namespace

// One run of a seed: its own copy of the sample, its own shell, its step list.
// Stops an update's run over many sheets at the pump before the sheet it is told (its progress
// window's Cancel clicked, or Esc), counting the run's own pumps of the events: a posted event is
// handled once a pump, so where the run stops does not depend on the machine's speed. Past the
// last sheet it lets the run end by itself.
class UpdateStopper : public QObject {
public:
    UpdateStopper(int stopAfter, bool byEscape) : stopAfter_(stopAfter), byEscape_(byEscape) {
        qApp->installEventFilter(this);
    }
    ~UpdateStopper() override { qApp->removeEventFilter(this); }
    bool stopped() const { return stopped_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && !window_ && !stopped_ && watched->isWidgetType() &&
            watched->objectName() == QLatin1String("FilesProgress")) {
            window_ = static_cast<QWidget*>(watched);
            QCoreApplication::postEvent(this, new QEvent(QEvent::User));
        }
        return false;
    }
    void customEvent(QEvent*) override {
        if (!window_ || !window_->isVisible() || stopped_)
            return;
        if (++pumps_ <= stopAfter_) {
            QCoreApplication::postEvent(this, new QEvent(QEvent::User));
            return;
        }
        stopped_ = true;
        if (byEscape_)
            QTest::keyClick(window_, Qt::Key_Escape);
        else if (auto* cancel = controlWithId<QPushButton>(window_, 2))
            cancel->click();
    }

private:
    int stopAfter_;
    bool byEscape_;
    QPointer<QWidget> window_;
    int pumps_ = 0;
    bool stopped_ = false;
};

class RandomRun : public QObject {
    Q_OBJECT
public:
    RandomRun(uint64_t seed, Switches switches) : seed_(seed), switches_(switches), rng_(seed) {}
    ~RandomRun() override { stop(); }

    // Starts the shell over a fresh copy of the sample; false (with the failure) when it cannot.
    bool start(bool answerDialogs = true) {
        sample_ = folder_.filePath(QStringLiteral("sample"));
        if (!copyFolder(QStringLiteral(SCRIVAN_SAMPLE_DIR), sample_))
            return fail(QStringLiteral("the sample could not be copied"));
        // The run's own additions: scripts that wait for the user inside an options walk, and
        // shortcut entries that run them.
        if (!overlayFolder(QStringLiteral(SCRIVAN_FIXTURES "/waiting_scripts"), sample_))
            return fail(QStringLiteral("the waiting scripts could not be copied"));
        qputenv("XDG_RUNTIME_DIR", folder_.path().toLocal8Bit());
        ShellSetup setup;
        setup.sourceDirectory = sample_;
        setup.executeService = true;
        shell_ = std::make_unique<ShellFixture>(setup);
        // The program's own dice (Random in Select Item, scripts) roll from the seed too.
        seedRandom(static_cast<unsigned>(seed_));
        QDirIterator it(sample_, {"*.chr", "*.cst", "*.prt"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            documents_ << it.next();
        documents_.sort();
        if (documents_.isEmpty())
            return fail(QStringLiteral("the sample has no sheets"));
        shell_->host.onMessage = [this](const MessageRequest& r) { return answerQuestion(r); };
        shell_->host.onFileDialog = [this](const FileDialogRequest& r) { return answerFileDialog(r); };
        // Prints go to the PDF file printer; its Print dialog is answered here, and no document is
        // handed to another program.
        rememberedPrinter() = {"PDF", "PDF", "file"};
        previousPrintDialog_ = setPrintDialogRunner([this](QWidget*, QPrinter&, int, PrintDialogChoice&) {
            bool ok = chance(85);
            note(QStringLiteral("  print dialog: %1").arg(ok ? "OK" : "Cancel"));
            return ok;
        });
        previousFinder_ = setProgramFinder([](const QString&, const QString&) { return std::optional<QString>(); });
        ticking_ = answerDialogs;
        if (ticking_)
            QTimer::singleShot(1, this, &RandomRun::tick);
        watching_ = true;
        watch();
        return true;
    }
    void stop() {
        ticking_ = false;
        watching_ = false;
        if (watchdog_.joinable())
            watchdog_.join();
        if (shell_) {
            drainRequests();
            shell_->host.onMessage = nullptr;
            shell_->host.onFileDialog = nullptr;
            shell_.reset();
            setPrintDialogRunner(std::move(previousPrintDialog_));
            setProgramFinder(std::move(previousFinder_));
        }
        clipboardSystem().empty();
        freeClipboardCopy();
    }

    // One random step and the checks after it; false once something failed.
    bool step() {
        ++stepNumber_;
        int kind = below(116);
        if (kind < 12)
            openDocument();
        else if (kind < 44)
            menuCommand();
        else if (kind < 59)
            listKeys();
        else if (kind < 67)
            selectItemPress();
        else if (kind < 73)
            dragRows();
        else if (kind < 79)
            templateEdit();
        else if (kind < 86)
            popupMenu();
        else if (kind < 89)
            printThroughTemplateOrFilter();
        else if (kind < 95)
            activateChild();
        else if (kind < 97)
            updateSheetsOrReloadDataSheet();
        else if (kind < 100)
            closeChild();
        else if (kind < 104)
            shortcutRow();
        else if (kind < 107)
            barButton();
        else if (kind < 110)
            toggleFurniture();
        else if (kind < 113)
            waitingScript();
        else
            loadWindowStep();
        ShellFixture::settle();
        drainRequests();
        runWaitingRequests();
        if (QWidget* modal = QApplication::activeModalWidget())
            return fail(QStringLiteral("a modal window stayed open after the step: ") + describe(modal));
        // A fault seen inside the step (in a nested loop) ends the run as one seen after it.
        if (!failure_.isEmpty() || !check())
            return false;
        if (readBackEach_)
            for (FileInfo* sheet : openSheets())
                if (!readsBackTheSame(sheet, {}))
                    return false;
        return true;
    }

    // The sheet written (to bytes, or read from the file it was saved to) and read again gives the
    // same dump.
    bool readsBackTheSame(FileInfo* sheet, const std::string& savedPath) {
        if (sheet->kind != FileCharacterSheet && sheet->kind != FileCharacterTemplate)
            return true;
        bool shared = valuesMayDiffer(sheet);
        std::string before = definitionsInOrder(dumpSheet(*sheet), shared, leftToGameSystem(*sheet));
        std::string path = sheet->path.str();
        SheetRecord back(nullptr, nullptr);
        if (savedPath.empty()) {
            auto bytes = writeSheetBytes(*sheet, TokenForm::Text);
            if (!bytes)
                return fail(QStringLiteral("%1 could not be written").arg(QString::fromStdString(path)));
            back = loadSheetBytes(*bytes, sheet->name.str(), sheet->kind);
        } else {
            back = openSheetFile(savedPath);
        }
        if (!back)
            return fail(QStringLiteral("%1 did not read back").arg(QString::fromStdString(path)));
        std::string after = definitionsInOrder(dumpSheet(*back), shared, leftToGameSystem(*back));
        if (after != before && qEnvironmentVariableIsSet("SCRIVAN_RANDOM_DUMPS")) {
            QDir dumps(qEnvironmentVariable("SCRIVAN_RANDOM_DUMPS"));
            QFile saved(dumps.filePath(QStringLiteral("saved.txt"))), read(dumps.filePath(QStringLiteral("read.txt")));
            if (saved.open(QIODevice::WriteOnly) && read.open(QIODevice::WriteOnly)) {
                saved.write(before.data(), static_cast<qint64>(before.size()));
                read.write(after.data(), static_cast<qint64>(after.size()));
            }
        }
        if (after != before)
            return fail(QStringLiteral("%1 read back differently:\n%2")
                            .arg(QString::fromStdString(path), QString::fromStdString(firstDifference(before, after))));
        return true;
    }

    // Saves each open sheet, reads the file back and compares.
    bool finish() {
        note(QStringLiteral("finish: save and read back every sheet"));
        finishing_ = true;
        // Requests still on their way, and those waiting to run, run first; none is sent while the
        // sheets are saved.
        drainRequests();
        runWaitingRequests();
        auto stillOpen = [](FileInfo* sheet) {
            std::vector<FileInfo*> open = openSheets();
            return std::find(open.begin(), open.end(), sheet) != open.end();
        };
        for (FileInfo* sheet : openSheets()) {
            if (!stillOpen(sheet))
                continue;
            if (sheet->kind != FileCharacterSheet && sheet->kind != FileCharacterTemplate)
                continue;
            if (!saveSheetAs(sheet, shell_->frame.get(), false))
                return fail(QStringLiteral("saving %1 failed").arg(QString::fromStdString(sheet->name.str())));
            ShellFixture::settle();
            if (!stillOpen(sheet))
                return fail(QStringLiteral("a sheet closed while it was saved, with no request to close it"));
            std::string path = sheet->path.str();
            if (!readsBackTheSame(sheet, path))
                return false;
        }
        return true;
    }

    const QString& failure() const { return failure_; }
    QStringList steps() {
        std::lock_guard<std::mutex> hold(logMutex_);
        return log_;
    }
    uint64_t seed() const { return seed_; }
    int stepNumber() const { return stepNumber_; }
    ShellFixture& shell() { return *shell_; }

    // The step kinds by themselves, for the fixed cases.
    std::mt19937_64& rng() { return rng_; }

private:
    // ---- randomness
    int below(int n) { return n <= 1 ? 0 : static_cast<int>(rng_() % static_cast<uint64_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }
    template <class T>
    T pick(const QList<T>& from) { return from.at(below(static_cast<int>(from.size()))); }

    void note(const QString& line) {
        std::lock_guard<std::mutex> hold(logMutex_);
        log_ << QStringLiteral("%1: %2").arg(stepNumber_.load()).arg(line);
        // SCRIVAN_RANDOM_TRACE=1 prints each step as it starts, for a run that ends without a word.
        static const bool trace = qEnvironmentVariableIntValue("SCRIVAN_RANDOM_TRACE") != 0;
        if (trace) {
            fprintf(stderr, "%s\n", qPrintable(log_.back()));
            fflush(stderr);
        }
    }

    // A step that hangs: its seed and steps are printed and the run ends.
    void watch() {
        watchdog_ = std::thread([this] {
            int lastStep = -1;
            auto since = std::chrono::steady_clock::now();
            while (watching_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                int now = stepNumber_;
                if (now != lastStep) {
                    lastStep = now;
                    since = std::chrono::steady_clock::now();
                } else if (std::chrono::steady_clock::now() - since > std::chrono::seconds(kStepSeconds)) {
                    std::lock_guard<std::mutex> hold(logMutex_);
                    fprintf(stderr, "seed %llu hangs at step %d\nreplay: SCRIVAN_RANDOM_SEED=%llu SCRIVAN_RANDOM_STEPS=%d\nsteps:\n%s\n",
                            static_cast<unsigned long long>(seed_), now, static_cast<unsigned long long>(seed_), now,
                            qPrintable(log_.join('\n')));
                    fflush(stderr);
                    std::abort();
                }
            }
        });
    }
    bool fail(const QString& why) {
        if (failure_.isEmpty())
            failure_ = why;
        return false;
    }

    // A line of a computed value: ".cost: ", ".totalcost: ", ".value: ", ".childrentotal: ",
    // ".total: " or ".levelvalue: ". (Plain searches: a regular expression per line of every dump is
    // most of a step's time under the sanitizers.)
    static bool isComputedValue(const std::string& line) {
        static const char* const names[] = {".cost: ", ".totalcost: ", ".value: ", ".childrentotal: ", ".total: ",
                                            ".levelvalue: "};
        for (const char* name : names)
            if (line.find(name) != std::string::npos)
                return true;
        return false;
    }
    // The data sheet an item was chosen from is known while it is open, not stored with the item:
    // "item[N].tag: " or "child[N].tag: ".
    static bool isItemTag(const std::string& line) {
        for (size_t at = line.find("].tag: "); at != std::string::npos; at = line.find("].tag: ", at + 1)) {
            size_t open = line.rfind('[', at);
            if (open == std::string::npos || open + 1 == at)
                continue;
            if (!std::all_of(line.begin() + open + 1, line.begin() + at, [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            if ((open >= 4 && line.compare(open - 4, 4, "item") == 0) ||
                (open >= 5 && line.compare(open - 5, 5, "child") == 0))
                return true;
        }
        return false;
    }
    // Which load of a data sheet gave an option is known while the sheet is open; the file keeps
    // only whether it came from one (a reload numbers the loads anew): a line that ends in
    // ".tag: " and a number other than 0 ends in ".tag: from a data sheet".
    static void markLoadTag(std::string& line) {
        size_t at = line.rfind(".tag: ");
        if (at == std::string::npos)
            return;
        size_t digits = at + 6;
        if (digits < line.size() && line[digits] == '-')
            ++digits;
        if (digits >= line.size() || line[digits] < '1' || line[digits] > '9')
            return;
        if (!std::all_of(line.begin() + digits, line.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return;
        line.replace(at, std::string::npos, ".tag: from a data sheet");
    }

    // Which of the sheet's definitions the file leaves to the data sheets, by place: a copy of a
    // data sheet's definition that no script set, whether or not that data sheet is loaded now (an
    // unload or a failed reload leaves the copies in the open sheet). The read takes them from the
    // data sheets the file names, so their texts and values are compared all the same; a copy the
    // read cannot give back shows as missing.
    static std::vector<bool> leftToGameSystem(const FileInfo& sheet) {
        std::vector<bool> left;
        for (const Definition* definition = sheet.definitions; definition; definition = definition->next)
            left.push_back(definition->dataSheetTag != 0 && !(definition->flags & DefinitionScriptAdded));
        return left;
    }

    // The dump with the definitions in name order: a sheet keeps its definitions by name, and a read
    // puts the ones the sheet stores before those its data sheets give. A definition's tag becomes
    // whether the file leaves it to the game system.
    static std::string definitionsInOrder(const std::string& dump, bool withoutValues, const std::vector<bool>& left) {
        std::istringstream in(dump);
        std::string line, out;
        std::map<int, std::string> definitions;
        while (std::getline(in, line)) {
            if ((withoutValues && isComputedValue(line)) || isItemTag(line))
                continue;
            if (line.rfind("define[", 0) == 0) {
                size_t close = line.find(']');
                int index = std::stoi(line.substr(7, close - 7));
                if (line.compare(close + 1, 6, ".tag: ") == 0) {
                    bool given = index >= 0 && static_cast<size_t>(index) < left.size() && left[static_cast<size_t>(index)];
                    line.replace(close + 7, std::string::npos, given ? "from a data sheet" : "own");
                }
                definitions[index] += line.substr(close + 1) + "\n";
            } else {
                markLoadTag(line);
                out += line + "\n";
            }
        }
        std::vector<std::string> sorted;
        for (auto& [index, text] : definitions)
            sorted.push_back(text);
        std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
            return a.substr(a.find(".name")) < b.substr(b.find(".name"));
        });
        for (const std::string& d : sorted)
            out += "define" + d;
        return out;
    }

    // Whether the sheet's computed values may come out otherwise once read: two items share a
    // variable name (each binds it in the order the reader meets them), or an item stands in a
    // list of another master list than its own (its value is computed in the new list's terms).
    static bool valuesMayDiffer(FileInfo* sheet) {
        std::set<std::string> names;
        bool differ = false;
        std::function<void(ListWindow*, ListItem*)> walk = [&](ListWindow* list, ListItem* chain) {
            for (ListItem* item = chain; item; item = item->next) {
                if (!item->variableName.empty() && !names.insert(item->variableName).second)
                    differ = true;
                if (!item->originalCategory.empty() && list->category.view() != item->originalCategory)
                    differ = true;
                walk(list, item->children);
            }
        };
        for (int i = 0; i < sheet->listCount; ++i)
            walk(&sheet->lists[static_cast<size_t>(i)], sheet->lists[static_cast<size_t>(i)].items);
        for (int d = 0; d < sheet->dialogCount; ++d)
            for (DialogField* f = sheet->dialogs[static_cast<size_t>(d)].fields; f; f = f->next)
                if (f->list)
                    walk(f->list, f->list->items);
        return differ;
    }

    // The first lines in which the two dumps differ.
    static std::string firstDifference(const std::string& a, const std::string& b) {
        std::istringstream x(a), y(b);
        std::string l, m, out;
        int shown = 0;
        while (shown < 6) {
            bool more1 = bool(std::getline(x, l)), more2 = bool(std::getline(y, m));
            if (!more1 && !more2)
                break;
            if (!more1 || !more2 || l != m) {
                out += "saved:  " + (more1 ? l : std::string("(end)")) + "\nread:   " + (more2 ? m : std::string("(end)")) + "\n";
                ++shown;
            }
        }
        return out.empty() ? "(same lines)" : out;
    }

    // ---- the windows
    QList<MdiChild*> liveChildren() const {
        QList<MdiChild*> out;
        for (MdiChild* c : mdiChildren())
            if (!c->isDestroyed())
                out << c;
        return out;
    }
    QList<QListWidget*> listWidgets() const {
        QList<QListWidget*> out;
        for (MdiChild* c : liveChildren())
            for (QListWidget* w : c->findChildren<QListWidget*>())
                if (ListView::of(w) && w->isVisible())
                    out << w;
        return out;
    }

    // ---- step kinds
    void openDocument() {
        QString path = pick(documents_);
        note(QStringLiteral("File > Open %1").arg(QDir(sample_).relativeFilePath(path)));
        nextOpen_ = path;
        shell_->frame->onCommand(CmdOpen);
    }

    void activateChild() {
        QList<MdiChild*> children = liveChildren();
        if (children.isEmpty())
            return openDocument();
        MdiChild* child = pick(children);
        note(QStringLiteral("activate %1").arg(describe(child)));
        raiseChildWindow(child);
    }

    // Utilities > Update Character Sheets on some of the open sheets and a sheet file of the sample,
    // or a loaded data sheet read again from its row of the Load Data Sheet window; the questions
    // and the report are answered by the tick.
    void updateSheetsOrReloadDataSheet() {
        if (!ticking_)
            return;
        if (chance(40)) {
            std::vector<DataSheetListing> loaded;
            for (const DataSheetListing& row : listDataSheets())
                if (row.loaded)
                    loaded.push_back(row);
            if (loaded.empty())
                return;
            QString name = QString::fromStdString(loaded[static_cast<size_t>(below(static_cast<int>(loaded.size())))].fileName);
            note(QStringLiteral("File > Load Data Sheet: Reload %1").arg(name));
            showLoadDataSheetWindow(shell_->frame.get());
            QPointer<LoadDataSheetDialog> window = loadDataSheetWindow();
            if (!window)
                return;
            QList<QTreeWidgetItem*> rows = window->dataSheets()->findItems(name, Qt::MatchExactly);
            if (!rows.isEmpty()) {
                window->dataSheets()->setCurrentItem(rows.front());
                window->onCommand(LoadDataSheetDialog::LoadId);
                ShellFixture::settle();
            }
            if (window)
                window->close();
            return;
        }
        std::vector<int32_t> sheets;
        QStringList shown;
        for (FileInfo* sheet : openSheets())
            if ((sheet->kind == FileCharacterSheet || sheet->kind == FileCharacterTemplate) && chance(60)) {
                sheets.push_back(sheet->id);
                shown << QString::fromStdString(sheet->name.str());
            }
        std::vector<std::string> files;
        QString document = pick(documents_);
        if (!document.endsWith(QLatin1String(".prt")) && chance(50)) {
            files.push_back(document.toStdString());
            shown << QDir(sample_).relativeFilePath(document);
        }
        note(QStringLiteral("Utilities > Update Character Sheets: %1").arg(shown.join(QStringLiteral(", "))));
        // Stopped after so many sheets (or let run through), by its Cancel or Esc.
        const int count = static_cast<int>(sheets.size() + files.size());
        const int stopAfter = below(count + 2);
        const bool byEscape = chance(30);
        if (stopAfter <= count)
            note(QStringLiteral("  dialog FilesProgress: %1 after %2 sheets").arg(byEscape ? "Esc" : "Cancel").arg(stopAfter));
        UpdateStopper stopper(stopAfter <= count ? stopAfter : INT_MAX, byEscape);
        updateCharacterSheets(shell_->frame.get(), sheets, files);
    }

    void closeChild() {
        QList<MdiChild*> children = liveChildren();
        if (children.isEmpty())
            return openDocument();
        MdiChild* child = pick(children);
        note(QStringLiteral("close %1").arg(describe(child)));
        child->closeIfAgreed();
    }

    // A random enabled entry of the menu bar the active window shows.
    void menuCommand() {
        if (chance(30))
            focusSomeList();
        struct Entry {
            QAction* action;
            QString path;
        };
        QList<Entry> entries;
        std::function<void(QMenu*, const QString&)> walk = [&](QMenu* menu, const QString& path) {
            shell_->frame->updateMenu(menu);
            for (QAction* a : menu->actions()) {
                if (a->isSeparator() || !a->isEnabled())
                    continue;
                QString here = path + QStringLiteral(" > ") + QString(a->text()).remove('&');
                if (a->menu())
                    walk(a->menu(), here);
                else if (a->data().toInt() != 0 && !kNeverRun.count(a->data().toInt()) &&
                         (switches_.editProperties || a->data().toInt() != CmdEditProperties))
                    entries.push_back({a, here});
            }
        };
        for (QMenu* menu : shell_->frame->barMenus())
            walk(menu, QString(menu->title()).remove('&'));
        if (entries.isEmpty())
            return;
        Entry e = pick(entries);
        note(QStringLiteral("menu %1 (%2) on %3").arg(e.path).arg(e.action->data().toInt()).arg(describe(shell_->frame->activeChild())));
        if (e.action->data().toInt() == CmdOpen)
            nextOpen_ = pick(documents_);
        e.action->trigger();
    }

    // Gives a list box of the active window (or of any window) the focus with some rows selected.
    QListWidget* focusSomeList() {
        QList<QListWidget*> lists = listWidgets();
        if (lists.isEmpty())
            return nullptr;
        QListWidget* w = pick(lists);
        for (QWidget* p = w; p; p = p->parentWidget())
            if (auto* c = qobject_cast<MdiChild*>(p)) {
                raiseChildWindow(c);
                break;
            }
        w->setFocus();
        selectRows(w);
        return w;
    }

    void selectRows(QListWidget* w) {
        int count = w->count();
        w->clearSelection();
        if (count == 0)
            return;
        int first = below(count);
        w->setCurrentRow(first);
        QStringList names{QString::number(first)};
        if (w->selectionMode() != QAbstractItemView::SingleSelection)
            for (int extra = below(3); extra > 0; --extra) {
                int r = below(count);
                w->item(r)->setSelected(true);
                names << QString::number(r);
            }
        note(QStringLiteral("  rows %1 of %2 in %3").arg(names.join(',')).arg(count).arg(describe(windowOf(w))));
    }

    void listKeys() {
        QListWidget* w = focusSomeList();
        if (!w)
            return openDocument();
        struct Key {
            Qt::Key key;
            Qt::KeyboardModifiers mods;
            const char* name;
        };
        static const Key keys[] = {
            {Qt::Key_Delete, {}, "Del"},           {Qt::Key_Insert, {}, "Ins"},
            {Qt::Key_Return, {}, "Enter"},         {Qt::Key_X, Qt::ControlModifier, "Ctrl+X"},
            {Qt::Key_C, Qt::ControlModifier, "Ctrl+C"}, {Qt::Key_V, Qt::ControlModifier, "Ctrl+V"},
            {Qt::Key_Z, Qt::ControlModifier, "Ctrl+Z"}, {Qt::Key_Plus, {}, "+"},
            {Qt::Key_Minus, {}, "-"},              {Qt::Key_S, {}, "s"},
            {Qt::Key_Up, {}, "Up"},                {Qt::Key_End, {}, "End"},
        };
        const Key& k = keys[below(static_cast<int>(std::size(keys)))];
        note(QStringLiteral("key %1 in %2").arg(QLatin1String(k.name), describe(windowOf(w))));
        QPointer<QListWidget> alive = w;
        QTest::keyClick(w, k.key, k.mods);
    }

    void selectItemPress() {
        SelectItemDialog* select = selectItemWindow();
        if (!select) {
            QListWidget* w = focusSomeList();
            if (!w)
                return openDocument();
            note(QStringLiteral("Ins (Select Item) in %1").arg(describe(windowOf(w))));
            QTest::keyClick(w, Qt::Key_Insert);
            return;
        }
        QListWidget* items = select->itemList();
        if (items->count() > 0)
            items->setCurrentRow(below(items->count()));
        static const int presses[] = {1, 1, 1, 107, 108, 2};
        int press = presses[below(static_cast<int>(std::size(presses)))];
        note(QStringLiteral("Select Item: row %1 of %2, press %3").arg(items->currentRow()).arg(items->count()).arg(press));
        select->onCommand(press);
    }

    void dragRows() {
        QList<QListWidget*> lists = listWidgets();
        if (lists.size() < 2)
            return listKeys();
        QListWidget* from = pick(lists);
        QListWidget* to = pick(lists);
        if (from == to || from->count() == 0)
            return;
        if (!windowOf(from) || !windowOf(to) || windowOf(from) == windowOf(to))
            return;
        bool copy = chance(30);
        // A request that waited for an earlier question may run while the windows settle, and
        // close either window.
        QPointer<QListWidget> source = from, target = to;
        placeSideBySide(from, to);
        if (!source || !target)
            return;
        selectRows(from);
        if (!source || !target)
            return;
        int y = -4 + below(std::max(8, to->viewport()->height()));
        dragSelection(from, to, y, copy);
    }

    void placeSideBySide(QListWidget* from, QListWidget* to) {
        MdiChild* left = windowOf(from);
        MdiChild* right = windowOf(to);
        left->setGeometry(0, 0, 380, 320);
        right->setGeometry(420, 0, 380, 320);
        left->raise();
        right->raise();
        ShellFixture::settle();
    }

    // Drags the selection (from its current row) onto the point y of the target's viewport.
    void dragSelection(QListWidget* from, QListWidget* to, int y, bool copy) {
        note(QStringLiteral("drag from %1 to %2 at y %3%4").arg(describe(windowOf(from)), describe(windowOf(to))).arg(y).arg(copy ? " with Ctrl" : ""));
        QListWidgetItem* row = from->currentItem();
        if (!row)
            return;
        QPointer<QListWidget> source = from, target = to;
        QPoint start = from->visualItemRect(row).center();
        QTest::mousePress(from->viewport(), Qt::LeftButton, {}, start);
        if (!source)
            return;
        QTest::mouseMove(from->viewport(), start + QPoint(0, 3));
        if (!QTest::qWaitFor([] { return dragInProgress(); }, 20)) {
            if (source)
                QTest::mouseRelease(from->viewport(), Qt::LeftButton, {}, start);
            return;
        }
        if (switches_.windowCloses && chance(15))
            windowSystemCloseInLoop(QStringLiteral("the drag"));
        // A second start's file waits for the drop: no window comes up under the pointer.
        if (switches_.requestsInQuestions && chance(20)) {
            int windows = static_cast<int>(liveChildren().size());
            note(QStringLiteral("  in the drag"));
            sendRequest();
            if (static_cast<int>(liveChildren().size()) != windows || !dragInProgress())
                fail(QStringLiteral("a request ran inside the drag"));
        }
        QWidget* grabber = QWidget::mouseGrabber();
        if (!grabber || !target)
            return;
        QPoint at = grabber->mapFromGlobal(to->viewport()->mapToGlobal(QPoint(30, y)));
        QTest::mouseMove(grabber, at, 0);
        QTest::mouseRelease(grabber, Qt::LeftButton, copy ? Qt::ControlModifier : Qt::KeyboardModifiers(), at);
    }

public:
    // ---- for the fixed cases: the same steps with their choices given
    SheetWindow* openCase(const char* relative) {
        ++stepNumber_;
        nextOpen_ = QDir(sample_).filePath(QString::fromLatin1(relative));
        note(QStringLiteral("File > Open %1").arg(QString::fromLatin1(relative)));
        shell_->frame->onCommand(CmdOpen);
        ShellFixture::settle();
        for (MdiChild* c : liveChildren())
            if (auto* w = qobject_cast<SheetWindow*>(c); w && w->sheet() && QString::fromStdString(w->sheet()->path.str()) == nextOpenDone(relative))
                return w;
        return nullptr;
    }
    // The "Attributes" list field of the sheet opened from the sample, or null.
    QListWidget* openAttributesCase(const char* relative) {
        SheetWindow* window = openCase(relative);
        return window ? controlNamed<QListWidget>(window, "Attributes") : nullptr;
    }
    QString nextOpenDone(const char* relative) const { return QDir(sample_).filePath(QString::fromLatin1(relative)); }
    // Keys on rows of a list box.
    void keyCase(QListWidget* w, std::initializer_list<int> rows, Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        ++stepNumber_;
        note(QStringLiteral("key %1 on rows of %2").arg(QKeySequence(key | mods).toString(), describe(windowOf(w))));
        w->setFocus();
        w->clearSelection();
        for (int r : rows)
            w->item(r)->setSelected(true);
        if (rows.size())
            w->setCurrentRow(*rows.begin(), QItemSelectionModel::NoUpdate);
        QTest::keyClick(w, key, mods);
        ShellFixture::settle();
    }
    // A command of the active window, its dialogs answered by the function.
    void commandCase(int id, std::function<void(QDialog*)> answer = {}) {
        ++stepNumber_;
        note(QStringLiteral("command %1 on %2").arg(id).arg(describe(shell_->frame->activeChild())));
        if (answer)
            whenModalShows(answer);
        shell_->frame->onCommand(id);
        ShellFixture::settle();
    }
    void dragCase(QListWidget* from, std::initializer_list<int> rows, QListWidget* to, int y, bool copy) {
        ++stepNumber_;
        placeSideBySide(from, to);
        from->setFocus();
        from->clearSelection();
        for (int r : rows)
            from->item(r)->setSelected(true);
        from->setCurrentRow(*rows.begin(), QItemSelectionModel::NoUpdate);
        dragSelection(from, to, y, copy);
        ShellFixture::settle();
    }
    // The checks of a step, and every sheet read back from its written bytes.
    bool verify() {
        if (!check())
            return false;
        for (FileInfo* sheet : openSheets())
            if (!readsBackTheSame(sheet, {}))
                return false;
        return true;
    }

private:
    static MdiChild* windowOf(QWidget* w) {
        for (QWidget* p = w; p; p = p->parentWidget())
            if (auto* c = qobject_cast<MdiChild*>(p))
                return c;
        return nullptr;
    }

    // Opens a popup menu; the tick answers it.
    void popupMenu() {
        int what = below(5);
        if (what == 0) {
            QList<QListWidget*> lists = listWidgets();
            if (lists.isEmpty())
                return openDocument();
            QListWidget* w = pick(lists);
            QPoint at(5, 5);
            int row = w->count() > 0 && chance(90) ? below(w->count()) : -1;
            if (row >= 0)
                at = w->visualItemRect(w->item(row)).center();
            note(QStringLiteral("right press on row %1 of %2").arg(row).arg(describe(windowOf(w))));
            QMouseEvent press(QEvent::MouseButtonPress, at, w->viewport()->mapToGlobal(at), Qt::RightButton,
                              Qt::RightButton, Qt::NoModifier);
            QCoreApplication::sendEvent(w->viewport(), &press);
        } else if (what == 1) {
            SelectItemDialog* select = selectItemWindow();
            if (!select || !select->isVisible())
                return selectItemPress();
            QPoint at(5, 5 + below(60));
            note(QStringLiteral("Select Item: context menu at y %1").arg(at.y()));
            emit select->itemList()->customContextMenuRequested(at);
        } else if (what == 2) {
            QList<FileInfo*> sheets;
            for (MdiChild* c : liveChildren())
                if (qobject_cast<SheetWindow*>(c) && c->sheet())
                    sheets << c->sheet();
            if (sheets.isEmpty())
                return openDocument();
            FileInfo* sheet = pick(sheets);
            auto* details = qobject_cast<DetailsWindow*>(detailsWindowOf(sheet));
            if (!details) {
                note(QStringLiteral("details of %1").arg(QString::fromStdString(sheet->name.str())));
                openDetailsWindow(sheet);
                return;
            }
            raiseChildWindow(details);
            QTextEdit* edit = details->findChild<QTextEdit*>();
            if (!edit)
                return;
            note(QStringLiteral("context menu of %1").arg(describe(details)));
            emit edit->customContextMenuRequested(QPoint(5, 5));
        } else if (what == 3) {
            QList<PicturePane*> panes;
            for (MdiChild* c : liveChildren())
                for (PicturePane* pane : c->findChildren<PicturePane*>())
                    if (pane->isVisible() && pane->field())
                        panes << pane;
            if (panes.isEmpty())
                return openDocument();
            PicturePane* pane = pick(panes);
            bool right = chance(50);
            note(QStringLiteral("%1 press on picture %2 of %3").arg(right ? "right" : "left", pane->objectName(), describe(windowOf(pane))));
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), pane->mapToGlobal(QPointF(5, 5)),
                              right ? Qt::RightButton : Qt::LeftButton, right ? Qt::RightButton : Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(pane, &press);
        } else {
            QList<ListWindowChild*> formatted;
            for (MdiChild* c : liveChildren())
                if (auto* w = qobject_cast<ListWindowChild*>(c); w && w->list() && !w->list()->altFormats.empty())
                    formatted << w;
            if (formatted.isEmpty())
                return listKeys();
            ListWindowChild* w = pick(formatted);
            raiseChildWindow(w);
            note(QStringLiteral("list format popup of %1").arg(describe(w)));
            w->onCommand(CmdListFormatPopup);
        }
    }

    // The popup menu that stands: a request may arrive while it does, then an entry is picked or
    // the popup dismissed.
    void actOnPopup(QMenu* popup) {
        if (popup != popup_) {
            popup_ = popup;
            popupTicks_ = 0;
            note(QStringLiteral("  popup %1").arg(describe(popup)));
            if (switches_.requestsInQuestions && !finishing_ && chance(40))
                sendRequest();
            if (switches_.windowCloses && !finishing_ && chance(25))
                windowSystemCloseInLoop(QStringLiteral("the popup"));
            return;
        }
        if (++popupTicks_ < 3)
            return;
        popup_ = nullptr;
        QList<QAction*> entries;
        for (QAction* a : popup->actions())
            if (!a->isSeparator() && a->isEnabled() && a->isVisible() && !a->menu())
                entries << a;
        if (entries.isEmpty() || chance(30)) {
            note(QStringLiteral("  popup: dismissed"));
            QTest::keyClick(popup, Qt::Key_Escape);
            return;
        }
        QAction* a = pick(entries);
        note(QStringLiteral("  popup: %1").arg(QString(a->text()).remove('&')));
        popup->setActiveAction(a);
        QTest::keyClick(popup, Qt::Key_Return);
    }

    // Prints or previews a sheet or template window through its template or a filter, to the PDF
    // printer; a request may arrive in the page loop.
    void printThroughTemplateOrFilter() {
        QList<MdiChild*> targets;
        for (MdiChild* c : liveChildren())
            if (c->sheet() && (qobject_cast<SheetWindow*>(c) || qobject_cast<PrintTemplateWindow*>(c)))
                targets << c;
        if (targets.isEmpty())
            return openDocument();
        MdiChild* child = pick(targets);
        raiseChildWindow(child);
        static const int commands[] = {CmdPrintThroughTemplate, CmdPrintThroughTemplate, CmdPreviewThroughTemplate,
                                       CmdPrintThroughFilter, CmdPreviewThroughFilter, CmdPrintWithFilter};
        int id = commands[below(static_cast<int>(std::size(commands)))];
        if (!shell_->frame->commandState(id).enabled)
            return;
        note(QStringLiteral("print %1 on %2").arg(id).arg(describe(child)));
        // The tick sends it once the progress window stands, in the page loop.
        requestInPrint_ = switches_.requestsInQuestions && chance(50);
        closeInPrint_ = switches_.windowCloses && chance(40);
        cancelInPrint_ = chance(50);
        // The Cancel comes in the page loop's first pump, so that short prints take it too.
        QTimer cancelWatch;
        cancelWatch.setInterval(0);
        connect(&cancelWatch, &QTimer::timeout, this, [this, &cancelWatch] {
            if (!cancelInPrint_ || questionOpen_ > 0)
                return;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* progress = qobject_cast<PrintProgressDialog*>(w); progress && progress->isVisible()) {
                    cancelInPrint_ = false;
                    cancelWatch.stop();
                    cancelPrintThenAct(progress);
                    return;
                }
        });
        if (cancelInPrint_)
            cancelWatch.start();
        shell_->frame->onCommand(id);
        requestInPrint_ = false;
        closeInPrint_ = false;
        cancelInPrint_ = false;
    }

    void templateEdit() {
        PrintTemplateWindow* editor = nullptr;
        for (MdiChild* c : liveChildren())
            if (auto* t = qobject_cast<PrintTemplateWindow*>(c))
                editor = t;
        if (!editor) {
            QString prt;
            for (const QString& d : documents_)
                if (d.endsWith(QLatin1String(".prt")))
                    prt = d;
            note(QStringLiteral("File > Open %1").arg(QDir(sample_).relativeFilePath(prt)));
            nextOpen_ = prt;
            shell_->frame->onCommand(CmdOpen);
            return;
        }
        raiseChildWindow(editor);
        if (!editorTools().showRulers) {
            note(QStringLiteral("template: rulers on"));
            editor->onCommand(1272);
        }
        int what = below(6);
        TemplateView* view = editor->view();
        QPoint a(10 + below(std::max(20, view->width() - 20)), 10 + below(std::max(20, view->height() - 20)));
        QPoint b = a + QPoint(below(120) - 20, below(80) - 10);
        if (what == 0) {
            int tool = ToolCursor + below(ToolTextBox - ToolCursor + 1);
            note(QStringLiteral("template: tool %1, drag (%2,%3)-(%4,%5)").arg(tool).arg(a.x()).arg(a.y()).arg(b.x()).arg(b.y()));
            editor->onCommand(tool);
        } else {
            note(QStringLiteral("template: drag (%1,%2)-(%3,%4)").arg(a.x()).arg(a.y()).arg(b.x()).arg(b.y()));
        }
        QTest::mousePress(view, Qt::LeftButton, {}, a);
        QTest::mouseMove(view, (a + b) / 2);
        QTest::mouseMove(view, b);
        QTest::mouseRelease(view, Qt::LeftButton, {}, b);
        if (QWidget* focus = QApplication::focusWidget(); focus && what == 1) {
            note(QStringLiteral("template: type \"Tab\\tx\" into %1").arg(describe(focus)));
            QTest::keyClicks(focus, "Tab\tx");
        }
    }

    // ---- the frame's furniture and the waiting scripts
    // A click on a row of the shortcuts panel: a menu opens or closes, an entry runs its command or
    // script (the run's own entries pause or wait for Select Item inside an options walk).
    void shortcutRow() {
        ShortcutPanel* panel = shell_->frame->furniture()->shortcutPanel();
        if (!panel || panel->list()->count() == 0)
            return toggleFurniture();
        QListWidget* list = panel->list();
        int row = below(list->count());
        note(QStringLiteral("shortcuts panel: click \"%1\"").arg(list->item(row)->text()));
        clickRow(list, row);
    }
    void clickRow(QListWidget* list, int row) {
        QPoint at = list->visualItemRect(list->item(row)).center();
        QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        if (list)
            QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    // A click on a button of the main bar whose command a run may give.
    void barButton() {
        ButtonBar* bar = shell_->frame->furniture()->mainBar();
        if (!bar)
            return toggleFurniture();
        QList<int> commands;
        for (const ButtonEntry& entry : bar->entries())
            if (entry.command > 0 && !kNeverRun.count(entry.command) && !bar->buttonRect(entry.command).isEmpty())
                commands << entry.command;
        if (commands.isEmpty())
            return;
        int command = pick(commands);
        note(QStringLiteral("button bar: click %1").arg(command));
        if (command == CmdOpen)
            nextOpen_ = pick(documents_);
        QPoint at = bar->buttonRect(command).center();
        QPointer<ButtonBar> alive = bar;
        QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, at);
        if (alive)
            QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, at);
    }

    // Shows or hides the shortcuts panel, the button bar or the status bar, as their menu entries do.
    void toggleFurniture() {
        static const int commands[] = {CmdShortcuts, CmdButtonBar, CmdStatusBar};
        int command = commands[below(3)];
        note(QStringLiteral("toggle %1").arg(command == CmdShortcuts ? "the shortcuts panel"
                                             : command == CmdButtonBar ? "the button bar" : "the status bar"));
        shell_->frame->onCommand(command);
    }

    // One of the run's own Data menu scripts on the active sheet: it walks options and waits.
    void waitingScript() {
        MdiChild* child = shell_->frame->activeChild();
        if (!child || !child->sheet())
            return openDocument();
        for (QMenu* menu : shell_->frame->barMenus()) {
            if (QString(menu->title()).remove('&') != QLatin1String("Data"))
                continue;
            shell_->frame->updateMenu(menu);
            QList<QAction*> waits;
            std::function<void(QMenu*)> walk = [&](QMenu* m) {
                for (QAction* a : m->actions())
                    if (a->menu())
                        walk(a->menu());
                    else if (a->isEnabled() && a->text().startsWith(QLatin1String("Waiting")))
                        waits << a;
            };
            walk(menu);
            if (waits.isEmpty())
                return menuCommand();
            QAction* chosen = pick(waits);
            note(QStringLiteral("Data > %1 on %2").arg(chosen->text(), describe(child)));
            chosen->trigger();
            return;
        }
    }

    // The Load Data Sheet window: Load (Reload), Unload or Close on a random row.
    void loadWindowStep() {
        showLoadDataSheetWindow(shell_->frame.get());
        LoadDataSheetDialog* load = scrivan::loadDataSheetWindow();
        if (!load)
            return;
        QTreeWidget* table = load->dataSheets();
        if (table->topLevelItemCount() > 0)
            table->setCurrentItem(table->topLevelItem(below(table->topLevelItemCount())));
        static const int presses[] = {LoadDataSheetDialog::LoadId, LoadDataSheetDialog::LoadId,
                                      LoadDataSheetDialog::UnloadId, LoadDataSheetDialog::CloseId};
        int press = presses[below(4)];
        QTreeWidgetItem* current = table->currentItem();
        note(QStringLiteral("Load Data Sheet: %1 on %2 (%3)")
                 .arg(press == LoadDataSheetDialog::LoadId ? "Load" : press == LoadDataSheetDialog::UnloadId ? "Unload" : "Close")
                 .arg(current ? current->text(0) : QStringLiteral("no row"), current ? current->text(2) : QString()));
        if (auto* button = controlWithId<QPushButton>(load, press); button && button->isEnabled())
            button->click();
    }

    // Inside a script's wait (a paused progress window, Select Item of insertitem) or its event
    // pump: what a user does there, a few times, and then the end of the wait.
    void actInScriptWait() {
        auto* progress = qobject_cast<UserProgressWindow*>(userProgressWindow());
        SelectItemDialog* select = selectItemWindow();
        bool paused = progress && progress->isVisible() && progress->paused();
        bool choosing = select && select->isVisible();
        if (!paused && !choosing) {
            // The run's pump: Pause now and then.
            if (progress && progress->isVisible() && chance(30)) {
                note(QStringLiteral("  in the script: Pause"));
                QTest::mouseClick(controlWithId<QPushButton>(progress, 101), Qt::LeftButton);
            }
            return;
        }
        if (waitActs_++ >= 5 || chance(20)) {
            waitActs_ = 0;
            if (paused) {
                int end = below(3);
                note(QStringLiteral("  in the pause: %1").arg(end == 0 ? "Continue" : end == 1 ? "Cancel" : "Esc"));
                if (end == 2)
                    QTest::keyClick(progress, Qt::Key_Escape);
                else
                    QTest::mouseClick(controlWithId<QPushButton>(progress, end == 0 ? 102 : 2), Qt::LeftButton);
            } else {
                note(QStringLiteral("  in insertitem's wait: close Select Item"));
                closeSelectItem();
            }
            return;
        }
        switch (below(5)) {
        case 0: note(QStringLiteral("  in the wait:")); listKeys(); break;
        case 1: note(QStringLiteral("  in the wait:")); shortcutRow(); break;
        case 2: note(QStringLiteral("  in the wait:")); barButton(); break;
        case 3: note(QStringLiteral("  in the wait:")); toggleFurniture(); break;
        default:
            if (choosing) {
                note(QStringLiteral("  in the wait: Select Item"));
                selectItemPress();
            } else {
                note(QStringLiteral("  in the wait:"));
                menuCommand();
            }
            break;
        }
    }

    // ---- the modal dialogs: the next tick acts on the one on top, a few presses and then an end
    void tick() {
        if (!ticking_)
            return;
        QTimer::singleShot(1, this, &RandomRun::tick);
        if (questionOpen_ > 0)
            return;
        if (closeInPrint_)
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("PrintDlg") && w->isVisible()) {
                    closeInPrint_ = false;
                    windowSystemCloseInLoop(QStringLiteral("the page loop"));
                    return;
                }
        if (requestInPrint_)
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("PrintDlg") && w->isVisible()) {
                    requestInPrint_ = false;
                    note(QStringLiteral("  in the page loop"));
                    sendRequest();
                    return;
                }
        if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget()); popup && popup->isVisible())
            return actOnPopup(popup);
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if ((!dialog || !dialog->isVisible()) && isScriptRunning())
            return actInScriptWait();
        if (!dialog || !dialog->isVisible())
            return;
        // The update's progress window is answered by its stopper, at a pump it counts.
        if (dialog->objectName() == QLatin1String("FilesProgress"))
            return;
        QPointer<QDialog> alive = dialog;
        int& acted = dialogActs_[dialog];
        if (acted++ >= 4 || chance(25)) {
            dialogActs_.remove(dialog);
            endDialog(dialog);
            return;
        }
        actOnDialog(dialog);
    }

    // Cancel in "Printing..." (its button, or the window system's close of it) and, in the same
    // pump, what the user does next: the close box of the window in front, Ctrl+F4, Ctrl+P or
    // Alt+F4. None of it runs inside the print: the frame stays disabled and every window stands.
    void cancelPrintThenAct(PrintProgressDialog* progress) {
        bool byClose = chance(30);
        note(QStringLiteral("  in the page loop: %1").arg(byClose ? "the window system closes Printing..." : "Cancel"));
        if (byClose)
            windowSystemClose(progress);
        else if (auto* cancel = controlWithId<QPushButton>(progress, 2))
            cancel->click();
        int windows = static_cast<int>(liveChildren().size());
        int what = below(4);
        MdiChild* front = shell_->frame->activeChild();
        if (what == 0 && front) {
            note(QStringLiteral("  then the close box of %1").arg(describe(front)));
            clickCloseBox(front);
        } else {
            static const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
                {Qt::Key_F4, Qt::ControlModifier}, {Qt::Key_P, Qt::ControlModifier}, {Qt::Key_F4, Qt::AltModifier}};
            const auto& [key, modifiers] = keys[std::max(0, what - 1)];
            note(QStringLiteral("  then %1").arg(QKeySequence(key | modifiers).toString()));
            QWidget* focus = shell_->frame->focusWidget();
            QTest::keyClick(focus ? focus : shell_->frame.get(), key, modifiers);
        }
        if (shell_->frame->isEnabled() || static_cast<int>(liveChildren().size()) != windows)
            fail(QStringLiteral("the user's input after Cancel ran inside the print"));
    }

    void endDialog(QDialog* dialog) {
        QList<QPushButton*> ends;
        for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
            int id = b->property("ctlId").toInt();
            if ((id == 1 || id == 2) && b->isVisible() && b->isEnabled())
                ends << b;
        }
        bool accept = chance(50);
        note(QStringLiteral("  dialog %1: %2").arg(describe(dialog), accept ? "OK" : "Cancel"));
        for (QPushButton* b : ends)
            if (b->property("ctlId").toInt() == (accept ? 1 : 2)) {
                b->click();
                if (!dialog->isVisible())
                    return;
            }
        QPointer<QDialog> alive = dialog;
        if (accept)
            dialog->accept();
        else
            dialog->reject();
        if (alive && alive->isVisible())
            alive->done(QDialog::Rejected);
    }

    void actOnDialog(QDialog* dialog) {
        QList<QWidget*> controls;
        for (QWidget* w : dialog->findChildren<QWidget*>()) {
            if (!w->isVisible() || !w->isEnabled())
                continue;
            if (auto* b = qobject_cast<QPushButton*>(w)) {
                int id = b->property("ctlId").toInt();
                if (id == 1 || id == 2 || id == HelpButtonId)
                    continue;
                controls << w;
            } else if (qobject_cast<QLineEdit*>(w) || qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w) ||
                       qobject_cast<QComboBox*>(w) || qobject_cast<QListWidget*>(w) || qobject_cast<QSpinBox*>(w)) {
                controls << w;
            }
        }
        if (controls.isEmpty())
            return endDialog(dialog);
        QWidget* w = pick(controls);
        QString what = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        what += QStringLiteral("#") + w->property("ctlId").toString();
        if (auto* b = qobject_cast<QPushButton*>(w)) {
            note(QStringLiteral("  dialog %1: press %2 \"%3\"").arg(describe(dialog), what, b->text()));
            b->click();
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            static const char* const texts[] = {"1", "0", "-3", "12", "2.5", "", "x", "Reed", "99999"};
            QString text = QString::fromLatin1(texts[below(static_cast<int>(std::size(texts)))]);
            note(QStringLiteral("  dialog %1: type \"%2\" into %3").arg(describe(dialog), text, what));
            e->setFocus();
            e->selectAll();
            QTest::keyClicks(e, text);
            if (e && chance(30))
                QTest::keyClick(e, Qt::Key_Tab);
        } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
            note(QStringLiteral("  dialog %1: toggle %2").arg(describe(dialog), what));
            c->click();
        } else if (auto* r = qobject_cast<QRadioButton*>(w)) {
            note(QStringLiteral("  dialog %1: choose %2").arg(describe(dialog), what));
            r->click();
        } else if (auto* box = qobject_cast<QComboBox*>(w)) {
            if (box->count() == 0)
                return;
            int index = below(box->count());
            note(QStringLiteral("  dialog %1: choose %2 in %3").arg(describe(dialog)).arg(index).arg(what));
            box->setCurrentIndex(index);
            emit box->activated(index);
        } else if (auto* list = qobject_cast<QListWidget*>(w)) {
            if (list->count() == 0)
                return;
            int row = below(list->count());
            bool twice = chance(20);
            note(QStringLiteral("  dialog %1: row %2 of %3%4").arg(describe(dialog)).arg(row).arg(what, twice ? " (double click)" : ""));
            list->setCurrentRow(row);
            if (twice)
                emit list->itemDoubleClicked(list->item(row));
        } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
            int value = spin->minimum() + below(std::max(1, std::min(50, spin->maximum() - spin->minimum() + 1)));
            note(QStringLiteral("  dialog %1: set %2 to %3").arg(describe(dialog), what).arg(value));
            spin->setValue(value);
        }
    }

    // ---- the host's questions and file dialogs
    std::optional<int> answerQuestion(const MessageRequest& request) {
        MessageButtons buttons = buttonsOf(request.style);
        int answer = buttons.count > 0 ? buttons.ids[below(buttons.count)] : ResultOk;
        note(QStringLiteral("  question \"%1\": %2").arg(QString::fromStdString(request.caption)).arg(answer));
        if (switches_.requestsInQuestions && !finishing_) {
            // A real message box runs the event loop; a request from a second start may arrive in it.
            ++questionOpen_;
            if (chance(40))
                sendRequest();
            QEventLoop loop;
            QTimer::singleShot(below(3), &loop, &QEventLoop::quit);
            loop.exec();
            --questionOpen_;
        }
        return answer;
    }

    std::optional<FileChoice> answerFileDialog(const FileDialogRequest& request) {
        FileChoice choice;
        if (request.kind == FileDialogKind::Open) {
            QString path = nextOpen_.isEmpty() ? (chance(50) ? pick(documents_) : QString()) : nextOpen_;
            nextOpen_.clear();
            if (path.isEmpty()) {
                note(QStringLiteral("  file dialog \"%1\": Cancel").arg(QString::fromStdString(request.title)));
                return choice;
            }
            note(QStringLiteral("  file dialog \"%1\": %2").arg(QString::fromStdString(request.title), QDir(sample_).relativeFilePath(path)));
            choice.paths.push_back(path.toStdString());
        } else {
            if (!finishing_ && chance(50)) {
                note(QStringLiteral("  save dialog \"%1\": Cancel").arg(QString::fromStdString(request.title)));
                return choice;
            }
            QString name = QString::fromStdString(request.fileName);
            if (name.isEmpty())
                name = QStringLiteral("saved");
            QString path = QDir(folder_.filePath(QStringLiteral("saved"))).filePath(QFileInfo(name).fileName());
            QDir().mkpath(QFileInfo(path).path());
            note(QStringLiteral("  save dialog \"%1\": %2").arg(QString::fromStdString(request.title), QFileInfo(path).fileName()));
            choice.paths.push_back(path.toStdString());
        }
        choice.filterIndex = request.filterIndex;
        return choice;
    }

    // The window system closes the frame or Select Item (the window manager, a tool, the end of the
    // session) while `where` stands: the close waits, and both windows stand as they were.
    void windowSystemCloseInLoop(const QString& where) {
        QPointer<SelectItemDialog> select = selectItemWindow();
        bool ofSelect = select && select->isVisible() && chance(50);
        QPointer<QWidget> target = ofSelect ? static_cast<QWidget*>(select.data()) : shell_->frame.get();
        int windows = static_cast<int>(liveChildren().size());
        note(QStringLiteral("  the window system closes %1 in %2").arg(describe(target), where));
        bool taken = windowSystemClose(target);
        if (taken || !target || !target->isVisible() || static_cast<int>(liveChildren().size()) != windows)
            fail(QStringLiteral("the window system's close of %1 was carried out in %2").arg(describe(target), where));
    }

    void sendRequest() {
        std::string text;
        int what = below(3);
        if (what == 0) {
            text = "[FileClose]";
        } else {
            text = fileOpenExecuteString(pick(documents_).toStdString());
            if (what == 2)
                text += "[FileClose]";
        }
        note(QStringLiteral("  request %1").arg(QString::fromStdString(text)));
        // The request as the service hands it on once read, on this thread, so that a seed replays
        // the same; SCRIVAN_RANDOM_SOCKET=1 sends it through the local socket from a second thread.
        static const bool throughSocket = qEnvironmentVariableIntValue("SCRIVAN_RANDOM_SOCKET") != 0;
        if (!throughSocket) {
            if (!runFrameExecuteString(shell_->frame.get(), text))
                fail(QStringLiteral("the request %1 was refused").arg(QString::fromStdString(text)));
            return;
        }
        QString name = executeServerName();
        requests_.push_back(std::async(std::launch::async, [text, name] { return sendExecuteString(text, 20000, name); }));
        // Until the server has read it.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 20)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // The requests that wait for the program to be idle run now, at the end of the step that sent
    // them, rather than at whatever later moment their timer comes round.
    void runWaitingRequests() {
        QElapsedTimer waited;
        waited.start();
        while (waitingRequests() > 0 && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ShellFixture::settle();
    }

    // Waits for the requests sent; the events it lets run may ask questions that send more.
    void drainRequests() {
        while (!requests_.empty()) {
            std::vector<std::future<std::optional<bool>>> sent = std::move(requests_);
            requests_.clear();
            for (auto& r : sent) {
                QElapsedTimer waited;
                waited.start();
                while (r.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready && waited.elapsed() < 30000)
                    QCoreApplication::processEvents();
                if (r.valid() && r.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready)
                    r.get();
            }
        }
    }

    // ---- the checks
    bool check() {
        if (!shell_->frame->isEnabled())
            return fail(QStringLiteral("the frame stayed disabled after the step"));
        std::vector<FileInfo*> sheets = openSheets();
        std::set<const FileInfo*> open(sheets.begin(), sheets.end());
        for (MdiChild* c : liveChildren())
            if (c->sheet() && !open.count(c->sheet()))
                return fail(QStringLiteral("%1 holds a sheet that is not open").arg(describe(c)));
        for (QListWidget* w : listWidgets()) {
            ListView* view = ListView::of(w);
            if (!view->sheet())
                continue;
            if (!open.count(view->sheet()))
                return fail(QStringLiteral("a list box of %1 holds a sheet that is not open").arg(describe(windowOf(w))));
            if (!checkBox(w, view))
                return false;
        }
        if (SelectItemDialog* select = selectItemWindow(); select && select->isVisible()) {
            const SelectItemContext& ctx = selectItemContext();
            if (ctx.sheet && !open.count(ctx.sheet))
                return fail(QStringLiteral("Select Item adds to a sheet that is not open"));
        }
        for (FileInfo* sheet : sheets)
            if (!checkSheet(sheet))
                return false;
        return true;
    }

    bool checkSheet(FileInfo* sheet) {
        std::set<const ListItem*> seen;
        QString name = QString::fromStdString(sheet->name.str());
        for (int i = 0; i < sheet->listCount; ++i) {
            ListWindow& list = sheet->lists[static_cast<size_t>(i)];
            QString where = name + QStringLiteral(": ") + QString::fromStdString(list.name.str());
            std::function<bool(ListItem*, ListItem*, int)> walk = [&](ListItem* chain, ListItem* parent, int depth) {
                for (ListItem* item = chain; item; item = item->next) {
                    QString it = where + QStringLiteral(" item \"") + QString::fromStdString(item->name) + '"';
                    if (!seen.insert(item).second)
                        return fail(it + QStringLiteral(" stands twice in the sheet"));
                    if (item->parent != parent)
                        return fail(it + QStringLiteral(" names another parent"));
                    if (!parent && item->list != &list)
                        return fail(it + QStringLiteral(" names another list"));
                    if (depth > 32)
                        return fail(it + QStringLiteral(" is nested too deep (a cycle?)"));
                    if (item->children && !item->isSublist())
                        return fail(it + QStringLiteral(" has children but is no sublist"));
                    if (!walk(item->children, item, depth + 1))
                        return false;
                    if (item->isSublist() && !near(item->childrenTotal, chainTotal(item->children)))
                        return fail(it + QStringLiteral(" totals its children %1, they sum to %2")
                                             .arg(item->childrenTotal)
                                             .arg(chainTotal(item->children)));
                }
                return true;
            };
            if (!walk(list.items, nullptr, 0))
                return false;
            float sum = chainTotal(list.items);
            if (!near(list.total, sum))
                return fail(where + QStringLiteral(" totals %1, its items sum to %2").arg(list.total).arg(sum));
            if (list.totalVariable) {
                TypedValue v = symbolValue(list.totalVariable);
                if (v.type == TypeFloat && !near(v.f, list.total))
                    return fail(where + QStringLiteral(" total variable holds %1, the total is %2").arg(v.f).arg(list.total));
            }
        }
        return true;
    }

    bool checkBox(QListWidget* w, ListView* view) {
        ListWindow* list = view->list();
        FileInfo* sheet = view->sheet();
        if (!list)
            return true;
        if (view->inListWindow() && (list < &sheet->lists[0] || list >= &sheet->lists[0] + sheet->listCount))
            return fail(QStringLiteral("a list box of %1 shows a list of another sheet").arg(describe(windowOf(w))));
        std::vector<ListItem*> shown = shownItems(list->items);
        QString where = QStringLiteral("the list box of %1 (%2)").arg(describe(windowOf(w)), QString::fromStdString(list->name.str()));
        if (static_cast<size_t>(w->count()) != shown.size())
            return fail(where + QStringLiteral(" shows %1 rows of %2 items").arg(w->count()).arg(shown.size()));
        for (int row = 0; row < w->count(); ++row)
            if (widgetRowItem(w, row) != shown[static_cast<size_t>(row)])
                return fail(where + QStringLiteral(" row %1 shows another item than \"%2\"")
                                        .arg(row)
                                        .arg(QString::fromStdString(shown[static_cast<size_t>(row)]->name)));
        return true;
    }

    static float chainTotal(const ListItem* chain) {
        float total = 0;
        for (const ListItem* item = chain; item; item = item->next) {
            if (item->flags & ItemNotInTotal)
                continue;
            total += item->totalCost;
            if (item->isSublist() && (item->flags & ItemChildCostsSeparate))
                total += item->childrenTotal;
        }
        return total;
    }
    static bool near(double a, double b) { return std::abs(a - b) <= 0.001 * std::max(1.0, std::abs(b)); }

    uint64_t seed_;
    Switches switches_;
    std::mt19937_64 rng_;
    QTemporaryDir folder_;
    QString sample_;
    QStringList documents_;
    QString nextOpen_;
    std::unique_ptr<ShellFixture> shell_;
    QStringList log_;
    QString failure_;
    std::atomic<int> stepNumber_ = 0;
    std::atomic<bool> watching_ = false;
    std::thread watchdog_;
    std::mutex logMutex_;
    static constexpr int kStepSeconds = 90;
    bool ticking_ = false;
    bool finishing_ = false;  // every save dialog gets a name
    bool readBackEach_ = qEnvironmentVariableIntValue("SCRIVAN_RANDOM_READBACK_EACH") != 0;
    int questionOpen_ = 0;
    QHash<QDialog*, int> dialogActs_;
    int waitActs_ = 0;
    QPointer<QMenu> popup_;
    bool requestInPrint_ = false;
    bool closeInPrint_ = false;
    bool cancelInPrint_ = false;
    int popupTicks_ = 0;
    PrintDialogRunner previousPrintDialog_;
    ProgramFinder previousFinder_;
    std::vector<std::future<std::optional<bool>>> requests_;
};

namespace {

// The seeds a plain run takes: about two minutes either way (the sanitizers slow a step tenfold).
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSeedsInCi = 3;
#else
constexpr int kSeedsInCi = 8;
#endif

// Runs the seed for the steps; on a failure prints the seed and every step, and fails the test.
bool runSeed(uint64_t seed, int steps, Switches switches, int* stepsDone = nullptr) {
    RandomRun run(seed, switches);
    bool ok = run.start();
    for (int i = 0; ok && i < steps; ++i)
        ok = run.step();
    if (ok)
        ok = run.finish();
    if (stepsDone)
        *stepsDone += run.stepNumber();
    qInfo().noquote() << QStringLiteral("seed %1: %2 steps").arg(seed).arg(run.stepNumber());
    if (!ok) {
        QString report = QStringLiteral("seed %1 failed at step %2: %3\nreplay: SCRIVAN_RANDOM_SEED=%1 SCRIVAN_RANDOM_STEPS=%4\nsteps:\n%5")
                             .arg(seed)
                             .arg(run.stepNumber())
                             .arg(run.failure())
                             .arg(run.stepNumber())
                             .arg(run.steps().join('\n'));
        qWarning().noquote() << report;
    }
    run.stop();
    return ok;
}

}  // namespace

// A fixed case: its run started, and its steps and failure printed when it fails.
#define CASE_VERIFY(run, condition)                                                                    \
    do {                                                                                              \
        if (!(condition)) {                                                                           \
            qWarning().noquote() << (run).failure() << "\nsteps:\n" << (run).steps().join('\n');      \
            QFAIL(#condition);                                                                        \
        }                                                                                             \
    } while (0)

class RandomCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The offscreen platform's notes on what it cannot do would bury a failure's steps.
        static QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (type == QtWarningMsg && (text.startsWith(QLatin1String("This plugin does not support")) ||
                                         text.startsWith(QLatin1String("QPainter::"))))
                return;
            previous(type, context, text);
        });
    }

    // Requirements satisfied from Check Requirements put attributes back into the sheet's list
    // field: its list box shows them.
    void satisfyingShowsWhatItAddsToAListField() {
        RandomRun run(0, {});
        QVERIFY(run.start(false));
        QListWidget* attributes = run.openAttributesCase("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(attributes);
        run.keyCase(attributes, {2, 4}, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(attributes->count(), 3);
        run.commandCase(1109, [](QDialog* unsatisfied) {
            for (QPushButton* b : unsatisfied->findChildren<QPushButton*>())
                if (b->text() == QLatin1String("Satisfy A&ll"))
                    b->click();
            unsatisfied->done(2);
        });
        CASE_VERIFY(run, run.verify());
    }

    // A level kept out of its range at "Unacceptable Value" on Try It, then one in range typed and
    // confirmed with OK: the row shows what the item holds, and the sheet reads back the same.
    void aLevelKeptOutOfRangeThenAnotherReadsBackAsShown() {
        RandomRun run(0, {});
        QVERIFY(run.start(false));
        QListWidget* attributes = run.openAttributesCase("Examples/Dravik/tamsin_reedwater.chr");
        QVERIFY(attributes);
        attributes->setFocus();
        attributes->setCurrentRow(rowOf(attributes, "Heft"));
        run.commandCase(CmdModify, [](QDialog* dialog) {
            auto* level = controlWithId<QLineEdit>(dialog, 102);
            level->setText("20");
            controlWithId<QPushButton>(dialog, 118)->click();
            level->setText("12");
            controlWithId<QPushButton>(dialog, 1)->click();
        });
        // The run's first answer keeps the level.
        QVERIFY(run.steps().join('\n').contains(QStringLiteral("question \"Unacceptable Value\": 1")));
        CASE_VERIFY(run, run.verify());
    }

    // Knack copied and pasted beside itself in the attributes, then the first deleted: the one left
    // takes the name KNK and the bonus Trained Reflexes gives it, as the saved file gives them.
    void aCopyLeftAloneTakesTheNameAndItsBonus() {
        RandomRun run(0, {});
        QVERIFY(run.start(false));
        QListWidget* attributes = run.openAttributesCase("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(attributes);
        const int row = rowOf(attributes, "Knack");
        ListItem* knack = widgetRowItem(attributes, row);
        QVERIFY(knack && knack->list);
        knack->list->maxItems = 0;  // the sample's attributes are full
        run.keyCase(attributes, {row}, Qt::Key_C, Qt::ControlModifier);
        run.keyCase(attributes, {row}, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(attributes->count(), 6);
        run.keyCase(attributes, {row}, Qt::Key_Delete);
        QCOMPARE(attributes->count(), 5);
        CASE_VERIFY(run, run.verify());
    }

    // The template open with its data sheets' definitions, then both data sheets unloaded: the
    // file saved leaves those definitions to the data sheets it names, and it reads back with them,
    // as the open sheet holds them.
    void aTemplateLeftByBothDataSheetsReadsBackWithTheirDefinitions() {
        RandomRun run(0, {});
        QVERIFY(run.start(false));
        QVERIFY(run.openCase("dravik_v2.cst"));
        for (const char* name : {"dravik_gear.cds", "dravik.mds"})
            QVERIFY(unloadDataSheet("Dravik", name));
        CASE_VERIFY(run, run.verify());
        CASE_VERIFY(run, run.finish());
    }

    // Fresh seeds: a fixed set in CI, or as many as the minutes allow.
    void randomSequencesKeepEverySheetConsistent() {
        Switches switches = switchesFromEnvironment();
        if (qEnvironmentVariableIsSet("SCRIVAN_RANDOM_SEED")) {
            uint64_t seed = qEnvironmentVariable("SCRIVAN_RANDOM_SEED").toULongLong();
            int steps = qEnvironmentVariableIsSet("SCRIVAN_RANDOM_STEPS") ? qEnvironmentVariableIntValue("SCRIVAN_RANDOM_STEPS") : 400;
            QVERIFY(runSeed(seed, steps, switches));
            return;
        }
        double minutes = qEnvironmentVariable("SCRIVAN_RANDOM_MINUTES").toDouble();
        int stepsPerSeed = 300;
        int done = 0;
        if (minutes > 0) {
            uint64_t seed = qEnvironmentVariableIsSet("SCRIVAN_RANDOM_FIRST_SEED")
                                ? qEnvironmentVariable("SCRIVAN_RANDOM_FIRST_SEED").toULongLong()
                                : static_cast<uint64_t>(QDateTime::currentMSecsSinceEpoch());
            QElapsedTimer clock;
            clock.start();
            qInfo().noquote() << QStringLiteral("seeds from %1").arg(seed);
            QStringList failed;
            int seeds = 0;
            while (clock.elapsed() < minutes * 60000) {
                if (!runSeed(seed, stepsPerSeed, switches, &done))
                    failed << QString::number(seed);
                ++seed;
                ++seeds;
            }
            qInfo().noquote() << QStringLiteral("%1 seeds, %2 steps in %3 minutes; failed: %4")
                                     .arg(seeds)
                                     .arg(done)
                                     .arg(clock.elapsed() / 60000.0, 0, 'f', 1)
                                     .arg(failed.isEmpty() ? QStringLiteral("none") : failed.join(' '));
            QVERIFY2(failed.isEmpty(), qPrintable(failed.join(' ')));
            return;
        }
        int seedCount = qEnvironmentVariableIsSet("SCRIVAN_RANDOM_SEEDS") ? qEnvironmentVariableIntValue("SCRIVAN_RANDOM_SEEDS")
                                                                        : kSeedsInCi;
        for (uint64_t seed = 1; seed <= static_cast<uint64_t>(seedCount); ++seed)
            QVERIFY2(runSeed(seed, stepsPerSeed, switches, &done), qPrintable(QStringLiteral("seed %1").arg(seed)));
        qInfo().noquote() << QStringLiteral("%1 steps").arg(done);
    }
};

int main(int argc, char** argv) {
    // The watchdog ends a step that hangs; Qt Test's five minutes for one test function would end a
    // run on a slow or loaded machine that is only long (a long run, or the fixed seeds beside the
    // other tests on two cores).
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT",
                QByteArray::number(static_cast<qint64>((qEnvironmentVariable("SCRIVAN_RANDOM_MINUTES").toDouble() + 20) * 60000)));
    QApplication app(argc, argv);
    RandomCommandsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "random_commands_test.moc"
