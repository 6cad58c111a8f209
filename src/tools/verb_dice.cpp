// scrivan-tool dice: rolls dice expressions as the die roller does, printing for each the line
// under the dice and every die and card; a seed makes the rolls reproducible.
#include <charconv>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "base/random.h"
#include "media/dice.h"
#include "tool_verbs.h"

namespace scrivan::tool {
namespace {

constexpr const char* Usage = "dice [--seed N] [--body] EXPR...   roll dice expressions as the die roller does";

bool parseSeed(const std::string& text, unsigned* seed) {
    const char* end = text.data() + text.size();
    auto result = std::from_chars(text.data(), end, *seed);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

// The faces in the order rolled; " |" where the roller starts a new row for the next roll.
std::string facesOf(const DiceSet& set) {
    std::string faces;
    for (const DieRoll& die : set.rolls)
        faces += die.sides == SeparatorSides ? " |" : " " + dieFaceText(die.sides, die.offset, die.value, die.card);
    return faces;
}

int runDice(const std::vector<std::string>& args) {
    unsigned seed = static_cast<unsigned>(std::time(nullptr));
    bool showBody = false;
    std::vector<std::string> expressions;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--seed") {
            if (i + 1 >= args.size() || !parseSeed(args[i + 1], &seed)) {
                std::fprintf(stderr, "scrivan-tool dice: --seed needs a number from 0 to 4294967295\n");
                return ExitUsage;
            }
            ++i;
        } else if (args[i] == "--body") {
            showBody = true;
        } else if (args[i] == "--") {
            expressions.insert(expressions.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            break;
        } else if (args[i].starts_with("--")) {
            std::fprintf(stderr, "scrivan-tool dice: unknown option '%s'\n", args[i].c_str());
            return ExitUsage;
        } else {
            expressions.push_back(args[i]);
        }
    }
    if (expressions.empty()) {
        std::fprintf(stderr, "usage: scrivan-tool %s\n", Usage);
        return ExitUsage;
    }
    seedRandom(seed);
    int status = 0;
    for (const std::string& expression : expressions) {
        DiceSet set;
        std::string result;
        if (!rollDice(expression, &result, &set)) {
            status = 1;  // the message is on stderr
            continue;
        }
        std::string line = rollLine(result, set, showBody);
        std::printf("%s:%s%s\n", expression.c_str(), line.empty() ? "" : " ", line.c_str());
        if (!set.rolls.empty())
            std::printf("  dice:%s\n", facesOf(set).c_str());
    }
    return status;
}

const ToolVerbRegistrar registrar{"dice", Usage, runDice};

}  // namespace
}  // namespace scrivan::tool
