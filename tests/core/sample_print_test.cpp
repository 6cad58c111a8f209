// The sample print template (build tree "sample/dravik.prt") prints the example characters on the
// recording canvas: the pages each one gets, the text they show and where, the portrait and aura
// pictures, and the continuation page that a long equipment list needs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "item_values_test_support.h"
#include "base/settings.h"
#include "core_services.h"
#include "files/paths.h"
#include "gamesystem/data_sheet_loading.h"
#include "gamesystem/game_systems.h"
#include "print/page_production.h"
#include "print/recording_canvas.h"
#include "print/template_drawing.h"
#include "print/template_reader.h"
#include "print/template_writer.h"
#include "sheet/sheet_read_support.h"
#include "sheet/sheet_reader.h"
#include "print/engine_template_filter.h"
#include "support/scripted_host.h"

namespace scrivan::test {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Prints sample characters through the real template onto a canvas that records drawing commands,
// then checks page names, texts with their positions, and pictures. The fixture points the global
// settings store, source directory and hooks at the sample, and puts them back afterwards. Each
// print loads a sheet, measures the template, prepares the pages and renders them, in that order.
// The last test leaves printing out and checks that the template is recognised and survives being
// written and read again.
const fs::path kSample = SCRIVAN_SAMPLE_DIR;

// The printer of the tests: 300 pixels per inch.
constexpr int32_t Resolution = 300;

class SamplePrint : public ::testing::Test {
protected:
    // Saves each global before replacing it so that TearDown can restore it; the hooks in
    // particular are copied before the install calls. The template is read last, with settings and
    // services in place. If an assertion fails here, GoogleTest skips the test body but still
    // calls TearDown.
    void SetUp() override {
        ASSERT_TRUE(fs::is_directory(kSample)) << kSample;
        previousStore_ = setSettingsStore(&store_);
        previousSource_ = sourceDirectory();
        setSourceDirectory(kSample.string());
        previousHooks_ = sheetReadHooks();
        installGameSystemHooks();
        installCoreServices();
        writeSettingsSeed(store_, (kSample / "sample.ini").string());
        tmpl_ = readPrintTemplateFile((kSample / "dravik.prt").string());
        ASSERT_TRUE(tmpl_);
    }
    // The game systems are freed first, while the hooks, source directory and store they were
    // loaded with are still set. The old store must be back before the fixture is destroyed,
    // because store_ is a member and the global pointer would otherwise outlive it.
    void TearDown() override {
        freeAllGameSystems();
        sheetReadHooks() = previousHooks_;
        setSourceDirectory(previousSource_);
        setSettingsStore(previousStore_);
    }

    // Keeps the prepared pages together with the canvas they were drawn on. prepared is null when
    // loading or preparation failed, and names() dereferences it, so tests assert it before asking
    // for anything else.
    struct Printed {
        std::unique_ptr<PrintTemplate> prepared;
        RecordingCanvas canvas{Resolution, Resolution};
        Names names() const {
            Names all;
            for (const auto& page : prepared->pages)
                all.push_back(page->name);
            return all;
        }
        // The texts drawn on a page, each as "x,y text".
        Names texts(size_t page) const {
            // Texts come in drawing order, which need not run from top to bottom. at() throws for
            // a page that was not drawn.
            Names all;
            for (const CanvasText& run : canvas.pages.at(page).texts)
                all.push_back(std::to_string(run.origin.x) + "," + std::to_string(run.origin.y) + " " + run.text);
            return all;
        }
        Names pictures(size_t page) const {
            Names all;
            // rfind with position 0 can match only at the very start, so this is a prefix test.
            for (const std::string& command : canvas.pages.at(page).commands)
                if (command.rfind("picture ", 0) == 0)
                    all.push_back(command);
            return all;
        }
    };

    // Returns an object even on failure, with prepared left null. The checks are EXPECT because
    // ASSERT cannot be used in a function that returns a value. The sheet is released on return,
    // so a caller who wants to render the pages again must load it anew.
    std::unique_ptr<Printed> print(const std::string& file) {
        auto sheet = loadSheetFile(kSample / file);
        EXPECT_TRUE(sheet) << file;
        auto printed = std::make_unique<Printed>();
        if (!sheet)
            return printed;
        // The template is measured at the same resolution as the canvas, so positions in the tests
        // are pixels at 300 to the inch: x 150 is half an inch.
        measureTemplate(*tmpl_, Resolution, Resolution);
        printed->prepared = preparePrintTemplate(printed->canvas, *tmpl_, sheet.get(), filter_);
        EXPECT_TRUE(printed->prepared) << file << ": " << host_.lastText();
        if (printed->prepared)
            renderPreparedPages(*printed->prepared, printed->canvas, sheet.get(), &filter_);
        return printed;
    }

    ScriptedHost host_;
    MemorySettingsStore store_;
    EngineTemplateFilter filter_;
    std::unique_ptr<PrintTemplate> tmpl_;
    SettingsStore* previousStore_ = nullptr;
    std::string previousSource_;
    SheetReadHooks previousHooks_;
};

// Every line of `expected` is drawn on the page, in this order.
void expectInOrder(const Names& drawn, const Names& expected, const std::string& what) {
    // Lines between the expected ones are allowed, and each match moves on past itself, so a line
    // expected twice must be drawn twice. After a miss the search restarts at the top to keep one
    // failure from causing others: with a, b, c drawn and b, a expected, b matches, a is not found
    // after it and fails, and the next line is searched from a again.
    size_t at = 0;
    for (const std::string& line : expected) {
        while (at < drawn.size() && drawn[at] != line)
            ++at;
        EXPECT_LT(at, drawn.size()) << what << ": " << line;
        at = at < drawn.size() ? at + 1 : 0;
    }
}

TEST_F(SamplePrint, TamsinsGearGoesOnToTheContinuationPage) {
    auto printed = print("Examples/Dravik/tamsin_reedwater.chr");
    ASSERT_TRUE(printed->prepared);
    EXPECT_EQ(printed->names(), (Names{"Sheet", "More"}));
    ASSERT_EQ(printed->canvas.pages.size(), 2u);
    // The page number is expected second although it stands near the bottom at y 2979, because the
    // list follows drawing order. The bytes c2 bd are the UTF-8 form of ½.
    expectInOrder(printed->texts(0),
                  {"150,125 The Lantern Marches", "1146,2979 Page 1", "150,354 Tamsin Reedwater",
                   "150,405 Player: Sample player", "150,456 Homeland: Stilt Town", "152,689 Heft", "792,689 10",
                   "918,751 Pace", "1687,751 5\xc2\xbd", "772,1198 100", "1547,1300 Burdened",
                   "152,1490 Fog-Sight", "1083,1490 10", "1210,1490 Fear of Deep Water", "2167,1490 -5",
                   "152,1886 Lampwright (3)", "1210,2090 Satchel"},
                  "Tamsin's sheet");
    // Byte counts are taken from the picture files, so replacing a picture with one of another
    // size needs no change here. The aura is recorded by its path and has no byte count.
    EXPECT_EQ(printed->pictures(0),
              (Names{"picture \"\" 1833,112,2250,237 fit bytes " +
                         std::to_string(fs::file_size(kSample / "Pictures/Dravik/dravik_logo.png")),
                     "picture \"Lantern Sheet:Portrait\" 1800,354,2250,895 fit centre bytes " +
                         std::to_string(fs::file_size(kSample / "Pictures/Dravik/portrait_tamsin.png")),
                     "picture \"Pictures/Dravik/aura_dim.png\" 1800,916,1950,1066 fit centre"}));
    // The satchel's contents and the cloak that followed it.
    EXPECT_EQ(printed->texts(1),
              (Names{"150,125 The Lantern Marches", "1146,2979 Page 2", "150,354 Continued", "1210,1668 Tinderbox",
                     "2187,1668 1", "1210,1719 Rope (10 yards)", "2187,1719 2", "1210,1770 Reed Cloak",
                     "2187,1770 5"}));
    EXPECT_TRUE(host_.messages.empty()) << host_.lastText();
}

TEST_F(SamplePrint, OsricsWorkingsGetTheirOptionalPageAndGoOn) {
    auto printed = print("Examples/Dravik/osric_fenmoor.chr");
    ASSERT_TRUE(printed->prepared);
    // Workings is printed between the other two, so the continuation page is numbered 3 here,
    // while for Tamsin it is 2.
    EXPECT_EQ(printed->names(), (Names{"Sheet", "Workings", "More"}));
    ASSERT_EQ(printed->canvas.pages.size(), 3u);
    expectInOrder(printed->texts(0), {"150,354 Osric Fenmoor", "150,456 Homeland: Open Marsh", "812,689 9"}, "Osric");
    // Only the last picture is compared, which is the aura; Osric's is the bright one where
    // Tamsin's is dim.
    EXPECT_EQ(printed->pictures(0).back(), "picture \"Pictures/Dravik/aura_bright.png\" 1800,916,1950,1066 fit centre");
    expectInOrder(printed->texts(1),
                  {"1146,2979 Page 2", "150,354 Workings", "152,481 Kindle, rank 2", "152,532 Whisper Flame, rank 1",
                   "152,583 Lantern Ward, rank 1"},
                  "Osric's workings");
    expectInOrder(printed->texts(2), {"1146,2979 Page 3", "150,2833 Fogwalk, rank 1"}, "Osric's more");
    EXPECT_TRUE(host_.messages.empty()) << host_.lastText();
}

TEST_F(SamplePrint, WennaFitsOnOnePageAndEveryPageIsDrawnTheSameTwice) {
    auto printed = print("Examples/Dravik/wenna_ash.chr");
    ASSERT_TRUE(printed->prepared);
    EXPECT_EQ(printed->names(), (Names{"Sheet"}));
    expectInOrder(printed->texts(0), {"150,354 Wenna Ash", "1210,1886 Boat-Hook", "2187,1886 4"}, "Wenna");
    // The pages prepared by print() are rendered a second time on a fresh canvas. Equal commands
    // show that the first rendering left nothing behind in them that changes the drawing.
    RecordingCanvas again(Resolution, Resolution);
    auto sheet = loadSheetFile(kSample / "Examples/Dravik/wenna_ash.chr");
    ASSERT_TRUE(sheet);
    renderPreparedPages(*printed->prepared, again, sheet.get(), &filter_);
    EXPECT_EQ(again.allCommands(), printed->canvas.allCommands());
    EXPECT_TRUE(host_.messages.empty()) << host_.lastText();
}

TEST_F(SamplePrint, TheTemplateIsKnownByItsHeaderAndWritesBackAsRead) {
    std::string system;
    // Both the kind and the game system's name are checked; the name comes back through the
    // pointer.
    EXPECT_EQ(getFileKind((kSample / "dravik.prt").string(), &system, 24, nullptr), FilePrintTemplate);
    EXPECT_EQ(system, "Dravik");
    std::optional<std::vector<uint8_t>> bytes = writePrintTemplate(*tmpl_);
    ASSERT_TRUE(bytes);
    auto back = readPrintTemplate(*bytes, "dravik.prt");
    ASSERT_TRUE(back);
    // Compares the first writing with a second one made from the template read back, not with the
    // file on disk. Both sides are optionals, and bytes is known to hold a value, so a failed
    // second write would count as a difference.
    EXPECT_EQ(writePrintTemplate(*back), bytes);
    EXPECT_EQ(back->pageCount(), 4);
    // Index 3 is the last of the four pages. Even Osric's print names only three, as the
    // background is not listed as a page of its own.
    EXPECT_EQ(back->pages[3]->kind, PageBackground);
}

}  // namespace
}  // namespace scrivan::test
