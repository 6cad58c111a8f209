// scrivan-tool names on the sample names file: the attributes, the names matching the ones given
// in the list's order, and the failures.
#include <gtest/gtest.h>

#include <string>

#include "support/tool_run.h"

#if defined(SCRIVAN_TOOL) && !defined(_WIN32)

namespace scrivan {
namespace {

// Runs the names verb on the sample names file and compares the complete output and the exit
// status. The table covers calls with attributes and calls that must fail; a last run without
// attributes checks the heading that describes the file. The order of the expected rows matters,
// since the output is compared as one string.
TEST(NamesVerb, ListsTheNamesThatCarryTheAttributes) {
    const std::string file = std::string("'") + SCRIVAN_SAMPLE_DIR + "/first.nam'";
    // Every name listed has at least one of the given primary attributes and one of the given
    // secondary ones: Ambrose appears with Old Lantern and Male, though not with Stilt Town.
    // Attributes are printed in the file's order, not the order given, so Aldric shows Stilt Town
    // before Old Lantern.
    const struct {
        std::string arguments;
        std::string output;
        int status;
    } cases[] = {
        {file + " Byname 'Ferry Clan'",
         "Quickpole: Ferry Clan, Byname -- For a fast punter.\n"
         "Salt: Ferry Clan, Byname -- For one who has been to the sea and back.\n",
         0},
        {file + " 'Old Lantern' 'Stilt Town' Male 'Family Name'",
         "Aldric: Stilt Town, Old Lantern, Male -- \"Old ruler\"; borne by a founder of the first town.\n"
         "Ambrose: Old Lantern, Male -- \"Undying\"; a name for heirs.\n"
         "Brightwick: Old Lantern, Family Name -- The first lantern house of the delta.\n"
         "Castellan: Old Lantern, Male -- \"Keeper of the tower\"; once a title, now a name.\n"
         "Corvan: Stilt Town, Male -- \"Crow\"; the crows nest under every stilt town.\n"
         "Evrard: Old Lantern, Male -- \"Boar-hard\"; from before the houses came to the delta.\n"
         "Jessop: Stilt Town, Male -- A market name; many traders are called so.\n"
         "Lampwick: Old Lantern, Family Name -- A lamplighter house that keeps the north channel.\n"
         "Lucan: Old Lantern, Male -- \"Light\"; the commonest lantern-house name.\n"
         "Marrowby: Stilt Town, Family Name -- Grain traders of the market deck.\n"
         "Pell: Stilt Town, Male -- A pile-driver's name, after the stilts themselves.\n"
         "Stiltwright: Stilt Town, Family Name -- The builders of stilts and walkways.\n"
         "Tallpost: Stilt Town, Family Name -- Those who live on the highest platforms.\n",
         0},
        {file + " Purple", "", 2},
        {"/no/such/file.nam", "", 1},
        {"", "", 2},
    };
    for (const auto& c : cases) {
        int status = -1;
        // An unknown attribute or a missing file argument gives status 2, a file that does not
        // exist gives 1; none of them prints a name.
        EXPECT_EQ(test::runScrivanTool("names " + c.arguments, &status), c.output) << c.arguments;
        EXPECT_EQ(status, c.status) << c.arguments;
    }
    int status = -1;
    std::string all = test::runScrivanTool("names " + file, &status);
    EXPECT_EQ(status, 0);
    // Cuts the output just before the first name, leaving the title and the two attribute lines.
    // Were Aldric missing, find would return npos and the whole output would be compared, which
    // fails too.
    EXPECT_EQ(all.substr(0, all.find("\nAldric")),
              "first\nprimary: Marsh Folk, Stilt Town, Ferry Clan, Old Lantern\n"
              "secondary: Female, Male, Family Name, Byname");
}

}  // namespace
}  // namespace scrivan
#endif
