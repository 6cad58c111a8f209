// Free spots for new windows and Pack Windows.
#include <gtest/gtest.h>

#include "base/window_placement.h"

namespace scrivan::test {
namespace {

// Takes a size but stores edges: window(100, 50, 300, 200) becomes the rectangle 100, 50, 400,
// 250.
PlacedWindow window(int left, int top, int width, int height, PlacedKind kind = PlacedKind::Dialog, int id = 0) {
    return PlacedWindow{{left, top, left + width, top + height}, {}, kind, id};
}

// Finds a window by its id, so the checks don't depend on the order packWindows leaves the vector
// in. The tests that use it give each window its own id, since the first match wins.
PlaceRect rectOf(const std::vector<PlacedWindow>& windows, int id) {
    for (const PlacedWindow& w : windows)
        if (w.id == id)
            return w.rect;
    return {};
}

TEST(WindowPlacement, AFreeSpotIsBesideTheWindowElseBelowElseTheDefault) {
    std::vector<PlacedWindow> one{window(100, 50, 300, 200)};
    // The arguments after the windows are the new window's width and height, then the client
    // area's. With no windows the spot is the top left corner.
    EXPECT_EQ(findFreeSpot({}, 200, 300, 800, 600), (std::pair{0, 0}));
    EXPECT_EQ(findFreeSpot(one, 200, 300, 800, 600), (std::pair{400, 50})) << "beside it on the right";
    // Beside the window the new one would end at 400 + 200 = 600, past 550. Below, it ends at 250
    // + 300 = 550, which fits in 600 but not in the 500 of the next check.
    EXPECT_EQ(findFreeSpot(one, 200, 300, 550, 600), (std::pair{100, 250})) << "no room on the right";
    EXPECT_EQ(findFreeSpot(one, 200, 300, 550, 500), std::nullopt) << "no room anywhere";
    std::vector<PlacedWindow> two{window(0, 0, 200, 100), window(200, 0, 200, 300)};
    // The spot right of the first window is taken by the second. Both 400, 0 and 0, 100 are free,
    // and the higher one is chosen.
    EXPECT_EQ(findFreeSpot(two, 100, 100, 800, 600), (std::pair{400, 0}));
    EXPECT_EQ(findFreeSpot(two, 300, 100, 650, 600), (std::pair{200, 300}))
        << "below the short window it would overlap the tall one";
    // Beside the tall window it would end at 400 + 150 = 550, past 540. Below the short one it
    // spans 0 to 150 and so clears the tall one, which starts at 200.
    EXPECT_EQ(findFreeSpot(two, 150, 100, 540, 600), (std::pair{0, 100}))
        << "the highest free point wins over one further down";
}

TEST(WindowPlacement, PackingMovesWindowsLeftAndUpUntilTheyTouch) {
    std::vector<PlacedWindow> windows{window(50, 40, 100, 100, PlacedKind::Dialog, 1),
                                      window(220, 60, 100, 100, PlacedKind::Dialog, 2),
                                      window(70, 250, 100, 80, PlacedKind::Dialog, 3)};
    packWindows(windows, 800, 600);
    EXPECT_EQ(rectOf(windows, 1), (PlaceRect{50, 40, 150, 140})) << "the smallest left and top stay";
    // Left from 220 to the first window's right edge at 150, and up from 60 to the common top at
    // 40. The size stays 100 by 100.
    EXPECT_EQ(rectOf(windows, 2), (PlaceRect{150, 40, 250, 140}));
    EXPECT_EQ(rectOf(windows, 3), (PlaceRect{50, 140, 150, 220}));
}

TEST(WindowPlacement, AnOverlappingWindowGoesToTheEarlierOnesRightEdge) {
    std::vector<PlacedWindow> windows{window(0, 0, 200, 100, PlacedKind::Dialog, 1),
                                      window(150, 0, 200, 100, PlacedKind::Dialog, 2)};
    packWindows(windows, 800, 600);
    // Packing can also push a window right: from 150 to 200, where it ends at 400, inside the
    // client width of 800.
    EXPECT_EQ(rectOf(windows, 2), (PlaceRect{200, 0, 400, 100}));
}

TEST(WindowPlacement, AWindowThatWouldStickOutKeepsItsPlace) {
    std::vector<PlacedWindow> windows{window(0, 0, 300, 100, PlacedKind::Dialog, 1),
                                      window(100, 0, 300, 100, PlacedKind::Dialog, 2)};
    packWindows(windows, 500, 110);
    EXPECT_EQ(rectOf(windows, 2), (PlaceRect{100, 0, 400, 100}))
        << "moved to 300 it would end at 600; its top limit 100 is not above 110 - 20";
    // Packing changes the rectangles in place, so the second run needs fresh windows. Only the
    // client height differs: a top limit of 100 is now well above 600 - 20 = 580.
    windows = {window(0, 0, 300, 100, PlacedKind::Dialog, 1), window(100, 0, 300, 100, PlacedKind::Dialog, 2)};
    packWindows(windows, 500, 600);
    EXPECT_EQ(rectOf(windows, 1), (PlaceRect{0, 100, 300, 200}))
        << "at the same top the other overlaps it from above: it goes below";
    EXPECT_EQ(rectOf(windows, 2), (PlaceRect{0, 0, 300, 100})) << "and the other moves left in the next pass";
}

TEST(WindowPlacement, ListAndNotesWindowsStretchToTheSheetsEdgesNotTheClients) {
    std::vector<PlacedWindow> windows{window(0, 0, 400, 300, PlacedKind::Dialog, 1),
                                      window(0, 300, 150, 100, PlacedKind::List, 2),
                                      window(400, 0, 100, 200, PlacedKind::Notes, 3)};
    packWindows(windows, 900, 700);
    // The list widens before the notes window grows down. In the other order the notes window
    // would reach the lowest bottom, 400, and stop the list at 400.
    EXPECT_EQ(rectOf(windows, 2), (PlaceRect{0, 300, 500, 400}))
        << "right to the right-most window's edge, down to the lowest bottom";
    EXPECT_EQ(rectOf(windows, 3), (PlaceRect{400, 0, 500, 300})) << "down to the list window below it";
    EXPECT_EQ(rectOf(windows, 1), (PlaceRect{0, 0, 400, 300})) << "dialog windows never stretch";
}

TEST(WindowPlacement, NothingStretchesWhileWindowsOverlap) {
    // The list window overlaps the dialog window and can move neither right (it would leave the
    // client area) nor down (its top limit lies below the client height less 20).
    std::vector<PlacedWindow> windows{window(0, 0, 300, 200, PlacedKind::Dialog, 1),
                                      window(100, 100, 250, 100, PlacedKind::List, 2),
                                      window(360, 0, 40, 50, PlacedKind::List, 3)};
    packWindows(windows, 500, 210);
    // Moved right it would end at 300 + 250 = 550, past 500, and its top limit 200 is below 210 -
    // 20 = 190.
    EXPECT_EQ(rectOf(windows, 2), (PlaceRect{100, 100, 350, 200}));
    // It has room to grow, to 350 on the right and to 100 below, so its unchanged size comes from
    // the overlap of the other two.
    EXPECT_EQ(rectOf(windows, 3), (PlaceRect{300, 0, 340, 50})) << "moved left but never stretched";
}

}  // namespace
}  // namespace scrivan::test
