// scrivan-tool lines on the sample characters: the header, every shown row with its depth and the
// total of a list at a fixed width, an alternate format, and the failures.
#include <gtest/gtest.h>

#include <string>

#include "support/tool_run.h"

#if defined(SCRIVAN_TOOL) && !defined(_WIN32)

namespace scrivan {
namespace {

// Runs the lines verb on sample characters and compares its whole printed layout, character by
// character, with the expected text. The helper wraps a sample path in single quotes, so the shell
// passes it on as one argument; an empty name yields the sample directory itself. A single table
// holds the good and the failing calls, and one loop runs them all.
std::string sample(const char* file) { return std::string("'") + SCRIVAN_SAMPLE_DIR + "/" + file + "'"; }

TEST(LinesVerb, PrintsTheListAsItsFormatLaysItOut) {
    const std::string source = "--source " + sample("");
    // Width 40 is the number of characters between the bars. The number after "row" is the depth:
    // Tinderbox and Rope have 1 because they sit under Satchel, whose row carries the dash. The
    // total is not the sum of the printed column: the Groats add up to 24, yet the total reads 22.
    const struct {
        std::string arguments;
        std::string output;
        int status;
    } cases[] = {
        {source + " --width 40 " + sample("Examples/Dravik/tamsin_reedwater.chr") + " Equipment",
         "list Equipment, 40 units\n"
         "header    |Item                   Count  Groats    |\n"
         "row 0     |Reed Knife                 0       2    |\n"
         "row 0     |Boat-Hook                  0       5    |\n"
         "row 0     |Lantern                    0       4    |\n"
         "row 0     |Oil Flask                  2       2    |\n"
         "row 0 -   |Satchel                    0       3    |\n"
         "row 1     |Tinderbox                  0       1    |\n"
         "row 1     |Rope (10 yards)            0       2    |\n"
         "row 0     |Reed Cloak                 0       5    |\n"
         "total     |Groats spent                      22    |\n",
         0},
        {source + " --width 40 --alt Brief " + sample("Examples/Dravik/osric_fenmoor.chr") + " Skills",
         "list Skills, 40 units\n"
         "header    |Skill                          Ranks    |\n"
         "row 0     |Herb Lore                          2    |\n"
         "row 0     |Tide Lore                          3    |\n"
         "row 0     |Old Script                         2    |\n"
         "row 0     |Fast Talk                          1    |\n"
         "total     |Marks in skills                   10    |\n",
         0},
        {source + " " + sample("Examples/Dravik/osric_fenmoor.chr") + " Nothing", "", 1},
        {source + " --alt Nothing " + sample("Examples/Dravik/osric_fenmoor.chr") + " Skills", "", 1},
        {source + " --width 3 " + sample("Examples/Dravik/osric_fenmoor.chr") + " Skills", "", 2},
        {source + " " + sample("Examples/Dravik/osric_fenmoor.chr"), "", 2},
    };
    for (const auto& c : cases) {
        // No case expects -1, so a status that was never filled in fails the test.
        int status = -1;
        // Failing calls must print no part of a list. Status 1 is for a list or format name that
        // does not exist, 2 for a width of 3 or a missing list name.
        EXPECT_EQ(test::runScrivanTool("lines " + c.arguments, &status), c.output) << c.arguments;
        EXPECT_EQ(status, c.status) << c.arguments;
    }
}

}  // namespace
}  // namespace scrivan

#endif
