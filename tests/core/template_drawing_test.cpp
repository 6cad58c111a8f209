// Drawing template objects on the recording canvas: lines, boxes and cells, rules, placeholders of
// the editor, metafiles, and picture references against sheets, with the picture each sheet's
// print keeps to itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/registry_settings.h"
#include "base/settings.h"
#include "core/print_test_support.h"
#include "files/paths.h"
#include "sheet/sheet_records.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

namespace fs = std::filesystem;
using Commands = std::vector<std::string>;

// A picture file: the bytes of a PNG signature, padded.
void writePng(const fs::path& path, char fill) {
    // The signature is eight bytes and the padding eight more, which is the "bytes 16" in the
    // expected commands. Binary mode keeps the line ends within the signature from being
    // translated.
    std::ofstream out(path, std::ios::binary);
    out << "\x89PNG\r\n\x1a\n" << std::string(8, fill);
}

// A sheet with one dialog "Sheet" holding the fields given.
struct TestSheet {
    // The dialog points back at the FileInfo that holds it. That record lives on the heap, so the
    // pointer holds even if the TestSheet itself is moved.
    TestSheet() : sheet(std::make_unique<FileInfo>()) {
        sheet->dialogCount = 1;
        sheet->dialogs[0].name = "Sheet";
        sheet->dialogs[0].sheet = sheet.get();
    }
    // Puts the new field at the head of the dialog's linked list, so the field added last is met
    // first. The returned reference stays valid as more fields are added, since the vector owns
    // pointers and not the fields themselves.
    DialogField& field(int kind, const std::string& name) {
        fields.push_back(std::make_unique<DialogField>());
        DialogField& f = *fields.back();
        f.kind = kind;
        f.name = name;
        f.next = sheet->dialogs[0].fields;
        sheet->dialogs[0].fields = &f;
        return f;
    }
    std::unique_ptr<FileInfo> sheet;
    // Owns the fields; the dialog's list links them by raw pointers, so they must live as long as
    // the sheet is drawn.
    std::vector<std::unique_ptr<DialogField>> fields;
};

// Runs each test with settings in memory and a source directory of its own, and puts the previous
// store and directory back afterwards. Tests build objects with add() and compare what drawn()
// recorded.
class TemplateDrawing : public ::testing::Test {
protected:
    // The store is declared before previousStore_, so it is already constructed when its address
    // is installed here.
    TemplateDrawing() : previousStore_(setSettingsStore(&store)), previousSource_(sourceDirectory()) {
        std::random_device random;
        // The random number keeps test processes running at the same time out of each other's
        // directory.
        root = fs::temp_directory_path() / ("scrivan-draw-" + std::to_string(random()));
        fs::create_directories(root);
        setSourceDirectory(root.string());
    }
    ~TemplateDrawing() override {
        std::error_code error;
        // With an error code the removal reports a failure instead of throwing, which would end
        // the program from within a destructor.
        fs::remove_all(root, error);
        setSourceDirectory(previousSource_);
        setSettingsStore(previousStore_);
    }
    // The commands of drawing one object measured at 96 pixels per inch (15 twips a pixel).
    Commands drawn(TemplateObject& object, FileInfo* sheet = nullptr, bool backgroundMode = false) {
        // Measuring again on each call lets a test change an object between two drawings and see
        // the change.
        measureTemplate(*b.tmpl, 96, 96);
        RecordingCanvas canvas;
        drawObject(*b.tmpl, canvas, sheet, object, backgroundMode, &filter);
        return canvas.loose.commands;
    }
    // Takes pixels at 96 per inch and stores twips: a left edge of 10 becomes 150.
    TemplateObject& add(int kind, int32_t left, int32_t top, int32_t right, int32_t bottom) {
        return b.object(page(), kind, left * 15, top * 15, right * 15, bottom * 15);
    }
    // The page is made on first use, so a test that never calls add() can name its first page
    // itself.
    TemplatePage& page() { return b.tmpl->pages.empty() ? b.page("Page") : *b.tmpl->pages[0]; }

    MemorySettingsStore store;
    test::ScriptedHost host;
    test::EchoFilter filter;
    test::TemplateBuilder b;
    fs::path root;

private:
    SettingsStore* previousStore_;
    std::string previousSource_;
};

TEST_F(TemplateDrawing, LinesAndBoxes) {
    TemplateObject& bar = add(ObjectHorizontalLine, 10, 20, 50, 20);
    // The three-pixel bar reaches one pixel above y 20 and two below its upper edge there, 19 to
    // 22, and one pixel past each end, 9 to 51.
    bar.lineFill = {0, 0, 45, 0x0000FF, 0};  // three pixels
    EXPECT_EQ(drawn(bar), (Commands{"fillrect 9,19,51,22 #0000ff"}));
    // This line runs upwards, from 50 to 20. A thick one is filled as a rectangle with its edges
    // in order, 19 to 51, while the one-pixel line below keeps its direction.
    TemplateObject& post = add(ObjectVerticalLine, 10, 50, 10, 20);
    post.lineFill.penTwips = 45;
    EXPECT_EQ(drawn(post), (Commands{"fillrect 9,19,12,51 #000000"}));
    TemplateObject& thin = add(ObjectVerticalLine, 10, 50, 10, 20);
    thin.lineFill.penTwips = 15;
    EXPECT_EQ(drawn(thin), (Commands{"line 10,50-10,20 pen 1 #000000"}));

    // Three cells across without frame or fill: the two dividing lines alone.
    TemplateObject& cells = add(ObjectRectangle, 0, 0, 90, 30);
    cells.lineFill.penTwips = 30;  // two pixels
    // A width of 90 in three cells puts the dividers at 30 and 60. They end at 29, the last pixel
    // row inside the height of 30.
    cells.lineFill.setHorizontalCells(3);
    EXPECT_EQ(drawn(cells), (Commands{"line 30,0-30,29 pen 2 #000000", "line 60,0-60,29 pen 2 #000000"}));
    cells.lineFill.flags |= LineFramed | LineFilled;
    cells.lineFill.fillColor = 0x00FF00;
    // Zero cells across leaves no upright dividers; two cells down divide the height of 30 at 15.
    cells.lineFill.setHorizontalCells(0);
    cells.lineFill.setVerticalCells(2);
    EXPECT_EQ(drawn(cells), (Commands{"rect 0,0,90,30 pen 2 #000000 fill #00ff00", "line 0,15-89,15 pen 2 #000000"}));

    TemplateObject& round = add(ObjectRoundRect, 0, 0, 90, 30);
    // At 15 twips a pixel the corner is 9.6 by 19.2 pixels; the fractions are dropped, giving 9
    // and 19.
    round.cornerWidth = 144;
    round.cornerHeight = 288;
    round.lineFill.flags = LineFilled;
    EXPECT_EQ(drawn(round), (Commands{"roundrect 0,0,90,30 corner 9,19 nopen fill #000000"}));
    TemplateObject& ellipse = add(ObjectEllipse, 0, 0, 90, 30);
    EXPECT_TRUE(drawn(ellipse).empty());  // neither framed nor filled
    ellipse.lineFill.flags = LineFramed;
    EXPECT_EQ(drawn(ellipse), (Commands{"ellipse 0,0,90,30 pen 0 #000000 nofill"}));

    // An unknown kind draws nothing and is reported to the host.
    TemplateObject& missing = add(ObjectNone, 0, 0, 1, 1);
    EXPECT_TRUE(drawn(missing).empty());
    EXPECT_EQ(host.lastText(), "Object type missing from drawObject");
}

TEST_F(TemplateDrawing, RulesPrintWhenShowRulesIsOnAndAlwaysShowInTheEditor) {
    // Rules fall at 20 and 40; the next, at 60, would lie below the bottom edge at 45. The empty
    // text leaves the rules as the sole commands.
    TemplateObject& ruled = add(ObjectText, 0, 0, 60, 45);
    ruled.text = "";
    ruled.textFormat.size = 240;  // 16 pixels high, cells of 20
    ruled.lineFill.flags = LineRuled;
    Commands rules = {"line 0,20-60,20 pen 0 #000000", "line 0,40-60,40 pen 0 #000000"};
    EXPECT_EQ(drawn(ruled), rules);
    auto key = openProgramKey();
    // The setting goes to the fixture's memory store. It stops the rules in the ordinary drawing,
    // but not in the last call, which passes true for background mode.
    writeSetting(key.get(), setting::ShowRules, 0);
    EXPECT_TRUE(drawn(ruled).empty());
    EXPECT_EQ(drawn(ruled, nullptr, true), rules);
}

TEST_F(TemplateDrawing, TheEditorShowsPlaceholders) {
    // The tag replaces the object's own text, which must not appear among the commands.
    TemplateObject& more = add(ObjectTextBox, 0, 0, 200, 40);
    more.textFlags = TextContinuation;
    more.continuationTag = "skills";
    more.text = "never shown";
    EXPECT_EQ(drawn(more), (Commands{"text 0,0 \"Continuation: skills\" Mono/-13/400 #000000"}));

    TemplateObject& reference = add(ObjectPictureRef, 0, 0, 200, 40);
    Commands placeholder = drawn(reference);
    // Stops the test here if the count is wrong, before the list is indexed.
    ASSERT_EQ(placeholder.size(), 3u);  // the words centred over two lines, then the outline
    EXPECT_EQ(placeholder[0], "text 20,0 \"Double-click here to set picture\" /-10/400 #000000");
    EXPECT_EQ(placeholder[2], "rect 0,0,200,40 pen 1 #000000 nofill");

    TemplateObject& meta = add(ObjectMetafile, 10, 20, 110, 70);
    meta.mapMode = 8;
    meta.metafile = {1, 2, 3};
    // The template's origin is taken off the object's position: left 10 less 4 gives 6, while the
    // top stays 20. The extent is the object's size, 100 by 50.
    b.tmpl->originX = 4;
    EXPECT_EQ(drawn(meta), (Commands{"metafile mode 8 origin 6,20 extent 100,50 bytes 3"}));
}

TEST_F(TemplateDrawing, PictureReferencesResolveAgainstTheSheet) {
    writePng(root / "default.png", 'd');
    TestSheet sheet;
    DialogField& portrait = sheet.field(FieldPicture, "Portrait");
    TemplateObject& reference = add(ObjectPictureRef, 0, 0, 50, 60);
    // The reference names the dialog and then the field, separated by a colon.
    reference.reference = "Sheet:Portrait";

    // An empty picture field: the outline.
    EXPECT_EQ(drawn(reference, sheet.sheet.get()), (Commands{"rect 0,0,50,60 pen 1 #000000 nofill"}));
    // With a default file: that file.
    reference.defaultFile = "default.png";
    // The relative name is found in the fixture's source directory, and the command is labelled
    // with the file name.
    EXPECT_EQ(drawn(reference, sheet.sheet.get()), (Commands{"picture \"default.png\" 0,0,50,60 fit centre bytes 16"}));
    // A picture in the field.
    portrait.picture.raw = {1, 2, 3, 4};
    // The default file is still set, but the field's own four bytes win, and the label is now the
    // reference.
    EXPECT_EQ(drawn(reference, sheet.sheet.get()), (Commands{"picture \"Sheet:Portrait\" 0,0,50,60 fit centre bytes 4"}));
    // A blank sheet: nothing, and no outline either.
    filter.blank = true;
    // The blank filter suppresses both the field's picture and the default file, which are still
    // in place.
    EXPECT_TRUE(drawn(reference, sheet.sheet.get()).empty());
    filter.blank = false;

    // A display-bitmap field shows the skin its value names.
    DialogField& aura = sheet.field(FieldBitmap, "Aura");
    // The field's value is left as created and picks the first name. No such file was written, and
    // the command carries no byte count.
    aura.bitmapNames = {"dim.png", "bright.png"};
    reference.reference = "Sheet:Aura";
    EXPECT_EQ(drawn(reference, sheet.sheet.get()), (Commands{"picture \"dim.png\" 0,0,50,60 fit centre"}));

    // A file that cannot be read and no default: the outline only.
    reference.refKind = 1;
    // With this kind the reference is itself a file name, not a dialog and field.
    reference.reference = "missing.png";
    reference.defaultFile.reset();
    EXPECT_EQ(drawn(reference, sheet.sheet.get()), (Commands{"rect 0,0,50,60 pen 1 #000000 nofill"}));
    // An expression giving the file name.
    reference.refKind = 2;
    // The default file was cleared above, so "default.png" can come from the expression alone.
    reference.reference = "(1>0) ? \"default.png\" : \"missing.png\"";
    EXPECT_EQ(drawn(reference, sheet.sheet.get()), (Commands{"picture \"default.png\" 0,0,50,60 fit centre bytes 16"}));
}

TEST_F(TemplateDrawing, OneSheetsPictureNeverPrintsForAnother) {
    writePng(root / "tamsin.png", 't');
    writePng(root / "osric.png", 'o');
    TestSheet tamsin;
    tamsin.field(FieldEditText, "Picture").text = "tamsin.png";
    TestSheet osric;
    DialogField& osricPicture = osric.field(FieldEditText, "Picture");
    osricPicture.text = "osric.png";
    // These are twips, not the pixels add() takes; the prints record 50 by 60, ten twips to a
    // pixel.
    TemplateObject& reference = b.object(b.page("Sheet"), ObjectPictureRef, 0, 0, 500, 600);
    reference.refKind = 3;
    reference.reference = "Sheet:Picture";

    // Both sheets print from the same template, and so from the same object and its cached
    // picture, before either result is checked.
    auto first = test::printTemplate(*b.tmpl, filter, tamsin.sheet.get());
    auto second = test::printTemplate(*b.tmpl, filter, osric.sheet.get());
    EXPECT_EQ(first->canvas.pages.at(0).commands, (Commands{"picture \"tamsin.png\" 0,0,50,60 fit centre bytes 16"}));
    EXPECT_EQ(second->canvas.pages.at(0).commands, (Commands{"picture \"osric.png\" 0,0,50,60 fit centre bytes 16"}));
    // The fill byte tells whose file is cached: the object holds the picture of the sheet printed
    // last, while the first print's commands still show the other.
    EXPECT_EQ(reference.cachedPicture.picture.raw.back(), 'o');
    // A sheet whose field names no picture gets none, not the one drawn before.
    osricPicture.text.clear();
    auto third = test::printTemplate(*b.tmpl, filter, osric.sheet.get());
    EXPECT_EQ(third->canvas.pages.at(0).commands, (Commands{"rect 0,0,50,60 pen 1 #000000 nofill"}));
}

}  // namespace
}  // namespace scrivan
