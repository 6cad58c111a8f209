// scrivan-tool dice: a seed reproduces the rolls, each printed with its dice; bad expressions
// give their message and a failing status.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/tool_run.h"

#if defined(SCRIVAN_TOOL) && !defined(_WIN32)
#include <sys/wait.h>

namespace scrivan {
namespace {

// What the tool prints on stdout and stderr together.
std::string runWithMessages(const std::string& arguments, int* status) {
    std::string output;
    FILE* pipe = popen((scrivan::test::toolPrefix() + " " + arguments + " 2>&1").c_str(), "r");
    if (!pipe)
        return output;
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    int raw = pclose(pipe);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

TEST(DiceVerb, SeedReproducesTheRollsAndTheirDice) {
    const struct {
        const char* arguments;
        const char* output;
        int status;
    } cases[] = {
        // Seed 1 gives 41, 18467, 6334, 26500, 19169, 15724; the rolls continue the one sequence.
        {"--seed 1 3d6+2 '2d6;d20'", "3d6+2: 19\n  dice: 6 6 5\n2d6;d20: 11; 5\n  dice: 5 6 | 5\n", 0},
        {"--seed 1 --body 3d6 d20", "3d6: 17 / 5 BODY\n  dice: 6 6 5\nd20: 1\n  dice: 1\n", 0},
        {"--seed 1 6U49 '0*d6' 7", "6U49: 42,36,38,5,49,18\n  dice: 42 36 38 5 49 18\n0*d6:\n7: 7\n", 0},
        {"--seed 1 -- --3", "--3: -3\n", 0},
        {"--seed 1 d99999 d6", "Number Too Large: Die values cannot be greater than 32767.\nd6: 6\n  dice: 6\n", 1},
        {"--seed 1 5c3",
         "Inconsistent Values: The choose specification 5c3 is illegal. The number to choose is greater than the "
         "range.\n5c3: 0\n",
         0},
        {"--seed", "scrivan-tool dice: --seed needs a number from 0 to 4294967295\n", 2},
        {"--seed -1 d6", "scrivan-tool dice: --seed needs a number from 0 to 4294967295\n", 2},
        {"--loud d6", "scrivan-tool dice: unknown option '--loud'\n", 2},
    };
    for (const auto& c : cases) {
        int status = -2;
        EXPECT_EQ(runWithMessages("dice " + std::string(c.arguments), &status), c.output) << c.arguments;
        EXPECT_EQ(status, c.status) << c.arguments;
    }
}

}  // namespace
}  // namespace scrivan
#endif
