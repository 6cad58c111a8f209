// The ".prt" file: round trips of templates made with the writer, the reader's refusals of damaged
// and hostile files with their messages, the header reader, saving, and the template records.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/message_style.h"
#include "base/registry_settings.h"
#include "base/settings.h"
#include "print/print_services.h"
#include "print/print_template.h"
#include "print/template_reader.h"
#include "print/template_tags.h"
#include "print/template_text.h"
#include "print/template_writer.h"
#include "sheet/file_header.h"
#include "sheet/sheet_read_support.h"
#include "sheet/sheet_reader.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

namespace fs = std::filesystem;

// Tags and payloads as bytes, for files the writer would never make.
class Stream {
public:
    // Every method returns the stream itself, so a whole file can be built as one chain. A bare
    // tag suits the ones that carry no value, such as the end tags or TagFramed, and also lets a
    // test leave out the value a tag should have.
    Stream& tag(int16_t t) { return put16(t); }
    Stream& tag16(int16_t t, int16_t v) { return put16(t).put16(v); }
    Stream& tag32(int16_t t, int32_t v) { return put16(t).put32(v); }
    // The length goes in front as 16 bits and counts only the bytes of the text; no zero byte is
    // added after it. Texts must stay at or below 32767 bytes, since the cast would turn a larger
    // size into a negative length.
    Stream& tagString(int16_t t, const std::string& s) {
        put16(t).put16(static_cast<int16_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    // Low byte first. The parameter is wider than the field so that put32 can pass either half
    // without a cast. Only the low 16 bits are kept, so -1 becomes FF FF.
    Stream& put16(int32_t v) {
        bytes.push_back(static_cast<uint8_t>(v & 0xFF));
        bytes.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
        return *this;
    }
    // The low half goes first, which makes the whole number little-endian: 0x00FF0000 is stored as
    // 00 00 FF 00.
    Stream& put32(int32_t v) { return put16(v & 0xFFFF).put16((v >> 16) & 0xFFFF); }
    // magic, version 3, application version 73
    Stream& header() { return tag32(TagMagic, TemplateMagic).tag16(TagVersion, 3).tag16(TagAppVersion, 73); }
    // Opens an object inside a list announced by TagObjectCount. The caller must add the object's
    // tags and TagEndOfObject, which lets a test leave the end out.
    Stream& object(int16_t kind) { return tag16(TagObjectKind, kind); }

    std::vector<uint8_t> bytes;
};

// Two pages (the second a continuation page on a background), every object kind that is stored
// with a part of its own, and every header value.
std::unique_ptr<PrintTemplate> richTemplate() {
    // A new template already has one page, which is why pages[0] is filled in below while only the
    // second page is pushed.
    auto t = newPrintTemplate();
    t->title = "rich.prt";
    t->gameSystem = "Dravik";
    t->sheetType = "Lamplighter";
    t->level = 3;
    t->description = "A sheet of two pages";
    t->includeFile = "dravik_macros.inc";
    t->flags |= TemplateLandscape | TemplateInhibitDetails;
    // Each colour differs from its neighbours, entry 3 being 0x030303, so an entry that is shifted
    // or lost shows up in the comparison.
    for (int i = 0; i < CustomColorCount; ++i)
        t->customColors[static_cast<size_t>(i)] = 0x010101u * static_cast<uint32_t>(i);
    t->defaultFormat.face = "Liberation Serif";
    t->defaultFormat.size = 200;
    t->defaultLineFill.penTwips = 20;
    t->defaultLineFill.flags = LineFramed;

    TemplatePage& first = *t->pages[0];
    first.name = "Sheet";
    ObjectPointer box = newTemplateObject(*t, ObjectTextBox);
    // The negative edge checks that the 16-bit fields are read back with their sign.
    box->twips = {720, 720, 6480, -1440};
    box->text = "Skills:\r\n@bold\r\n%Name%";
    box->continuationTag = "skills";
    // This is larger than the ids that making the two text boxes hands out (1 and 2), so it
    // decides the template's lastTextId.
    box->nextTextId = 7;
    box->textReserved = 9;
    box->textFormat.face = "Liberation Sans";
    box->textFormat.size = 240;
    box->textFormat.style = TextBold | TextItalic;
    box->textFormat.firstIndent = 144;
    box->textFormat.leftIndent = 288;
    box->textFormat.columns = 2;
    box->textFormat.columnSpacing = 360;
    box->textFormat.rotation = 900;
    box->textFormat.flags = TextWrapTabs;
    box->textFormat.tabs = {{1440, 0}, {-720, 1}, {2880, 3}};
    // The braces replace the whole record, so the two cell counts have to be set after this line
    // or they would be lost.
    box->lineFill = {LineFramed | LineRuled, 0, 5, 0x00FF00, 0x0000FF};
    box->lineFill.setHorizontalCells(3);
    box->lineFill.setVerticalCells(100);
    first.objects.push_back(box);
    ObjectPointer meta = newTemplateObject(*t, ObjectMetafile);
    meta->mapMode = 8;
    meta->extentX = -2000;
    meta->extentY = 1000;
    // The zero in the middle and the 255 show that the bytes are stored by count: a reader that
    // stopped at a zero or treated bytes as signed characters would change them.
    meta->metafile = {1, 2, 3, 0, 255};
    first.objects.push_back(meta);
    ObjectPointer bitmap = newTemplateObject(*t, ObjectBitmap);
    bitmap->picture.kind = PicturePng;
    bitmap->picture.width = 2;
    bitmap->picture.height = 3;
    bitmap->picture.bitsPerPixel = 24;
    // Only the start of a PNG signature and two zeros, not a picture that could be drawn. Reading
    // and writing have to carry the bytes through as they are.
    bitmap->picture.raw = {0x89, 'P', 'N', 'G', 0, 0};
    first.objects.push_back(bitmap);
    ObjectPointer ref = newTemplateObject(*t, ObjectPictureRef);
    ref->refKind = 0;
    ref->reference = "Lantern Sheet:Portrait";
    ref->defaultFile = "Pictures/Dravik/portrait_blank.png";
    first.objects.push_back(ref);

    t->pages.push_back(newTemplatePage("More"));
    TemplatePage& second = *t->pages[1];
    second.kind = PageContinuation;
    second.expression = "Unspent>0";
    // Refers to the first page by its name, not by its index, so the two strings must stay the
    // same.
    second.background = "Sheet";
    ObjectPointer more = newTemplateObject(*t, ObjectTextBox);
    more->textFlags = TextContinuation;
    more->continuationTag = "SKILLS";
    // An empty text is not the same as no text. The ObjectNone below has none, and the round trip
    // must keep the two apart.
    more->text = "";
    second.objects.push_back(more);
    second.objects.push_back(newTemplateObject(*t, ObjectRoundRect));
    second.objects.push_back(newTemplateObject(*t, ObjectNone));
    ObjectPointer line = newTemplateObject(*t, ObjectLine);
    // Both ends of the signed 16-bit range, the most extreme values the writer accepts for an
    // edge.
    line->twips = {32767, -32768, 0, 1};
    second.objects.push_back(line);
    t->lastTextId = 7;  // the largest id the template names, as reading would make it
    return t;
}

// Uses EXPECT because the fatal ASSERT macros return without a value and do not compile in a
// function that returns one. If writing fails, the test is marked as failed and the caller goes on
// with an empty vector.
std::vector<uint8_t> written(const PrintTemplate& t) {
    std::optional<std::vector<uint8_t>> bytes = writePrintTemplate(t);
    EXPECT_TRUE(bytes);
    return bytes.value_or(std::vector<uint8_t>{});
}

class TemplateFile : public ::testing::Test {
protected:
    // The name is what the reader puts into its messages, so the expected texts below contain
    // "x.prt".
    std::unique_ptr<PrintTemplate> read(const std::vector<uint8_t>& bytes) { return readPrintTemplate(bytes, "x.prt"); }
    // The one message of a read that fails.
    std::string refusal(const std::vector<uint8_t>& bytes) {
        // Messages of earlier reads in the same test must go first, or the count of one below
        // would include them.
        host.messages.clear();
        EXPECT_FALSE(read(bytes));
        EXPECT_EQ(host.messages.size(), 1u);
        return host.lastText();
    }

    // The reader and writer are called without this object, yet their messages arrive in it. A new
    // fixture is built for each test, so each starts with no messages.
    test::ScriptedHost host;
};

TEST_F(TemplateFile, ATemplateReadsBackEqualAndWritesTheSameBytesAgain) {
    auto original = richTemplate();
    std::vector<uint8_t> first = written(*original);
    auto back = read(first);
    ASSERT_TRUE(back);
    EXPECT_TRUE(host.messages.empty());
    // Equal bytes cover whatever the writer stores, but a field it left out would be missing both
    // times and pass. The single checks that follow catch that case.
    EXPECT_EQ(written(*back), first);

    EXPECT_EQ(back->pageCount(), 2);
    EXPECT_EQ(back->gameSystem.view(), "Dravik");
    EXPECT_EQ(back->sheetType.view(), "Lamplighter");
    EXPECT_EQ(back->description, "A sheet of two pages");
    EXPECT_EQ(back->includeFile, "dravik_macros.inc");
    EXPECT_EQ(back->flags, TemplateLandscape | TemplateInhibitDetails);
    EXPECT_EQ(back->customColors, original->customColors);
    EXPECT_EQ(back->lastTextId, 7);
    const TemplatePage& sheet = *back->pages[0];
    EXPECT_EQ(sheet.name, "Sheet");
    ASSERT_EQ(sheet.objectCount(), 4);
    const TemplateObject& box = *sheet.objects[0];
    EXPECT_EQ(box.twips, (std::array<int32_t, 4>{720, 720, 6480, -1440}));
    EXPECT_EQ(box.text, "Skills:\r\n@bold\r\n%Name%");
    EXPECT_EQ(box.continuationTag, "skills");
    // Nothing in richTemplate sets this id; newTemplateObject gave 1 to the first text object and
    // it has to survive the file.
    EXPECT_EQ(box.textId, 1);
    EXPECT_EQ(box.nextTextId, 7);
    EXPECT_EQ(box.textReserved, 9);
    EXPECT_EQ(box.lineFill, original->pages[0]->objects[0]->lineFill);
    EXPECT_EQ(box.lineFill.horizontalCells(), 3);
    EXPECT_EQ(box.textFormat.face.view(), "Liberation Sans");
    EXPECT_EQ(box.textFormat.flags, TextWrapTabs);
    ASSERT_EQ(box.textFormat.tabs.size(), 3u);
    EXPECT_EQ(box.textFormat.tabs[1].position, -720);
    EXPECT_EQ(box.textFormat.tabs[1].kind, 1);
    EXPECT_EQ(sheet.objects[1]->metafile, (std::vector<uint8_t>{1, 2, 3, 0, 255}));
    EXPECT_EQ(sheet.objects[1]->extentX, -2000);
    EXPECT_EQ(sheet.objects[2]->picture.raw, original->pages[0]->objects[2]->picture.raw);
    EXPECT_EQ(sheet.objects[2]->picture.kind, PicturePng);
    EXPECT_EQ(sheet.objects[3]->reference, "Lantern Sheet:Portrait");
    EXPECT_EQ(sheet.objects[3]->defaultFile, "Pictures/Dravik/portrait_blank.png");
    const TemplatePage& more = *back->pages[1];
    EXPECT_EQ(more.kind, PageContinuation);
    EXPECT_EQ(more.expression, "Unspent>0");
    EXPECT_EQ(more.background, "Sheet");
    EXPECT_EQ(more.objects[0]->textFlags, TextContinuation);
    EXPECT_EQ(more.objects[0]->text, "");  // an empty text stays a text
    EXPECT_FALSE(more.objects[2]->text);
    // richTemplate leaves the corner alone, so this is the default that newTemplateObject gives a
    // rounded rectangle.
    EXPECT_EQ(more.objects[1]->cornerWidth, 144);
    EXPECT_EQ(more.objects[3]->twips, (std::array<int32_t, 4>{32767, -32768, 0, 1}));
}

TEST_F(TemplateFile, TheWriterRefusesValuesItsFieldsCannotHold) {
    struct Case {
        const char* what;
        // Lambdas without captures convert to a plain function pointer. Each changes one value of
        // a valid template, so that value alone can cause the refusal. Note that messages count
        // objects from 1: objects[3] is named "object 4".
        void (*spoil)(PrintTemplate&);
        const char* named;  // how the message names the value
    } cases[] = {
        {"twips beyond 32767", [](PrintTemplate& t) { t.pages[0]->objects[0]->twips[2] = 32768; },
         "object 1 on page \"Sheet\": 32768 (the file holds -32768 to 32767)"},
        {"twips below -32768", [](PrintTemplate& t) { t.pages[1]->objects[3]->twips[1] = -32769; },
         "object 4 on page \"More\": -32769 (the file holds -32768 to 32767)"},
        {"a level beyond 16 bits", [](PrintTemplate& t) { t.level = 40000; },
         "the level: 40000 (the file holds -32768 to 32767)"},
        {"a string beyond 32767 bytes", [](PrintTemplate& t) { t.pages[0]->objects[0]->text = std::string(32768, 'x'); },
         "object 1 on page \"Sheet\": a text of 32768 bytes (at most 32767)"},
    };
    for (const Case& c : cases) {
        // A fresh template for each row, since a spoiled value left behind would be reported in
        // the next one too.
        auto t = richTemplate();
        c.spoil(*t);
        host.messages.clear();
        // Calls the writer directly, because the helper written() treats a refusal as a test
        // failure.
        EXPECT_FALSE(writePrintTemplate(*t)) << c.what;
        EXPECT_EQ(host.lastText(), std::string("Error writing print template rich.prt\n\n") + c.named +
                                       " does not fit the file.")
            << c.what;
    }
}

TEST_F(TemplateFile, AnObjectListCutShortByTheEndKeepsWhatWasRead) {
    Stream s;
    // Two objects are announced and one is given, and the end-of-file tag stands where its
    // end-of-object tag should be. The read still succeeds, with a message, and the rectangle
    // keeps the edges already read.
    s.header().tag16(TagObjectCount, 2).object(ObjectRectangle).tag(TagTwips).put16(1).put16(2).put16(3).put16(4);
    s.tag(TagEndOfFile);
    auto t = read(s.bytes);
    ASSERT_TRUE(t);
    EXPECT_EQ(host.lastText(), "Found truncated item list");
    ASSERT_EQ(t->pages[0]->objectCount(), 1);
    EXPECT_EQ(t->pages[0]->objects[0]->twips, (std::array<int32_t, 4>{1, 2, 3, 4}));
    // The stream gives the page no name, so the default name is seen here.
    EXPECT_EQ(t->pages[0]->name, "Page 1");

    // Pages declared after the one cut short are dropped, not left undefined.
    Stream two;
    // Three pages are declared and the list of page 0 breaks off, although its count of one object
    // is met. The result is a template of one page. Without such a break, pages that are declared
    // but never defined make the read fail, as a later test shows.
    two.header().tag16(TagPageCount, 3).tag16(TagPageIndex, 0).tag16(TagObjectCount, 1).object(ObjectLine);
    two.tag(TagEndOfFile);
    auto cut = read(two.bytes);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->pageCount(), 1);
}

TEST_F(TemplateFile, CustomColoursKeepTheFirstSixteen) {
    // One count above the sixteen entries of the table and one below it. With 20 the last four are
    // read and dropped; with 8 the other entries stay zero.
    for (int count : {20, 8}) {
        Stream s;
        s.header().tag16(TagCustomColors, static_cast<int16_t>(count));
        for (int i = 0; i < count; ++i)
            s.put32(1000 + i);
        // The level proves that the surplus colours were consumed. If the 16 bytes of the last
        // four were left in the stream, they would be taken for tags and the level would not be
        // reached.
        s.tag16(TagLevel, 5).tag(TagEndOfFile);
        auto t = read(s.bytes);
        ASSERT_TRUE(t) << count;
        EXPECT_EQ(t->level, 5);
        for (int i = 0; i < CustomColorCount; ++i)
            EXPECT_EQ(t->customColors[static_cast<size_t>(i)], i < count ? 1000u + i : 0u) << count << " " << i;
    }
}

TEST_F(TemplateFile, VersionsAndTopLevelTags) {
    // Rows that start with header() test what follows it; the others put one tag first to test the
    // check made on that tag. The two long game systems mark the limit: 23 bytes are read, 24 are
    // refused. The vector is copied out of the temporary stream while the row is being built.
    struct Case {
        std::vector<uint8_t> bytes;
        const char* message;  // null: read
    } cases[] = {
        {Stream().header().tag(TagEndOfFile).bytes, nullptr},
        {Stream().tag16(TagVersion, 4).tag(TagEndOfFile).bytes, "Bad version (4) on file x.prt"},
        {Stream().tag16(TagAppVersion, 74).tag(TagEndOfFile).bytes,
         "This version of the application (73) cannot read this print template (74)"},
        {Stream().tag32(TagMagic, 0x12345678).tag(TagEndOfFile).bytes, "File x.prt not print template"},
        {Stream().header().tag(TagEndOfObject).tag(TagEndOfFile).bytes, "Unrecognized pcode (28) in file x.prt"},
        {Stream().header().object(1).tag(TagEndOfFile).bytes, "Unrecognized pcode (7) in file x.prt"},
        {Stream().header().tag(73).bytes, "Unrecognized pcode (73) in file x.prt"},
        {Stream().header().tag(TagFace).bytes, "Unrecognized pcode (10) in file x.prt"},
        // the magic number is checked only where it stands
        {Stream().tagString(TagGameSystem, "Dravik").tag(TagEndOfFile).bytes, nullptr},
        {Stream().tagString(TagGameSystem, std::string(24, 'g')).tag(TagEndOfFile).bytes,
         "Error reading print template x.prt (pcode 2)"},
        {Stream().tagString(TagGameSystem, std::string(23, 'g')).tag(TagEndOfFile).bytes, nullptr},
        {Stream().header().bytes, "Error reading print template x.prt (pcode 56)"},  // no end
    };
    for (const Case& c : cases) {
        host.messages.clear();
        auto t = read(c.bytes);
        if (!c.message) {
            EXPECT_TRUE(t);
            EXPECT_TRUE(host.messages.empty()) << host.lastText();
        } else {
            EXPECT_FALSE(t) << c.message;
            // A refusal must give exactly one message, so a general read error may not follow the
            // specific one.
            ASSERT_EQ(host.messages.size(), 1u) << c.message;
            EXPECT_EQ(host.lastText(), c.message);
        }
    }
}

TEST_F(TemplateFile, KindSpecificTagsAreRefusedOnOtherKinds) {
    // Most rows put one tag into an object of a kind that may not have it. The last rows keep a
    // suitable kind and break the content instead: a payload or string that is cut short, a wrong
    // tag in the tab list, and a tag that cannot stand directly in an object.
    struct Case {
        int16_t kind;
        std::vector<uint8_t> tagBytes;
        const char* message;
    } cases[] = {
        {ObjectRectangle, Stream().tag(TagTextFormat).bytes, "non-text object has text attributes"},
        {ObjectEllipse, Stream().tagString(TagString, "x").bytes, "non-text object has string"},
        {ObjectBitmap, Stream().tag32(TagTextId, 4).bytes, "non-text object has text attributes"},
        {ObjectPictureRef, Stream().tagString(TagContinuationTag, "t").bytes, "non-text object has text attributes"},
        {ObjectRectangle, Stream().tag16(TagContinuationBox, 1).bytes, "non-text object has text attributes"},
        {ObjectText, Stream().tag16(TagMapMode, 8).bytes, "non-metafile has mode"},
        {ObjectBitmap, Stream().tag16(TagExtentX, 8).bytes, "non-metafile has extent"},
        {ObjectLine, Stream().tag32(TagMetafileBits, 0).bytes, "non-metafile has metafile bits"},
        {ObjectRectangle, Stream().tag16(TagCornerWidth, 8).bytes, "Non round box has corner width"},
        {ObjectRectangle, Stream().tag16(TagCornerHeight, 8).bytes, "Non round box has corner height"},
        {ObjectMetafile, Stream().tag16(TagPictureKind, 1).bytes, "non-bitmap has bitmap type"},
        {ObjectMetafile, Stream().tag16(TagPictureWidth, 1).bytes, "non-bitmap has bitmap size"},
        {ObjectTextBox, Stream().tag32(TagPictureBytes, 0).bytes, "non-bitmap has bitmap bytes"},
        {ObjectTextBox, Stream().tag16(TagRefKind, 1).bytes, "non-reference has reference attributes"},
        {ObjectBitmap, Stream().tagString(TagDefaultFile, "f").bytes, "non-reference has reference attributes"},
        {ObjectMetafile, Stream().tag32(TagMetafileBits, 10).put16(1).bytes, "Error reading metafile bits"},
        {ObjectText, Stream().tag16(TagString, 40).bytes, "Couldn't read text object string"},
        {ObjectText, Stream().tag(TagTextFormat).tag16(TagTabCount, 1).tag(TagSize).bytes,
         "Bad pcode found in tab list."},
        {ObjectText, Stream().tag(TagFramed).bytes, "Missing end of object"},
    };
    for (const Case& c : cases) {
        Stream s;
        s.header().tag16(TagObjectCount, 1).object(c.kind);
        // The row's bytes go between the object's kind and its end tag. In the metafile row 10
        // bytes are announced and 2 given; with the two end tags only 6 follow, so the bits cannot
        // be read.
        s.bytes.insert(s.bytes.end(), c.tagBytes.begin(), c.tagBytes.end());
        s.tag(TagEndOfObject).tag(TagEndOfFile);
        EXPECT_EQ(refusal(s.bytes), c.message) << c.kind;
    }
}

TEST_F(TemplateFile, CountsAndStructureThatTheFileCannotHoldAreReadErrors) {
    // The common start of the message for damage that has no text of its own; the loop adds the
    // tag number and the closing bracket.
    const std::string general = "Error reading print template x.prt (pcode ";
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        // The tag being handled when the read gives up: 3 for a bad object count, 42 for a bad
        // page count. It is 27, the end of the file, when the fault can only be seen there, as
        // with a page that was never defined. The strings "padding" and "pad" merely put more
        // bytes behind the page count, so that the count itself is accepted.
        int pcode;
    } cases[] = {
        {"object kind 0", Stream().header().tag16(TagObjectCount, 1).object(0).tag(TagEndOfObject).tag(27).bytes, 7},
        {"object kind 13", Stream().header().tag16(TagObjectCount, 1).object(13).tag(TagEndOfObject).tag(27).bytes, 7},
        {"an object without its kind",
         Stream().header().tag16(TagObjectCount, 1).tag(TagLineFill).tag(TagEndOfObject).tag(27).bytes, 20},
        {"a negative object count", Stream().header().tag16(TagObjectCount, -1).tag(27).bytes, 3},
        {"more objects than bytes", Stream().header().tag16(TagObjectCount, 1000).object(1).tag(28).tag(27).bytes, 3},
        {"a second object list",
         Stream().header().tag16(TagObjectCount, 0).tag16(TagObjectCount, 1).object(1).tag(28).tag(27).bytes, 3},
        {"a page declared and never defined",
         Stream().header().tag16(TagPageCount, 2).tagString(TagDescription, "padding").tag(27).bytes, 27},
        {"a hole between pages",
         Stream().header().tag16(TagPageCount, 3).tag16(TagPageIndex, 2).tagString(TagPageName, "pad").tag(27).bytes,
         27},
        {"more pages than bytes", Stream().header().tag16(TagPageCount, 30000).tag(27).bytes, 42},
        {"no pages", Stream().header().tag16(TagPageCount, 0).tag(27).bytes, 42},
        {"fewer pages than defined",
         Stream().header().tag16(TagPageCount, 2).tag16(TagPageIndex, 1).tag16(TagPageCount, 1).tag(27).bytes, 42},
        {"a page index out of range", Stream().header().tag16(TagPageIndex, 1).tag(27).bytes, 43},
        {"more colours than bytes", Stream().header().tag16(TagCustomColors, 9000).put32(1).tag(27).bytes, 6},
        {"more tabs than bytes", Stream().header().tag(TagDefaultFormat).tag16(TagTabCount, 30000).tag(27).bytes, 18},
        {"a string longer than the file", Stream().header().tag16(TagDescription, 100).put16(27).bytes, 50},
        {"a negative string length", Stream().header().tag16(TagDescription, -2).tag(27).bytes, 50},
        {"picture bytes beyond the end",
         Stream().header().tag16(TagObjectCount, 1).object(10).tag32(TagPictureBytes, 1 << 30).tag(28).tag(27).bytes, 70},
        {"a face of 32 bytes", Stream().header().tag(TagDefaultFormat).tagString(TagFace, std::string(32, 'f')).tag(27).bytes,
         10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusal(c.bytes), general + std::to_string(c.pcode) + ")") << c.what;
    }

    // A page array grown for what the file declares; the thousand-and-first object is refused.
    Stream many;
    // Each object takes 6 bytes, 4 for its kind and 2 for its end, so the file is long enough for
    // its count. The refusal therefore comes from the limit of 1000 objects on a page and has its
    // own message.
    many.header().tag16(TagObjectCount, 1001);
    for (int i = 0; i < 1001; ++i)
        many.object(1).tag(TagEndOfObject);
    many.tag(TagEndOfFile);
    EXPECT_EQ(refusal(many.bytes), "Can't allocate object list");
}

TEST_F(TemplateFile, ReadingNormalisesWhatTheWriterWouldNotWriteBack) {
    Stream s;
    // A first indent of -360 with no left indent comes back as a left indent of 360 and a first
    // indent of 0.
    s.header().tag(TagDefaultFormat).tag16(TagFirstIndent, -360).tag16(TagDefTab, 100);
    s.tag(TagDefaultLineFill).tag16(TagHorizontalCells, 1).tag16(TagVerticalCells, 0x104);
    // The length 9 is needed because the text holds a zero byte: three letters, E9, the zero and
    // "tail". Without it the string would end at the zero and the cut made by the reader would go
    // untested.
    s.tagString(TagDescription, std::string("caf\xe9\0tail", 9));
    s.tag(TagEndOfFile);
    auto t = read(s.bytes);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->defaultFormat.leftIndent, 360);
    EXPECT_EQ(t->defaultFormat.firstIndent, 0);
    EXPECT_EQ(t->defaultLineFill.horizontalCells(), 0);  // one cell is no division
    EXPECT_EQ(t->defaultLineFill.verticalCells(), 4);    // the low eight bits
    EXPECT_EQ(t->description, "caf\xc3\xa9");            // Windows-1252, up to the zero byte
    // Once normalised, a template must not change again. This also covers the accented letter: if
    // the writer stored its two UTF-8 bytes, the next read would take them for two characters and
    // the bytes would differ.
    auto again = read(written(*t));
    ASSERT_TRUE(again);
    EXPECT_EQ(written(*again), written(*t));
}

TEST_F(TemplateFile, TheHeaderReaderStopsAtTheSheetType) {
    auto t = richTemplate();
    std::vector<uint8_t> bytes = written(*t);
    std::string system;
    FileHeader header;
    // The size 5 includes room for a closing zero, so four letters of "Dravik" fit. The header
    // record is not bound by that size and gets the full name.
    EXPECT_EQ(readTemplateHeader(bytes, &system, 5, &header), 1);
    EXPECT_EQ(system, "Drav");
    EXPECT_EQ(header.gameSystem.view(), "Dravik");
    EXPECT_EQ(header.description, "A sheet of two pages");
    EXPECT_EQ(header.level, 3);
    // The template does have a sheet type, "Lamplighter". It stays empty here because reading ends
    // at that tag, after the game system, level and description have been collected.
    EXPECT_TRUE(header.sheetType.empty());

    // Null is accepted for both results when only the answer matters. The answer is 0 for anything
    // that is not recognised as a template.
    EXPECT_EQ(readTemplateHeader(Stream().tag16(TagPageCount, 1).bytes, nullptr, 0, nullptr), 0);  // nothing known
    EXPECT_EQ(readTemplateHeader(Stream().tag32(TagMagic, 1).tag(27).bytes, nullptr, 0, nullptr), 0);
    EXPECT_EQ(readTemplateHeader(Stream().tag16(TagVersion, 4).tag(27).bytes, nullptr, 0, nullptr), 0);
    EXPECT_EQ(readTemplateHeader(Stream().tag32(TagMagic, TemplateMagic).bytes, nullptr, 0, nullptr), 0);  // short
    // Unlike the full reader, this one reports failures only through its result, so files of other
    // kinds can be tried without a message.
    EXPECT_TRUE(host.messages.empty());
}

// A folder of its own with a fresh settings store.
class TemplateSave : public TemplateFile {
protected:
    // Members are built in the order they are declared, so the store exists before its address is
    // handed over here. Moving previousStore_ above it would install a store that is not yet
    // constructed.
    TemplateSave() : previousStore_(setSettingsStore(&store)) {
        std::random_device random;
        // The random number keeps test runs that overlap from sharing, and deleting, the same
        // folder.
        root = fs::temp_directory_path() / ("scrivan-prt-" + std::to_string(random()));
        fs::create_directories(root);
    }
    ~TemplateSave() override {
        // With an error code remove_all reports a failure instead of throwing, and an exception
        // leaving a destructor would end the program.
        std::error_code error;
        fs::remove_all(root, error);
        // The old store goes back while the fixture's own still exists, since members are
        // destroyed only after this body.
        setSettingsStore(previousStore_);
    }
    std::string at(const std::string& name) const { return (root / name).string(); }

    MemorySettingsStore store;
    fs::path root;

private:
    SettingsStore* previousStore_;
};

TEST_F(TemplateSave, SavingReplacesTheFileAndRenamesTheTemplateOnlyOnSuccess) {
    auto t = richTemplate();
    // Untitled makes the save ask for a name even though the second argument is false. Modified is
    // set to see that a successful save clears it.
    t->flags |= TemplateModified | TemplateUntitled;
    FileChoice choice;
    // Chosen without an extension; the path checked below shows that ".prt" is added.
    choice.paths = {at("sheet")};
    host.queueFileChoice(choice);
    ASSERT_TRUE(savePrintTemplate(*t, false));  // untitled: the dialog asks
    ASSERT_EQ(host.fileDialogs.size(), 1u);
    EXPECT_EQ(host.fileDialogs[0].title, "Save Print Template");
    EXPECT_EQ(host.fileDialogs[0].filters[0].patterns, "*.prt");
    EXPECT_EQ(t->path, at("sheet.prt"));
    EXPECT_EQ(t->title, "sheet.prt");
    EXPECT_EQ(t->flags & (TemplateModified | TemplateUntitled), 0u);
    auto back = readPrintTemplateFile(at("sheet.prt"));
    ASSERT_TRUE(back);
    EXPECT_EQ(written(*back), written(*t));

    // A folder in the file's place: the final rename fails, the save fails, nothing changes.
    fs::create_directories(root / "taken.prt" / "inside");
    choice.paths = {at("taken.prt")};
    host.queueFileChoice(choice);
    // The save above cleared the flag, so it is set again to show that a failed save leaves it
    // standing.
    t->flags |= TemplateModified;
    host.messages.clear();
    // With true the dialog is shown even though the template now has a path.
    EXPECT_FALSE(savePrintTemplate(*t, true));
    EXPECT_EQ(t->path, at("sheet.prt"));
    EXPECT_EQ(t->title, "sheet.prt");
    EXPECT_TRUE(t->flags & TemplateModified);
    ASSERT_EQ(host.messages.size(), 1u);
    // A search that may only match at position 0, in other words a test of how the text begins.
    // The rest of the message is not compared.
    EXPECT_EQ(host.lastText().rfind("Unable to rename temporary file ", 0), 0u);
    // The inner folder would be gone if saving had cleared the target before the rename.
    EXPECT_TRUE(fs::is_directory(root / "taken.prt" / "inside"));

    // No temporary file can be made in a folder that does not exist: string 18 with the template's
    // title, as a warning, and nothing is written.
    choice.paths = {at("nodir/t.prt")};
    host.queueFileChoice(choice);
    host.messages.clear();
    EXPECT_FALSE(savePrintTemplate(*t, true));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.lastText(), "Unable to create character sheet sheet.prt.");
    EXPECT_EQ(host.messages[0].caption, "Warning");
    // The mask keeps only the part of the style that holds the icon, so other style bits do not
    // matter.
    EXPECT_EQ(host.messages[0].style & 0xF0, MsgIconWarning);
    EXPECT_EQ(t->path, at("sheet.prt"));
    EXPECT_FALSE(fs::exists(root / "nodir"));

    // A path longer than the program opens (260 characters, "sheet" and its extension within them)
    // is refused as opening refuses it; nothing is written.
    std::string tooLong = at("sheet");
    // The filler goes in front of the five letters of "sheet" and brings the path to 256
    // characters, 260 with ".prt". A start of 50 characters gets 206. The count is unsigned, so
    // the folder's own path has to be well short of 256.
    tooLong.insert(tooLong.size() - 5, 260 - tooLong.size() - 4, 'x');
    choice.paths = {tooLong};
    host.queueFileChoice(choice);
    host.messages.clear();
    EXPECT_FALSE(savePrintTemplate(*t, true));
    EXPECT_EQ(host.lastText(), "Names too long");
    EXPECT_FALSE(fs::exists(tooLong + ".prt"));
    EXPECT_EQ(t->path, at("sheet.prt"));

    // Cancel saves nothing; a titled template saves in place without asking.
    EXPECT_FALSE(savePrintTemplate(*t, true));
    size_t dialogs = host.fileDialogs.size();
    EXPECT_TRUE(savePrintTemplate(*t, false));
    EXPECT_EQ(host.fileDialogs.size(), dialogs);
}

TEST_F(TemplateSave, TheFileKindCheckKnowsTemplatesByTheirHeader) {
    // A copy, not a reference: installPrintServices changes the shared hooks, and the last line of
    // the test puts the earlier ones back for the tests that follow.
    SheetReadHooks saved = sheetReadHooks();
    installPrintServices();
    auto t = richTemplate();
    std::vector<uint8_t> bytes = written(*t);
    // The unnamed stream closes at the end of this statement, so the file is complete before it is
    // examined. Binary mode keeps line-end bytes from being converted, and the odd extension shows
    // that the content decides the kind.
    std::ofstream(at("any.name"), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<std::streamsize>(bytes.size()));
    std::string system;
    std::unique_ptr<FileHeader> header;
    EXPECT_EQ(getFileKind(at("any.name"), &system, 24, &header), FilePrintTemplate);
    EXPECT_EQ(system, "Dravik");
    ASSERT_TRUE(header);
    EXPECT_EQ(header->level, 3);
    sheetReadHooks() = saved;
}

TEST(TemplateText, TheTextFormPacksBackToTheSameBytes) {
    auto t = richTemplate();
    // Chosen to strain the text form: spaces at the start and end of lines, a tab, quotes, a
    // backslash, and a line ">>" that would close a block if it were not escaped.
    t->pages[0]->objects[0]->text = "  indented\r\n\ttab \"quoted\" back\\slash \r\n>>\r\nlast ";
    t->pages[1]->objects[0]->text = "one line";
    std::vector<uint8_t> bytes = written(*t);
    std::string error;
    std::optional<std::string> text = templateBytesToText(bytes, error);
    ASSERT_TRUE(text) << error;
    // Pages are numbered from 0 here, so this is the second page, the continuation page.
    EXPECT_NE(text->find("\n\npage 1\n  pagekind 1\n"), std::string::npos);
    // No file loader is given, so the text has to hold the picture and metafile bytes itself.
    std::optional<std::vector<uint8_t>> packed = templateTextToBytes(*text, nullptr, error);
    ASSERT_TRUE(packed) << error;
    EXPECT_EQ(*packed, bytes);

    // A block of lines is joined by CR LF; its indentation is not part of it.
    std::string block = "object 7\n  text <<\n    @bold\n    Name:\\t%Name%\n  >>\nendobject\n";
    // The doubled backslash puts a backslash and a "t" into the block, which packing turns into a
    // real tab.
    packed = templateTextToBytes(block, nullptr, error);
    ASSERT_TRUE(packed) << error;
    std::string expected = "@bold\r\nName:\t%Name%";
    // Cuts out the text alone: 8 bytes stand before it (object tag, kind, text tag and length, 2
    // each) and the 2 of the end-of-object tag after it.
    EXPECT_EQ(std::string(packed->begin() + 8, packed->end() - 2), expected);
}

TEST(TemplateText, LinesThatMakeNoTagAreErrorsWithTheirNumber) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"magic 1\n# a comment\nnosuchtag", "line 3: no tag is called nosuchtag"},
        {"level 32768", "line 1: expected 1 16-bit number"},
        {"twips 1 2 3", "line 1: expected 4 16-bit numbers"},
        {"level 1 2", "line 1: too many numbers"},
        {"framed yes", "line 1: nothing may follow framed"},
        {"text <<\nnever ended", "line 2: the block has no line \">>\""},
        {"text \"open", "line 1: expected a quoted string or \"<<\""},
        {"text \"bad \\q\"", "line 1: expected a quoted string or \"<<\""},
        {"picture 0a0", "line 1: hexadecimal bytes come in pairs of digits"},
        {"picture file \"missing.png\"", "line 1: cannot read missing.png"},
    };
    // Finds no file at all, so the row with "missing.png" fails in the loader and not in the
    // parsing of the line.
    TemplateFileLoader none = [](const std::string&) { return std::optional<std::vector<uint8_t>>(); };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(templateTextToBytes(c.text, none, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    std::string error;
    // Returns the file's name as its content, so the packed bytes can be predicted without a file
    // on disk.
    TemplateFileLoader one = [](const std::string& name) {
        return std::optional<std::vector<uint8_t>>(std::vector<uint8_t>(name.begin(), name.end()));
    };
    std::optional<std::vector<uint8_t>> bytes = templateTextToBytes("picture file \"ab\"\nlinecolor 0xff0000", one, error);
    ASSERT_TRUE(bytes) << error;
    // Tag 70 with a 32-bit length of 2 and the bytes "ab", then tag 25 with the colour, low byte
    // first.
    EXPECT_EQ(*bytes, (std::vector<uint8_t>{70, 0, 2, 0, 0, 0, 'a', 'b', 25, 0, 0, 0, 0xFF, 0}));
    // Nine bytes are announced and one follows.
    EXPECT_FALSE(templateBytesToText(std::vector<uint8_t>{70, 0, 9, 0, 0, 0, 1}, error));
    EXPECT_EQ(error, "the file ends inside the payload of picture");
}

TEST(TemplateRecords, ArraysGrowWithinTheirLimits) {
    auto t = newPrintTemplate();
    // The capacity is a number kept beside the vector, so the test sets both to 5 to have them
    // agree. The four added entries are null pointers; only pages[0] may be used below.
    t->pageCapacity = 5;
    t->pages.resize(5);
    EXPECT_TRUE(ensurePageCapacity(*t, 6));
    EXPECT_EQ(t->pageCapacity, 9);

    TemplatePage& page = *t->pages[0];
    // Growth leaves room to spare, 126 for a request of 101, but is capped: 990 gives 1000, the
    // most a page can have, and 1001 is refused.
    EXPECT_TRUE(ensureObjectCapacity(page, 101));
    EXPECT_EQ(page.objectCapacity, 126);
    EXPECT_TRUE(ensureObjectCapacity(page, 990));
    EXPECT_EQ(page.objectCapacity, 1000);
    EXPECT_TRUE(ensureObjectCapacity(page, 1000));
    EXPECT_FALSE(ensureObjectCapacity(page, 1001));
}

TEST(TemplateRecords, PagesAreFoundWithoutCaseAndObjectsMeasuredForTheDevice) {
    auto t = newPrintTemplate();
    t->title = "sheet.prt";
    t->pages.push_back(newTemplatePage("Skills Page"));
    EXPECT_EQ(findPageByName(*t, "SKILLS page"), t->pages[1].get());
    // The whole name has to match; the beginning of one is not enough.
    EXPECT_EQ(findPageByName(*t, "Skills"), nullptr);
    t->currentPageIndex = 1;
    EXPECT_EQ(templateWindowTitle(*t), "sheet.prt: Skills Page");

    ObjectPointer line = newTemplateObject(*t, ObjectHorizontalLine);
    // The first edge is deliberately larger than the third, as when a line is drawn from right to
    // left. The device edges keep that order and only the bounds are sorted.
    line->twips = {1500, 300, 150, 300};
    line->lineFill.penTwips = 45;
    t->pages[1]->objects.push_back(line);
    // At 96 dots an inch across, a pixel is 15 twips: 1500 gives 100, 150 gives 10 and the pen's
    // 45 gives 3. At 192 down, 300 twips give 40.
    measureTemplate(*t, 96, 192);
    EXPECT_EQ(line->device, (DeviceRect{100, 40, 10, 40}));
    EXPECT_EQ(line->lineFill.penPixels, 3);
    // Sorted, the edges are 10, 40, 100, 40. One more on the right and bottom makes 101 and 41,
    // and 2 on each side gives 8, 38, 103, 43.
    EXPECT_EQ(line->bounds, (DeviceRect{8, 38, 103, 43}));  // normalised, one larger, grown by 5 / 2
    line->device.left = -7;
    // No resolution is passed, so the call depends on the measureTemplate before it. At 15 twips a
    // pixel, -7 becomes -105.
    objectToTwips(*t, *line);
    EXPECT_EQ(line->twips[0], -105);  // truncated toward zero
    // Both text kinds draw from one counter in the template, while the horizontal line made
    // earlier used no number. Objects of other kinds keep 0.
    EXPECT_EQ(newTemplateObject(*t, ObjectText)->textId, 1);
    EXPECT_EQ(newTemplateObject(*t, ObjectTextBox)->textId, 2);
    EXPECT_EQ(newTemplateObject(*t, ObjectRectangle)->textId, 0);
}

}  // namespace
}  // namespace scrivan
