// Update Character Sheets over a folder of files: a game system of 400 master items in four lists
// (20 bases; every other item's cost formula reads a base and its adjustments, every 50th adjusts
// one, every 7th has a requirement, every 10th two options) whose second version changes every cost
// formula; N character files of 100 items stored with the first version, each brought up to date in
// turn as the program does it (read, every item given its master's definition, saved with its
// backup). 75 and 300 files, the fastest repetition of each, the large over the small printed at the
// end (linear is 4). The files are written afresh before each pass, outside the timing, and every
// report is checked after it: each file must have been brought up to date and saved, so that the
// pass measures the real work.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/host.h"
#include "base/settings.h"
#include "core_services.h"
#include "files/paths.h"
#include "format/block_container.h"
#include "gamesystem/data_sheet_loading.h"
#include "gamesystem/game_systems.h"
#include "rules/sheet_update.h"
#include "size_ratio.h"

namespace scrivan {
namespace {

namespace fs = std::filesystem;

constexpr int kLists = 4;
constexpr int kPerList = 100;
constexpr int kBases = 20;
constexpr int kSheetItems = 100;

class QuietHost final : public Host {
public:
    int runMessageDialog(const MessageRequest& request) override {
        ++messages;
        last = request.text;
        return 1;
    }
    void systemMessageBox(const std::string&, const std::string& text, int) override {
        ++messages;
        last = text;
    }
    int messages = 0;
    std::string last;
};

// The memory store, counting the reads and the flushes: the program's store goes to its settings
// file for each group of reads (a flush), which a memory store does not show in the time.
class CountingStore final : public SettingsStore {
public:
    std::optional<std::string> read(const std::string& section, const std::string& name) override {
        ++reads;
        return held_.read(section, name);
    }
    bool write(const std::string& section, const std::string& name, const std::string& text) override {
        return held_.write(section, name, text);
    }
    bool remove(const std::string& section, const std::string& name) override { return held_.remove(section, name); }
    void flush() override { ++flushes; }
    long long reads = 0;
    long long flushes = 0;

private:
    MemorySettingsStore held_;
};

std::string twoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string itemName(int list, int i) {
    return list == 0 && i < kBases ? "Base " + twoDigits(i) : "L" + twoDigits(list) + " Item " + std::to_string(i);
}

// One item's definition as the data sheet and a sheet stored with it both hold it; the version is
// in the cost formula (x*2 for the first, x*3 for the second).
std::string itemDefinition(int list, int i, int version) {
    std::string text = "\titem \"" + itemName(list, i) + "\"\n";
    if (list == 0 && i < kBases)
        return text + "\t\tvarname \"B" + twoDigits(i) + "\"\n\t\tlevel \"10\"\n\t\tformula \"(x-10)*5\"\n" +
               "\t\tcheckexp \"x>=1 and x<=40\"\n\t\tcat \"Base\"\n";
    std::string base = "B" + twoDigits((list * kPerList + i) % kBases);
    text += "\t\tvarname \"V" + twoDigits(list) + "N" + std::to_string(i) + "\"\n\t\tlevel \"1\"\n\t\tformula \"x*" +
            std::to_string(1 + version) + "+integer((" + base + "+&" + base + ")/4)\"\n" +
            "\t\tcheckexp \"x>=1 and x<=9\"\n\t\tcat \"C" + twoDigits(list) + "\"\n";
    if (i % 50 == 7)
        text += "\t\tadj \"" + base + "+1\"\n";
    if (i % 7 == 3)
        text += "\t\tprereq \"L00:Base " + base.substr(1) + ">=1|$" + base + ">=8::Needs base " + base.substr(1) +
                ".\"\n";
    if (i % 10 == 1)
        text += "\t\topt\n\t\t\tpercent \"Fine\" \"?+0;+10%\"\n\t\t\texp \"Power\" \"x+" + base + "\"\n\t\tend\n";
    return text + "\t\tnotes \"Its cost reads base " + base.substr(1) + ".\"\n";
}

std::string dataSheet(int version) {
    std::string text = "\"Data Sheet file v. 1\"\ngamesystem Updbench\nlevel 1\nversion 244\n";
    for (int list = 0; list < kLists; ++list) {
        text += "cat \"L" + twoDigits(list) + "\"\n";
        for (int i = 0; i < kPerList; ++i)
            text += itemDefinition(list, i, version);
        text += "end\n";
    }
    return text + "end\n";
}

// A character of 100 items stored with the first version: the 20 bases, then items spread over
// the lists; a dialog field sums the list totals.
std::string characterSheet(int number) {
    std::string text = "\"Character Sheet file v. 1\"\nversion 244\ngamesystem Updbench\nlevel 1\n"
                       "description \"Character " +
                       std::to_string(number) +
                       "\"\ndatafile \"updbench.cds\" end\n"
                       "dialog \"Sheet\" 200 60\n\tfont \"Sans Serif\" 9\n"
                       "\tformula \"LC00+LC01+LC02+LC03\" 8 8 60 10 right Total\nend\n";
    std::vector<std::vector<int>> held(kLists);
    for (int i = 0; i < kBases; ++i)
        held[0].push_back(i);
    for (int n = 0, next[kLists] = {kBases, kBases, kBases, kBases}; n < kSheetItems - kBases; ++n) {
        int list = n % kLists;
        held[list].push_back(next[list]++);
    }
    for (int list = 0; list < kLists; ++list) {
        text += "list \"L" + twoDigits(list) + "\"\n\tcatname \"L" + twoDigits(list) +
                "\"\n\tlistheader \"%0l!Item%-8r!Points\"\n\tformat \"%0ln%-8rc\"\n\tvar LC" + twoDigits(list) +
                " 0\n";
        for (int i : held[list])
            text += itemDefinition(list, i, 1);
        text += "end\n";
    }
    return text + "end\n";
}

void writeFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The source directory with the second version of the data sheet loaded, and the characters' folder.
struct Folder {
    QuietHost host;
    CountingStore store;
    fs::path dir = fs::temp_directory_path() / ("scrivan_bench_update_" + std::to_string(::getpid()));
    fs::path chars = dir / "Chars";
    std::vector<std::vector<uint8_t>> sheets;  // as stored before the update, one a file
    bool loaded = false;

    Folder() {
        setHost(&host);
        setSettingsStore(&store);
        fs::remove_all(dir);
        fs::create_directories(chars);
        setSourceDirectory(dir.string());
        installGameSystemHooks();
        installCoreServices();
        writeFile(dir / "updbench.cds", packBlocks(dataSheet(2)));
        loaded = ensureDataSheetLoaded(nullptr, "updbench.cds", false) > 0 && host.messages == 0;
    }
    ~Folder() {
        freeAllGameSystems();
        std::error_code error;
        fs::remove_all(dir, error);
    }
    fs::path file(int number) const { return chars / ("c" + std::to_string(1000 + number).substr(1) + ".chr"); }
    // The files as they were before any update, and no backups.
    void refill(int files) {
        while (static_cast<int>(sheets.size()) < files)
            sheets.push_back(packBlocks(characterSheet(static_cast<int>(sheets.size()))));
        for (const fs::directory_entry& entry : fs::directory_iterator(chars))
            fs::remove(entry.path());
        for (int number = 0; number < files; ++number)
            writeFile(file(number), sheets[number]);
    }
};

Folder& folder() {
    static Folder made;
    return made;
}

// What is wrong with the pass, or empty: every file brought up to date (its 80 non-base items given
// the new cost formula), saved, and nothing told.
std::string checkPass(Folder& data, const std::vector<SheetUpdateReport>& reports, const std::vector<bool>& done) {
    for (size_t number = 0; number < reports.size(); ++number) {
        std::string name = data.file(static_cast<int>(number)).filename().string();
        std::string described = describeSheetUpdate(reports[number]);
        if (!done[number] || described.rfind("Brought up to date:", 0) != 0)
            return name + " was not brought up to date: " + described;
        if (reports[number].changed.size() != kSheetItems - kBases)
            return name + ": " + std::to_string(reports[number].changed.size()) + " items changed";
        if (readFile(data.file(static_cast<int>(number))) == data.sheets[number])
            return name + " was not saved";
    }
    return data.host.messages ? "a message: " + data.host.last : std::string();
}

void BM_UpdateCharacterSheets(benchmark::State& state) {
    Folder& data = folder();
    if (!data.loaded) {
        state.SkipWithError(("the data sheet did not load: " + data.host.last).c_str());
        return;
    }
    const int files = static_cast<int>(state.range(0));
    double seconds = 0;
    long long flushes = 0;
    for (auto _ : state) {
        data.refill(files);
        std::vector<SheetUpdateReport> reports(files);
        std::vector<bool> done(files);
        long long flushesBefore = data.store.flushes;
        auto start = std::chrono::steady_clock::now();
        for (int number = 0; number < files; ++number)
            done[number] = updateSheetFile(data.file(number).string(), reports[number]);
        double pass = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(pass);
        seconds += pass;
        flushes += data.store.flushes - flushesBefore;
        std::string fault = checkPass(data, reports, done);
        if (!fault.empty()) {
            state.SkipWithError(fault.c_str());
            return;
        }
    }
    state.counters["files/s"] = benchmark::Counter(static_cast<double>(files) * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
    const double done = static_cast<double>(files) * static_cast<double>(state.iterations());
    state.counters["ms/file"] = 1000 * seconds / done;
    state.counters["settings/file"] = static_cast<double>(flushes) / done;
}
BENCHMARK(BM_UpdateCharacterSheets)->Arg(75)->Arg(300)->Iterations(2)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// One large sheet brought up to date from one large master list, as an open sheet is: its stored
// bytes read again with every item given its master's definition. The game system "Updbig" has one
// master list of 20,000 items (20 bases, the rest costed by a base as above); the sheets hold the
// bases and 2,500 or 10,000 rows spread over the whole list, stored with the first version.
constexpr int kBigMaster = 20000;

std::string bigItemDefinition(int i, int version) {
    std::string text = "\titem \"" + (i < kBases ? "Base " + twoDigits(i) : "Item " + std::to_string(i)) + "\"\n";
    if (i < kBases)
        return text + "\t\tvarname \"B" + twoDigits(i) + "\"\n\t\tlevel \"10\"\n\t\tformula \"(x-10)*5\"\n";
    std::string base = "B" + twoDigits(i % kBases);
    text += "\t\tvarname \"V" + std::to_string(i) + "\"\n\t\tlevel \"1\"\n\t\tformula \"x*" +
            std::to_string(1 + version) + "+integer((" + base + "+&" + base + ")/4)\"\n" +
            "\t\tcheckexp \"x>=1 and x<=9\"\n";
    if (i % 50 == 7)
        text += "\t\tadj \"" + base + "+1\"\n";
    if (i % 7 == 3)
        text += "\t\tprereq \"L00:Base " + base.substr(1) + ">=1|$" + base + ">=8::Needs base " + base.substr(1) + ".\"\n";
    return text;
}

std::vector<uint8_t> bigSheet(int rows) {
    std::string text = "\"Character Sheet file v. 1\"\nversion 244\ngamesystem Updbig\nlevel 1\n"
                       "datafile \"updbig.cds\" end\n"
                       "dialog \"Sheet\" 200 60\n\tfont \"Sans Serif\" 9\n"
                       "\tformula \"LC00\" 8 8 60 10 right Total\nend\n"
                       "list \"L00\"\n\tcatname \"L00\"\n\tlistheader \"%0l!Item%-8r!Points\"\n"
                       "\tformat \"%0ln%-8rc\"\n\tvar LC00 0\n";
    const int step = (kBigMaster - kBases) / (rows - kBases);
    for (int i = 0; i < kBases; ++i)
        text += bigItemDefinition(i, 1);
    for (int n = 0; n < rows - kBases; ++n)
        text += bigItemDefinition(kBases + n * step, 1);
    return packBlocks(text + "end\nend\n");
}

void BM_UpdateLargeOpenSheet(benchmark::State& state) {
    Folder& data = folder();
    static const bool loaded = [&data] {
        std::string text = "\"Data Sheet file v. 1\"\ngamesystem Updbig\nlevel 1\nversion 244\ncat \"L00\"\n";
        for (int i = 0; i < kBigMaster; ++i)
            text += bigItemDefinition(i, 2);
        writeFile(data.dir / "updbig.cds", packBlocks(text + "end\nend\n"));
        return data.loaded && ensureDataSheetLoaded(nullptr, "updbig.cds", false) > 0 && data.host.messages == 0;
    }();
    if (!loaded) {
        state.SkipWithError(("the data sheet did not load: " + data.host.last).c_str());
        return;
    }
    const int rows = static_cast<int>(state.range(0));
    const std::vector<uint8_t> stored = bigSheet(rows);
    for (auto _ : state) {
        SheetUpdateReport report;
        UpdatedSheet sheet = readUpdatedSheet(stored, "big.chr", FileCharacterSheet, report, true, nullptr);
        state.PauseTiming();
        if (!sheet || report.changed.size() != static_cast<size_t>(rows - kBases) || data.host.messages) {
            state.SkipWithError(("the sheet was not brought up to date: " + describeSheetUpdate(report)).substr(0, 300).c_str());
            return;
        }
        sheet.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_UpdateLargeOpenSheet)->Arg(2500)->Arg(10000)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace scrivan

int main(int argc, char** argv) {
    return scrivan::bench::runWithSizeRatios(argc, argv,
                                             {{"BM_UpdateCharacterSheets/300", "BM_UpdateCharacterSheets/75"},
                                              {"BM_UpdateLargeOpenSheet/10000", "BM_UpdateLargeOpenSheet/2500"}});
}
