// The print-template editor's model: hit testing of frames, fills and thin diagonal lines,
// snapping and geometry, format commands and the common format of a selection, page edits with
// their background references, alignment, sizes and duplicates with fresh text ids.
#include <gtest/gtest.h>

#include <algorithm>

#include "print/template_arrange.h"
#include "print/template_editing.h"
#include "print/template_formats.h"
#include "print/template_page_edits.h"
#include "print/template_reader.h"
#include "print/template_writer.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

// A template measured at 1440 pixels per inch, so that pixels and twips are the same numbers.
struct EditorFixture : ::testing::Test {
    // The new template comes with one page, "Page 1", which is the current one. The editor tools
    // are shared by the whole program, so they are reset here; otherwise one test's snapping would
    // carry over into the next.
    EditorFixture() : tmpl(newPrintTemplate()) {
        tmpl->resolutionX = tmpl->resolutionY = 1440;
        tmpl->defaultLineFill = {LineFramed, 1, 1, 0, 0xFFFFFF};
        editorTools() = EditorTools{};
    }
    // Puts an object on the current page directly, without the editor's commands: it is neither
    // selected nor does it mark the template as modified. Tests rely on both when they check
    // selection and modification.
    TemplateObject& add(int kind, DeviceRect r, uint32_t lineFlags = LineFramed, int16_t pen = 1) {
        ObjectPointer o = newTemplateObject(*tmpl, kind);
        o->lineFill.flags = lineFlags;
        o->lineFill.penTwips = pen;
        o->twips = {r.left, r.top, r.right, r.bottom};
        // Device coordinates are derived from the twips, so the twips must be set first.
        objectToDevice(*tmpl, *o);
        // The page shares ownership of the object, so the returned reference stays valid after the
        // local pointer goes and as the page's list grows.
        tmpl->currentPage()->objects.push_back(o);
        return *o;
    }
    TemplatePage& page() { return *tmpl->currentPage(); }
    // Appends the page without making it current. Without a background name the page's background
    // stays unset, which is not the same as an empty name.
    TemplatePage& addPage(const std::string& name, int kind = PageNormal, const char* background = nullptr) {
        auto p = newTemplatePage(name);
        p->kind = kind;
        if (background)
            p->background = background;
        tmpl->pages.push_back(std::move(p));
        return *tmpl->pages.back();
    }
    // Gives the object under a point, or null, whether it was hit on its body or on a handle.
    const TemplateObject* hit(int x, int y) {
        auto found = hitTestObject(*tmpl, {x, y});
        return found ? found->object : nullptr;
    }
    std::unique_ptr<PrintTemplate> tmpl;
};

TEST_F(EditorFixture, UnfilledShapesAreHitOnTheirFrameAndFilledOnesInside) {
    TemplateObject& frame = add(ObjectRectangle, {100, 100, 200, 200}, LineFramed, 3);
    TemplateObject& filled = add(ObjectRectangle, {300, 100, 400, 200}, LineFramed | LineFilled, 3);
    TemplateObject& ring = add(ObjectEllipse, {500, 100, 600, 200}, LineFramed, 3);
    TemplateObject& round = add(ObjectRoundRect, {700, 100, 800, 200}, LineFramed, 3);
    EXPECT_EQ(hit(100, 150), &frame);
    // The right edge is at 200; a pen of three pixels reaches one pixel to either side, so 201
    // still counts.
    EXPECT_EQ(hit(201, 150), &frame);
    EXPECT_EQ(hit(150, 150), nullptr);
    EXPECT_EQ(hit(350, 150), &filled);
    // The middle of the top side is a point the ellipse passes through, unlike the centre and the
    // corner tried next.
    EXPECT_EQ(hit(550, 100), &ring);
    EXPECT_EQ(hit(550, 150), nullptr);
    EXPECT_EQ(hit(501, 101), nullptr) << "the corner outside the ellipse";
    EXPECT_EQ(hit(750, 100), &round);
    EXPECT_EQ(hit(700, 100), nullptr) << "outside the rounded corner";
    EXPECT_EQ(hit(750, 150), nullptr);
}

TEST_F(EditorFixture, ThinLinesAreHitWithinTheirPen) {
    TemplateObject& diagonal = add(ObjectLine, {100, 100, 200, 200}, 0, 1);
    TemplateObject& across = add(ObjectHorizontalLine, {300, 100, 400, 100}, 0, 1);
    // This line runs from right to left and falls 50 over a width of 100, so at x 550 it passes
    // through y 125. The point six pixels lower misses.
    TemplateObject& backwards = add(ObjectLine, {600, 100, 500, 150}, 0, 1);
    EXPECT_EQ(hit(150, 150), &diagonal);
    // One pixel beside the diagonal is about 0.7 from it and still a hit; at 154 the distance is
    // about 2.8, and that misses.
    EXPECT_EQ(hit(151, 150), &diagonal);
    EXPECT_EQ(hit(154, 150), nullptr);
    EXPECT_EQ(hit(140, 160), nullptr);
    EXPECT_EQ(hit(350, 100), &across);
    EXPECT_EQ(hit(350, 101), nullptr) << "a pen of one pixel has no half width";
    EXPECT_EQ(hit(550, 125), &backwards);
    EXPECT_EQ(hit(550, 131), nullptr);
}

TEST_F(EditorFixture, HandlesOfSelectedObjectsComeFirstWithTheOppositeCornerAsAnchor) {
    TemplateObject& box = add(ObjectRectangle, {100, 100, 200, 200}, LineFilled);
    TemplateObject& line = add(ObjectLine, {300, 300, 250, 400});
    // The point is inside the filled box and next to its corner, so the object is found, but not
    // as a handle.
    auto plain = hitTestObject(*tmpl, {199, 199});
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->onHandle) << "unselected: no handles";
    setSelected(box, true);
    setSelected(line, true);
    // The point is one and two pixels off the corner at 200,200. The result gives the handle's
    // exact position, not the mouse point.
    auto corner = hitTestObject(*tmpl, {201, 198});
    ASSERT_TRUE(corner && corner->onHandle);
    EXPECT_EQ(corner->object, &box);
    EXPECT_EQ(corner->handle, (DevicePoint{200, 200}));
    EXPECT_EQ(corner->anchor, (DevicePoint{100, 100}));
    // The line's handles are its two ends, so near one end the anchor is the other end and not a
    // corner of a sorted rectangle.
    auto end = hitTestObject(*tmpl, {251, 399});
    ASSERT_TRUE(end && end->onHandle);
    EXPECT_EQ(end->anchor, (DevicePoint{300, 300}));
}

TEST_F(EditorFixture, SnappingRoundsTowardZeroAndGeometryKeepsLineDirections) {
    editorTools().snapToGrid = true;
    // The snapped values are multiples of four. Rounding toward zero takes -5 to -4, where
    // rounding down would give -8.
    EXPECT_EQ(snapToGrid({13, 13}), (DevicePoint{12, 12}));
    EXPECT_EQ(snapToGrid({-5, 7}), (DevicePoint{-4, 4}));
    editorTools().snapToGrid = false;
    EXPECT_EQ(snapToGrid({13, 13}), (DevicePoint{13, 13}));

    // A line keeps its start and end as dragged, even with the left value greater than the right;
    // sorting them would turn it into a different line.
    TemplateObject* line = createObject(*tmpl, ObjectLine, {400, 100}, {300, 250}, false);
    EXPECT_EQ(line->device, (DeviceRect{400, 100, 300, 250}));
    // A horizontal line takes its height from the start point: the 70 of the end point is dropped
    // for 20.
    TemplateObject* across = createObject(*tmpl, ObjectHorizontalLine, {10, 20}, {90, 70}, false);
    EXPECT_EQ(across->device, (DeviceRect{10, 20, 90, 20}));
    // The drag goes 60 to the left and 200 down. Squared, the side is the 60 of the width,
    // measured from the start, and the edges come out in order: 40 to 100 and 100 to 160.
    TemplateObject* square = createObject(*tmpl, ObjectEllipse, {100, 100}, {40, 300}, true);
    EXPECT_EQ(square->device, (DeviceRect{40, 100, 100, 160}));
    EXPECT_EQ(square->twips, (std::array<int32_t, 4>{40, 100, 100, 160}));
    EXPECT_EQ(selectedCount(*tmpl), 1) << "a new object is the only one selected";
    EXPECT_TRUE(square->flags & ObjectSelected);
}

TEST_F(EditorFixture, MetafileSizesAreClampedAndNeverDivideByZero) {
    TemplateObject& meta = add(ObjectMetafile, {0, 0, 10, 10});
    // In mode 6 extents pass through as twips; in mode 3, 2540 units make 1440 twips. Zero is
    // raised to 1 and 99999 cut to 32767, so a later division by the size has no zero to meet. An
    // unknown mode gives no size at all.
    struct Case {
        int mode, x, y;
        std::optional<DevicePoint> size;
    } cases[] = {
        {6, 500, 700, DevicePoint{500, 700}}, {3, 2540, 5080, DevicePoint{1440, 2880}},
        {8, -100, 0, DevicePoint{2880, 2880}}, {8, -200, 100, DevicePoint{1, 2880}},
        {7, 0, 0, DevicePoint{2880, 2880}},    {6, 0, 99999, DevicePoint{1, 32767}},
        {9, 10, 10, std::nullopt},
    };
    // Each round sets all three fields again, so no case depends on the one before it.
    for (const Case& c : cases) {
        meta.mapMode = c.mode;
        meta.extentX = c.x;
        meta.extentY = c.y;
        EXPECT_EQ(metafileSizeTwips(*tmpl, meta), c.size) << c.mode << " " << c.x << " " << c.y;
    }
}

TEST_F(EditorFixture, ASquaredMetafileKeepsItsProportionsWithinTheIntegerRange) {
    TemplateObject& meta = add(ObjectMetafile, {0, 0, 10, 10});
    meta.mapMode = 6;
    meta.extentX = 2;
    meta.extentY = 3;
    // The width of the drag rules: 100 wide at proportions of 2 to 3 makes 150 high, so the bottom
    // is 20 + 150 = 170 and the dragged bottom of 50 is ignored.
    setObjectGeometry(*tmpl, meta, {10, 20}, {110, 50}, true);
    EXPECT_EQ(meta.device, (DeviceRect{10, 20, 110, 170}));
    meta.extentX = 1;
    meta.extentY = 99999;  // 1 by 32767 twips: squared, a wide drag reaches far past the integer range
    // Multiplying this width by 32767 gives about 32.8 thousand million, more than 32 bits hold.
    // Both the right and the bottom edge must end at 32767 instead of wrapping round.
    setObjectGeometry(*tmpl, meta, {0, 100}, {1000000, 200}, true);
    EXPECT_EQ(meta.device, (DeviceRect{0, 100, 32767, 32767})) << "the bottom stops at the page's limit";
}

TEST_F(EditorFixture, FormatCommandsGoToTheSelectionOrTheDefaults) {
    TemplateObject& box = add(ObjectRectangle, {0, 0, 100, 100});
    TemplateObject& text = add(ObjectText, {200, 0, 300, 100});
    // The three steps of a format command are to take a working format, change it by the command,
    // and apply it. With nothing selected it starts from the template's defaults and returns
    // there, which does not count as a modification.
    WorkingFormat w = workingFormat(*tmpl);
    ASSERT_TRUE(changeWorkingFormat(FmtBold, w, 1440));
    EXPECT_TRUE(applyFormatToSelection(*tmpl, FmtBold, w));
    EXPECT_TRUE(tmpl->defaultFormat.style & TextBold) << "nothing selected: the defaults";
    EXPECT_EQ(text.textFormat.style, 0);
    EXPECT_FALSE(isModified(*tmpl));

    setSelected(box, true);
    setSelected(text, true);
    // Taken again now that objects are selected, so it no longer starts from the defaults that
    // just became bold.
    w = workingFormat(*tmpl);
    changeWorkingFormat(FmtItalic, w, 1440);
    EXPECT_TRUE(applyFormatToSelection(*tmpl, FmtItalic, w));
    EXPECT_EQ(text.textFormat.style, TextItalic) << "bold stays with the defaults only";
    EXPECT_EQ(box.textFormat.style, 0) << "text commands pass other kinds";
    // Fill belongs to the line format, which both kinds take, so this command reaches the
    // rectangle as well as the text.
    w = workingFormat(*tmpl);
    changeWorkingFormat(FmtFilled, w, 1440);
    applyFormatToSelection(*tmpl, FmtFilled, w);
    EXPECT_TRUE(box.lineFill.filled() && text.lineFill.filled());
    EXPECT_TRUE(isModified(*tmpl));
}

TEST_F(EditorFixture, CommonFormatFallsBackToTheDefaultsWhereTheSelectionDiffers) {
    // A default pen unlike both the 20 and the 40 of the rectangles makes a fallback to the
    // default visible.
    tmpl->defaultLineFill.penTwips = 5;
    TemplateObject& t1 = add(ObjectText, {0, 200, 100, 300});
    TemplateObject& t2 = add(ObjectText, {0, 400, 100, 500});
    TemplateObject& a = add(ObjectRectangle, {0, 0, 100, 100}, LineFramed, 20);
    TemplateObject& b = add(ObjectRectangle, {200, 0, 300, 100}, LineFramed, 40);
    t1.textFormat.face = "Serif";
    t2.textFormat.face = "SERIF";
    t1.textFormat.size = 200;
    t2.textFormat.size = 240;
    // The positions agree and only the kinds differ, which is enough for the two lists to count as
    // different.
    t1.textFormat.tabs = {{720, 0}};
    t2.textFormat.tabs = {{720, 1}};
    tmpl->defaultFormat.tabs = {{100, 3}};
    for (TemplateObject* o : {&a, &b, &t1, &t2})
        setSelected(*o, true);
    EditorTools tools;
    // The menu ticks no value the objects differ in (pens 20 and 40, sizes 10 and 12 points), not
    // even the default's; those they share are ticked.
    EXPECT_FALSE(editorMenuState(*tmpl, tools, FmtHairline).checked);
    // Sizes are in twips, 20 to the point: 200 is 10 points and 240 is 12. "Other" is not ticked
    // either, as there is no one shared value to call other.
    for (int command : {int{FmtPenOther}, FmtSize6 + 3, FmtSize6 + 4, int{FmtSizeOther}})  // 10 and 12 points
        EXPECT_FALSE(editorMenuState(*tmpl, tools, command).checked) << command;
    EXPECT_TRUE(editorMenuState(*tmpl, tools, FmtPlain).checked);
    EXPECT_TRUE(editorMenuState(*tmpl, tools, FmtLeft).checked);
    EXPECT_TRUE(editorMenuState(*tmpl, tools, FmtFramed).checked);
    WorkingFormat w = commonSelectionFormat(*tmpl);
    EXPECT_EQ(w.text.face.view(), "Serif") << "faces compare without case";
    EXPECT_EQ(w.text.tabs.size(), 1u);
    EXPECT_EQ(w.text.tabs[0].kind, 3) << "tab kinds differ: the default's stops";
    // This command sets 40 twips, two points. One rectangle goes from 20 to 40 and the other has
    // that pen already.
    changeWorkingFormat(FmtPen2, w, 1440);
    applyFormatToSelection(*tmpl, FmtPen2, w);
    EXPECT_EQ(a.lineFill.penTwips, 40);
    EXPECT_EQ(b.lineFill.penTwips, 40);
}

// Bold, Italic and Underline over several objects do what their tick says, bit by bit: a style the
// objects share is ticked and taken off all of them, whatever other bits they differ in; one they
// differ in is unticked and put on all. A shape selected first lends no text format.
TEST_F(EditorFixture, AStyleToggleOverSeveralObjectsFollowsItsTick) {
    // The styles are bits: bold 1, italic 2, underline 4. In the first case all four have
    // underline, so it comes off and 7 becomes 3. In the fourth, italic is missing from two, so it
    // goes on all and 1 becomes 3.
    const struct {
        int command;
        std::vector<int16_t> before, after;
        bool shapeFirst;
    } cases[] = {
        {FmtUnderline, {4, 4, 6, 7}, {0, 0, 2, 3}, false},
        {FmtItalic, {3, 2}, {1, 0}, false},
        {FmtBold, {1, 3}, {0, 2}, true},
        {FmtItalic, {2, 0, 1}, {2, 2, 3}, false},
        {FmtUnderline, {4, 0}, {4, 4}, true},
    };
    EditorTools tools;
    // Whatever the defaults' style: a style the objects differ in does not fall back to it.
    for (const auto& c : cases)
      for (int16_t defaults : {int16_t{0}, int16_t{TextBold | TextItalic | TextUnderline}}) {
        // A new template for each round keeps earlier objects out of the selection. The fixture's
        // constructor ran just once for this test, so the resolution has to be set again.
        tmpl = newPrintTemplate();
        tmpl->resolutionX = tmpl->resolutionY = 1440;
        tmpl->defaultFormat.style = defaults;
        if (c.shapeFirst)
            setSelected(add(ObjectRectangle, {0, 0, 100, 100}), true);
        std::vector<TemplateObject*> texts;
        for (size_t i = 0; i < c.before.size(); ++i) {
            // Text and text boxes alternate, so a case covers both kinds, and each object stands
            // 200 below the last without overlapping it.
            TemplateObject& text = add(i % 2 ? ObjectTextBox : ObjectText, {0, 200 + 200 * int(i), 100, 300 + 200 * int(i)});
            text.textFormat.style = c.before[i];
            setSelected(text, true);
            texts.push_back(&text);
        }
        int bit = c.command == FmtBold ? TextBold : c.command == FmtItalic ? TextItalic : TextUnderline;
        // Works out the expected tick from the case's data: a style is shared when no object lacks
        // it.
        bool shared = std::all_of(c.before.begin(), c.before.end(), [&](int16_t s) { return s & bit; });
        EXPECT_EQ(editorMenuState(*tmpl, tools, c.command).checked, shared) << c.command;
        // Unlike the plain working format, this one is told the command, so the toggle can start
        // from whether the selection shares that style.
        WorkingFormat w = commandWorkingFormat(*tmpl, c.command);
        ASSERT_TRUE(changeWorkingFormat(c.command, w, 1440));
        EXPECT_TRUE(applyFormatToSelection(*tmpl, c.command, w));
        for (size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(texts[i]->textFormat.style, c.after[i]) << c.command << " object " << i << " defaults " << defaults;
        // A style taken off is now on no object and one put on is on all of them, so the tick is
        // the reverse of what it was.
        EXPECT_EQ(editorMenuState(*tmpl, tools, c.command).checked, !shared) << "the tick turns";
    }
}

// Framed, Filled and Ruled over objects that differ in them are unticked, whatever the defaults,
// and put on every object; shared, they are ticked and taken off every object.
TEST_F(EditorFixture, ALineToggleOverSeveralObjectsFollowsItsTick) {
    // All three flags are on in the defaults, so a wrong fallback to them would show as a tick on
    // Framed or Ruled.
    tmpl->defaultLineFill.flags = LineFramed | LineFilled | LineRuled;
    TemplateObject& framed = add(ObjectRectangle, {0, 0, 100, 100}, LineFramed | LineFilled);
    TemplateObject& bare = add(ObjectText, {200, 0, 300, 100}, LineFilled);
    setSelected(framed, true);
    setSelected(bare, true);
    EditorTools tools;
    // The two objects share only Filled. Framed is on one of them and Ruled on neither, so both go
    // on, Filled comes off, and each object ends with Framed and Ruled.
    for (int command : {int{FmtFramed}, int{FmtFilled}, int{FmtRuled}}) {
        bool shared = command == FmtFilled;
        EXPECT_EQ(editorMenuState(*tmpl, tools, command).checked, shared) << command;
        WorkingFormat w = commandWorkingFormat(*tmpl, command);
        ASSERT_TRUE(changeWorkingFormat(command, w, 1440));
        applyFormatToSelection(*tmpl, command, w);
    }
    for (TemplateObject* o : {&framed, &bare})
        EXPECT_EQ(o->lineFill.flags & (LineFramed | LineFilled | LineRuled), uint32_t{LineFramed | LineRuled});
}

// A stop set goes in order and says where it stands, also when the list has to grow for it; one at
// a listed position changes that stop's kind only.
TEST(TabStops, ASetStopSaysWhereItStands) {
    // Room for one stop can force the list to move when the second is inserted; room for eight
    // does not. The returned index must be right either way.
    for (size_t room : {size_t{1}, size_t{8}}) {
        std::vector<TabStop> tabs;
        tabs.reserve(room);
        tabs.push_back({1440, 0});
        // 720 goes before 1440 and returns 0; 2880 goes last and returns 2; 1440 is there already,
        // so index 1 comes back and the list stays at three stops.
        EXPECT_EQ(setTabStop(tabs, {720, 1}), 0u) << room;
        EXPECT_EQ(setTabStop(tabs, {2880, 0}), 2u) << room;
        EXPECT_EQ(setTabStop(tabs, {1440, 3}), 1u) << room;
        ASSERT_EQ(tabs.size(), 3u);
        EXPECT_EQ(tabs[0].position, 720);
        EXPECT_EQ(tabs[1].kind, 3);
        EXPECT_EQ(tabs[2].position, 2880);
    }
}

// Tab stops set in Text Properties over objects whose stops differ join each object's own list;
// a stop cleared leaves each, Clear All empties them, and the changes are taken in turn.
TEST_F(EditorFixture, TabStopsSetOverObjectsWhoseStopsDifferJoinEachOnesOwn) {
    TemplateObject& fixed = add(ObjectText, {0, 0, 100, 100});
    TemplateObject& marks = add(ObjectTextBox, {0, 200, 100, 300});
    TemplateObject& plain = add(ObjectText, {0, 400, 100, 500});
    fixed.textFormat.tabs = {{1111, 2}, {-501, 3}};
    marks.textFormat.tabs = {{-200, 1}};
    for (TemplateObject* o : {&fixed, &marks, &plain})
        setSelected(*o, true);
    // Turns the stops into plain pairs, so that position and kind are compared together and in
    // list order.
    auto positions = [](const TemplateObject& o) {
        std::vector<std::pair<int, int>> out;
        for (const TabStop& s : o.textFormat.tabs)
            out.emplace_back(s.position, s.kind);
        return out;
    };
    using Stops = std::vector<std::pair<int, int>>;
    WorkingFormat w = dialogWorkingFormat(*tmpl);
    w.text.tabs = {{1701, 0}};  // what the dialog's own list holds: the one stop set
    EXPECT_TRUE(applyFormatItems(*tmpl, ItemTabs, w, nullptr) && positions(marks) == (Stops{{1701, 0}}))
        << "without the edits the list is every object's (one record, or objects that agree)";
    // The call above replaced each object's list, so the differing lists are set up again before
    // the edits are tried.
    fixed.textFormat.tabs = {{1111, 2}, {-501, 3}};
    marks.textFormat.tabs = {{-200, 1}};
    plain.textFormat.tabs.clear();

    // With edits given, each object's own list is changed by them. A new stop is placed among
    // those already there without sorting them anew, so 1111 stays ahead of -501.
    TabStopEdits set = {{TabStopEdit::Set, {1701, 0}}};
    EXPECT_TRUE(applyFormatItems(*tmpl, ItemTabs, w, &set));
    EXPECT_EQ(positions(fixed), (Stops{{1111, 2}, {-501, 3}, {1701, 0}}));
    EXPECT_EQ(positions(marks), (Stops{{-200, 1}, {1701, 0}}));
    EXPECT_EQ(positions(plain), (Stops{{1701, 0}}));
    // Clears the mark left by the change above, so the next check sees just the repeated call.
    tmpl->flags &= ~TemplateModified;
    EXPECT_FALSE(applyFormatItems(*tmpl, ItemTabs, w, &set)) << "set again: nothing changes";
    EXPECT_FALSE(isModified(*tmpl));

    // The kind of a stop one object has already, then the new stop cleared again.
    TabStopEdits edits = {{TabStopEdit::Set, {-200, 3}}, {TabStopEdit::Clear, {1701, 0}}};
    // The working format still lists 1701, yet no object keeps that stop: when edits are given,
    // they decide and not the list. Setting -200 changes the kind on the object that has it and
    // adds the stop to the other two.
    EXPECT_TRUE(applyFormatItems(*tmpl, ItemTabs, w, &edits));
    EXPECT_EQ(positions(fixed), (Stops{{-200, 3}, {1111, 2}, {-501, 3}}));
    EXPECT_EQ(positions(marks), (Stops{{-200, 3}}));
    EXPECT_EQ(positions(plain), (Stops{{-200, 3}}));

    // The order counts: clearing first and then setting leaves the one new stop, while the reverse
    // would leave none.
    edits = {{TabStopEdit::ClearAll, {}}, {TabStopEdit::Set, {720, 1}}};
    EXPECT_TRUE(applyFormatItems(*tmpl, ItemTabs | ItemAlignment, w, &edits));
    for (TemplateObject* o : {&fixed, &marks, &plain})
        EXPECT_EQ(positions(*o), (Stops{{720, 1}}));
}

// A format dialog over several objects: the items they differ in are mixed, and each object takes
// only the items changed in the dialog; nothing changed, nothing is touched or marked.
TEST_F(EditorFixture, EachSelectedObjectTakesOnlyTheItemsChangedInADialog) {
    TemplateObject& t1 = add(ObjectText, {0, 0, 100, 100});
    TemplateObject& t2 = add(ObjectTextBox, {0, 200, 100, 300});
    // A line has no text, but it takes part in the comparison of the line formats: its pen of 15
    // against the others' 1 makes the pen a mixed item.
    TemplateObject& line = add(ObjectLine, {0, 400, 100, 400}, 0, 15);
    t1.textFormat.face = "Garamond Premier Pro";
    t1.textFormat.size = 210;
    t1.textFormat.style = TextItalic;
    t1.textFormat.tabs = {{333, 0}, {-200, 1}};
    t2.textFormat.face = "Liberation Serif";
    t2.textFormat.size = 180;
    t2.textFormat.alignment = 2;
    t1.lineFill.fillColor = 0xe0f0d0;
    line.lineFill.lineColor = 0x336699;
    for (TemplateObject* o : {&t1, &t2, &line})
        setSelected(*o, true);
    FormatItems mixed = mixedItems(*tmpl);
    for (FormatItems item : {ItemFace, ItemSize, ItemItalic, ItemTabs, ItemAlignment, ItemPen, ItemFillColor, ItemLineColor})
        EXPECT_TRUE(mixed & item) << item;
    // These items agree in the text objects, so they are not mixed, though other bits of the same
    // style field are.
    EXPECT_FALSE(mixed & (ItemBold | ItemDefTab | ItemColumns));

    const TextProperties before1 = t1.textFormat, before2 = t2.textFormat;
    WorkingFormat w = dialogWorkingFormat(*tmpl);
    EXPECT_EQ(w.text.face.view(), "Garamond Premier Pro") << "the first text object's";
    // With no item marked as changed the values in the working format are ignored, even where they
    // differ from the objects'.
    EXPECT_FALSE(applyFormatItems(*tmpl, 0, w));
    EXPECT_FALSE(isModified(*tmpl));
    // The style now lacks italic, but only bold is passed as changed below. The first text must
    // therefore keep its italic bit, and the whole field must not be copied over.
    w.text.style = TextBold;
    w.lineFill.lineColor = 0x0000FF;
    EXPECT_TRUE(applyFormatItems(*tmpl, ItemBold | ItemLineColor, w));
    EXPECT_TRUE(isModified(*tmpl));
    EXPECT_EQ(t1.textFormat.style, TextBold | TextItalic) << "italic was not changed";
    EXPECT_EQ(t2.textFormat.style, TextBold);
    EXPECT_EQ(t1.textFormat.face.view(), before1.face.view());
    EXPECT_EQ(t2.textFormat.size, before2.size);
    EXPECT_EQ(t1.textFormat.tabs.size(), 2u);
    EXPECT_EQ(t2.textFormat.alignment, 2);
    EXPECT_EQ(t1.lineFill.fillColor, 0xe0f0d0u);
    EXPECT_EQ(line.lineFill.penTwips, 15);
    // The line colour belongs to the line format, so the plain line takes it along with the two
    // texts.
    for (TemplateObject* o : {&t1, &t2, &line})
        EXPECT_EQ(o->lineFill.lineColor, 0x0000FFu);
}

// Copy Formats takes one object's formats as the defaults; Paste Formats gives them to the selection,
// the text format only to text kinds.
TEST_F(EditorFixture, PastedFormatsAreTheCopiedOnesAndTextGoesOnlyToTextKinds) {
    TemplateObject& source = add(ObjectTextBox, {0, 0, 100, 100}, LineFramed | LineFilled, 40);
    source.lineFill.lineColor = 0x0000FF;
    source.lineFill.fillColor = 0x00FF00;
    source.lineFill.setHorizontalCells(3);
    source.textFormat.style = TextBold | TextItalic;
    source.textFormat.size = 320;
    source.textFormat.face = "Liberation Serif";
    source.textFormat.tabs = {{720, 1}};
    TemplateObject& text = add(ObjectText, {200, 0, 300, 100}, 0, 5);
    TemplateObject& box = add(ObjectRectangle, {400, 0, 500, 100}, 0, 5);
    // Kept for comparison after the paste, when the rectangle's text format must be the same as
    // before.
    const TextProperties boxText = box.textFormat;

    setSelected(source, true);
    ASSERT_TRUE(copyFormatsToDefaults(*tmpl));
    // Deselected so that the paste changes the other two objects and not the one the formats came
    // from.
    setSelected(source, false);
    setSelected(text, true);
    setSelected(box, true);
    // Pasting starts from the defaults, where the copy was put. Starting from the selection would
    // give the two objects their own formats back.
    WorkingFormat w = commandWorkingFormat(*tmpl, FmtPasteFormats);
    ASSERT_TRUE(changeWorkingFormat(FmtPasteFormats, w, 1440));
    EXPECT_TRUE(applyFormatToSelection(*tmpl, FmtPasteFormats, w));
    EXPECT_EQ(text.lineFill, source.lineFill);
    EXPECT_EQ(box.lineFill, source.lineFill);
    EXPECT_EQ(text.textFormat.style, TextBold | TextItalic);
    EXPECT_EQ(text.textFormat.size, 320);
    EXPECT_EQ(text.textFormat.face.view(), "Liberation Serif");
    ASSERT_EQ(text.textFormat.tabs.size(), 1u);
    EXPECT_EQ(text.textFormat.tabs[0].position, 720);
    EXPECT_EQ(box.textFormat.style, boxText.style) << "a rectangle takes no text format";
    EXPECT_EQ(box.textFormat.size, boxText.size);
    EXPECT_TRUE(box.textFormat.tabs.empty());
    // The pen went from 5 to 40, so the stored bounds must have been worked out again.
    EXPECT_EQ(box.bounds, objectBounds(box)) << "the wider pen widens what is repainted";
    EXPECT_TRUE(isModified(*tmpl));

    // From a shape only the line fill is copied: the text default stays.
    tmpl->flags &= ~TemplateModified;
    // A shape has a text format field too, but it is not copied. The text pasted into below
    // therefore keeps the size of 320 from the first copy.
    TemplateObject& plain = add(ObjectEllipse, {600, 0, 700, 100}, LineRuled, 60);
    selectAll(*tmpl, false);
    setSelected(plain, true);
    ASSERT_TRUE(copyFormatsToDefaults(*tmpl));
    selectAll(*tmpl, false);
    setSelected(text, true);
    w = commandWorkingFormat(*tmpl, FmtPasteFormats);
    applyFormatToSelection(*tmpl, FmtPasteFormats, w);
    EXPECT_EQ(text.lineFill, plain.lineFill);
    EXPECT_EQ(text.textFormat.size, 320);
    // Other commands still start from the selection's own formats.
    EXPECT_EQ(commandWorkingFormat(*tmpl, FmtBold).text.style, TextBold | TextItalic);
}

TEST_F(EditorFixture, MenuStateFollowsTheSelection) {
    TemplateObject& box = add(ObjectTextBox, {0, 0, 100, 100});
    EditorTools tools;
    EXPECT_FALSE(editorMenuState(*tmpl, tools, 1087).enabled);
    EXPECT_FALSE(editorMenuState(*tmpl, tools, 1090).enabled);
    setSelected(box, true);
    // One selected object is enough for this command, but not for aligning edges, which needs
    // another object to align with.
    EXPECT_TRUE(editorMenuState(*tmpl, tools, 1274).enabled);
    EXPECT_FALSE(editorMenuState(*tmpl, tools, AlignEdgeLeft).enabled);
    EXPECT_TRUE(editorMenuState(*tmpl, tools, ToolCursor).checked);
    // 210 twips are 10.5 points, which is none of the listed sizes, so the entry for other sizes
    // is ticked.
    box.textFormat.size = 210;
    EXPECT_TRUE(editorMenuState(*tmpl, tools, FmtSizeOther).checked);
}

TEST_F(EditorFixture, ZOrderKeepsTheRelativeOrderOfBothGroups) {
    TemplateObject* o[4];
    for (int i = 0; i < 4; ++i)
        o[i] = &add(ObjectRectangle, {i * 10, 0, i * 10 + 5, 5});
    setSelected(*o[0], true);
    setSelected(*o[2], true);
    // Later objects in the page's list lie in front, so the selected 0 and 2 move to the end,
    // still in that order, behind 1 and 3 in the list.
    bringToFront(*tmpl);
    std::vector<TemplateObject*> order;
    for (auto& p : page().objects)
        order.push_back(p.get());
    EXPECT_EQ(order, (std::vector<TemplateObject*>{o[1], o[3], o[0], o[2]}));
    // The same objects now move to the start of the list, again with 0 before 2.
    sendToBack(*tmpl);
    EXPECT_EQ(page().objects[0].get(), o[0]);
    EXPECT_EQ(page().objects[1].get(), o[2]);
}

TEST_F(EditorFixture, AlignAndSizeUseOuterEdges) {
    TemplateObject& framed = add(ObjectRectangle, {1000, 0, 2000, 500}, LineFramed, 40);
    TemplateObject& plain = add(ObjectRectangle, {900, 600, 1500, 900}, 0, 40);
    TemplateObject& across = add(ObjectHorizontalLine, {1200, 1000, 1800, 1000}, 0, 40);
    setSelected(framed, true);
    EXPECT_EQ(alignObjects(*tmpl, AlignEdgeLeft), ArrangeResult::Unchanged) << "one object";
    setSelected(plain, true);
    // A frame's pen of 40 reaches 20 beyond the edge. The unframed box is leftmost at 900, so the
    // framed one is set to 920 for its outer edge to meet 900, and its right side moves by the
    // same 80, from 2000 to 1920.
    EXPECT_EQ(alignObjects(*tmpl, AlignEdgeLeft), ArrangeResult::Done);
    EXPECT_EQ(framed.twips[0], 920);
    EXPECT_EQ(framed.twips[2], 1920);
    EXPECT_EQ(plain.twips[0], 900);
    setSelected(across, true);
    // The smallest height is the plain box's 300; the horizontal line, with no height, does not
    // count. The framed box gets 260, which with its pen of 40 measures 300 from outside to
    // outside.
    EXPECT_EQ(sizeObjects(*tmpl, SmallestHeight), ArrangeResult::Done);
    EXPECT_EQ(framed.twips[3] - framed.twips[1], 260) << "300 plus a pen of 40 for the frame";
    EXPECT_EQ(across.twips[1], across.twips[3]) << "horizontal lines keep their height";
    EXPECT_EQ(alignObjects(*tmpl, AlignVerticalCenter), ArrangeResult::UnknownCommand);
}

TEST_F(EditorFixture, DuplicatesGetFreshTextIdsAndLinksWithinTheCopy) {
    TemplateObject& first = add(ObjectTextBox, {0, 0, 100, 100});
    TemplateObject& second = add(ObjectTextBox, {0, 200, 100, 300});
    TemplateObject& outside = add(ObjectTextBox, {0, 400, 100, 500});
    // The three boxes form a chain, and only the first two are selected. The copy therefore has
    // one link that stays within it and one that leads out.
    first.nextTextId = second.textId;
    second.nextTextId = outside.textId;
    setSelected(first, true);
    setSelected(second, true);
    int32_t last = tmpl->lastTextId;
    ASSERT_TRUE(duplicateObjects(*tmpl));
    ASSERT_EQ(page().objectCount(), 5);
    // Duplicates go to the end of the page's list in the order of their originals, after the three
    // boxes already there.
    TemplateObject& copy1 = *page().objects[3];
    TemplateObject& copy2 = *page().objects[4];
    EXPECT_EQ(copy1.textId, last + 1);
    EXPECT_EQ(copy2.textId, last + 2);
    EXPECT_EQ(copy1.nextTextId, copy2.textId) << "the link within the copy follows";
    EXPECT_EQ(copy2.nextTextId, 0) << "a link out of the copy is dropped";
    EXPECT_EQ(first.nextTextId, second.textId);
    EXPECT_EQ(copy1.device.left, first.device.left + 16);
    EXPECT_EQ(copy1.device.top, first.device.top + 16);
    EXPECT_EQ(selectedObjects(*tmpl), (std::vector<TemplateObject*>{&copy1, &copy2}));

    // The list holds copies of the two duplicates, which are selected at this point. Pasting does
    // not use it up, so it can be pasted twice, with new ids each time: last + 3 and + 4, then
    // last + 5 and + 6.
    ObjectList list = copySelectedObjects(*tmpl);
    ASSERT_TRUE(pasteObjectList(*tmpl, list));
    ASSERT_TRUE(pasteObjectList(*tmpl, list));
    EXPECT_EQ(page().objectCount(), 9);
    EXPECT_EQ(page().objects[7]->textId, last + 5);
    EXPECT_EQ(page().objects[7]->twips, copy1.twips) << "pasted at the position copied from";
    // Each paste takes the selection over, so just the two objects of the second one are selected.
    EXPECT_EQ(selectedCount(*tmpl), 2);
}

TEST_F(EditorFixture, NewPageNamesAvoidTakenNames) {
    addPage("Page 2");
    // The number is a position counted from zero. Position 1 would give "Page 2", which is taken,
    // so a name based on the page before it is made; position 2 gives "Page 3", which is free.
    EXPECT_EQ(newPageName(*tmpl, 1), "Page 1-1");
    EXPECT_EQ(newPageName(*tmpl, 2), "Page 3");
}

TEST_F(EditorFixture, PageEditsAreCheckedBeforeAnythingChanges) {
    addPage("Frame", PageBackground);
    addPage("Sheet", PageNormal, "Frame");
    // The background is written in lower case here, yet the rename below must follow it as it does
    // the exact spelling.
    addPage("More", PageContinuation, "frame");
    PageEdit rename{"Border", PageBackground, "", ""};
    // The check also says what must happen to pages that name this one as background. Its result
    // is handed to applyPageEdit, so an edit is checked first and applied second.
    PageEditCheck check = checkPageEdit(*tmpl, 1, rename);
    EXPECT_EQ(check.references, ReferenceChange::Rename);
    EXPECT_EQ(tmpl->pages[1]->name, "Frame") << "checking changes nothing";
    applyPageEdit(*tmpl, 1, rename, check);
    EXPECT_EQ(*tmpl->pages[2]->background, "Border");
    EXPECT_EQ(*tmpl->pages[3]->background, "Border");

    // Names are compared without case, so "sheet" clashes with the existing "Sheet".
    PageEdit duplicate{"sheet", PageNormal, "", ""};
    EXPECT_EQ(checkPageEdit(*tmpl, 0, duplicate).problem, PageEditProblem::DuplicateName);
    // The background is compared with the new name of the page, not with "Page 1", which it still
    // has.
    PageEdit self{"Cover", PageNormal, "", "cover"};
    EXPECT_EQ(checkPageEdit(*tmpl, 0, self).problem, PageEditProblem::BackgroundIsSelf);
    EXPECT_EQ(tmpl->pages[0]->name, "Page 1");

    // A page that stops being a background can no longer serve as one, so the pages naming it lose
    // their reference. The expression given is dropped, as the new kind does not use one.
    PageEdit retype{"Border", PageNormal, "x > 1", ""};
    check = checkPageEdit(*tmpl, 1, retype);
    EXPECT_EQ(check.references, ReferenceChange::Remove);
    applyPageEdit(*tmpl, 1, retype, check);
    EXPECT_FALSE(tmpl->pages[2]->background);
    EXPECT_FALSE(tmpl->pages[1]->expression) << "a Normal page keeps no expression";

    // An empty name is replaced by one made from the position: index 3 gives "Page 4". An optional
    // page, unlike a normal one, keeps its expression.
    PageEdit emptied{"", PageOptional, "Level > 2", ""};
    check = checkPageEdit(*tmpl, 3, emptied);
    applyPageEdit(*tmpl, 3, emptied, check);
    EXPECT_EQ(tmpl->pages[3]->name, "Page 4");
    EXPECT_EQ(*tmpl->pages[3]->expression, "Level > 2");
}

TEST_F(EditorFixture, DeletingAndMovingPagesKeepTheCurrentPage) {
    addPage("Frame", PageBackground);
    addPage("Sheet", PageNormal, "Frame");
    tmpl->currentPageIndex = 2;
    // Removing a page before the current one moves the index from 2 to 1, so that it still means
    // the same page.
    ASSERT_TRUE(deleteTemplatePage(*tmpl, 1));
    EXPECT_EQ(tmpl->currentPage()->name, "Sheet");
    EXPECT_FALSE(tmpl->currentPage()->background) << "the deleted background is no longer named";
    // The current page follows the swap to position 0, and the insertion below then pushes it to
    // position 1.
    ASSERT_TRUE(swapTemplatePages(*tmpl, 0, 1));
    EXPECT_EQ(tmpl->currentPageIndex, 0);
    EXPECT_EQ(tmpl->currentPage()->name, "Sheet");
    ASSERT_TRUE(insertTemplatePage(*tmpl, 0, newTemplatePage("Cover")));
    EXPECT_EQ(tmpl->currentPage()->name, "Sheet");
    // Removes "Cover" and then "Sheet", which leaves "Page 1" alone; that one cannot be deleted.
    ASSERT_TRUE(deleteTemplatePage(*tmpl, 0));
    ASSERT_TRUE(deleteTemplatePage(*tmpl, 0));
    EXPECT_FALSE(deleteTemplatePage(*tmpl, 0)) << "the last page stays";
    // With one page left, position 5 is past the end, and the page is refused rather than
    // appended.
    EXPECT_FALSE(insertTemplatePage(*tmpl, 5, newTemplatePage("Far")));
}

TEST_F(EditorFixture, ReadingRaisesTheTextIdCounterToTheLargestIdInTheFile) {
    test::ScriptedHost host;
    TemplateObject& box = add(ObjectTextBox, {0, 0, 100, 100});
    box.textId = 40;
    // No object has the id 41, but this link names it, so it must count as used. Otherwise the
    // next new text would take 41 and become the target of the link.
    box.nextTextId = 41;
    // A counter lower than the ids in use goes into the file, so reading cannot rely on the stored
    // value.
    tmpl->lastTextId = 3;
    std::optional<std::vector<uint8_t>> bytes = writePrintTemplate(*tmpl);
    ASSERT_TRUE(bytes);
    auto back = readPrintTemplate(*bytes, "ids.prt");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->lastTextId, 41);
    EXPECT_EQ(newTemplateObject(*back, ObjectText)->textId, 42);
}

}  // namespace
}  // namespace scrivan
