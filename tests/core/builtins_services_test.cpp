// The built-ins that reach beyond the running formula: variables of the running table and of the game
// system, game-system parameters, files and other sheets, and dice with a fixed seed. The services of
// other layers are installed as test doubles.
#include <gtest/gtest.h>

#include <charconv>
#include <map>
#include <set>

#include "base/random.h"
#include "files/paths.h"
#include "formula/builtins.h"
#include "formula/expression.h"
#include "formula/symbol_table.h"
#include "formula/values.h"
#include "items/builtins_items.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

// The outcome of a formula as "i:3", "f:2.5", "s:text" or "e:-39".
std::string outcome(SymbolTable* table, std::string_view formula) {
    TypedValue value;
    // A nonzero return means the formula failed. The code is then taken from the global ExprError,
    // and value is not read.
    if (parseExp(table, formula, &value) != 0) return "e:" + std::to_string(ExprError);
    if (value.type == TypeString) return "s:" + std::string(textOf(value));
    if (value.type == TypeInteger) return "i:" + std::to_string(value.i);
    char buffer[32];
    // to_chars writes the shortest digits that read back to the same number, so 1.5 gives "1.5"
    // and not "1.500000". It adds no terminating zero, which is why the string is built from the
    // pointer pair.
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value.f).ptr;
    return "f:" + std::string(buffer, end);
}

// The formula is a borrowed pointer. A case built from a temporary string's c_str() stays valid
// until the end of the full expression, which covers the whole expectAll call but nothing after
// it.
struct Case {
    const char* formula;
    std::string expected;
};

// A stand-in sheet: the built-ins only pass its address to the services.
struct FakeSheet {
    // Borrowed from the fixture, which frees it. Null plays a game system that has no symbol
    // table.
    SymbolTable* globals = nullptr;
    std::map<std::string, std::string> parameters;
    // One "name=value" text for each setconfigparam that reached the service, in call order.
    std::vector<std::string> stored;
};
// Undoes the cast made in attachSheet. The pointer is really a FakeSheet, so no member of FileInfo
// may be read through it.
FakeSheet* fake(FileInfo* sheet) { return reinterpret_cast<FakeSheet*>(sheet); }

BuiltinServices fakeServices() {
    BuiltinServices services;
    services.gameSystemTable = [](FileInfo* sheet) { return fake(sheet)->globals; };
    services.gameSystemParam = [](FileInfo* sheet, std::string_view name) -> std::optional<std::string> {
        // Without a sheet there is no parameter to find. The table and setter doubles around this
        // one dereference their sheet without such a test, so formulas that reach them need
        // attachSheet() first.
        if (!sheet) return std::nullopt;
        auto found = fake(sheet)->parameters.find(std::string(name));
        if (found == fake(sheet)->parameters.end()) return std::nullopt;
        return found->second;
    };
    services.setGameSystemParam = [](FileInfo* sheet, std::string_view name, std::string_view value) {
        fake(sheet)->stored.push_back(std::string(name) + "=" + std::string(value));
        return 1;
    };
    services.externalValue = [](FileInfo*, std::string_view file, std::string_view expression, TypedValue* value) {
        // The value carries just a pointer to the text, so the text has to outlive this call. The
        // static string does that until the next call overwrites it.
        static std::string cached;
        cached = std::string(file) + ":" + std::string(expression);
        value->type = TypeString;
        value->s = cached.data();
        // The file "unreadable" reports failure although a text was already put into value. The
        // built-in therefore has to go by the return code, and the test expects 0 for it.
        return file == "unreadable" ? 0 : 1;
    };
    services.rollDice = [](std::string_view diceText, std::string* result) {
        *result = "rolled " + std::string(diceText);
        return true;
    };
    return services;
}

// Each test starts with a running table, a separate game-system table and no services at all. It
// can first see how the built-ins behave without another layer, then install fakeServices(), and
// call attachSheet() when a formula needs a sheet.
class ServiceBuiltins : public ::testing::Test {
protected:
    ServiceBuiltins() : table(newSymbolTable()), globals(newSymbolTable()) {
        sheet.globals = globals;
        // The services are process-wide. The former set is kept so that the destructor can put it
        // back for other tests.
        previous = setBuiltinServices(BuiltinServices{});
    }
    ~ServiceBuiltins() override {
        setBuiltinServices(previous);
        freeSymbolTable(table);
        freeSymbolTable(globals);
    }
    std::string evaluate(std::string_view formula) { return outcome(table, formula); }
    void expectAll(std::initializer_list<Case> cases) {
        for (const Case& c : cases) EXPECT_EQ(evaluate(c.formula), c.expected) << c.formula;
    }
    // The table keeps just the address. The sheet is a member of the fixture and so outlives every
    // formula a test evaluates.
    void attachSheet() { table->sheet = reinterpret_cast<FileInfo*>(&sheet); }

    // Declared first, so it is built before the tables and destroyed after the destructor has
    // freed them.
    test::ScriptedHost host;
    SymbolTable* table;
    SymbolTable* globals;
    FakeSheet sheet;
    BuiltinServices previous;
};

TEST_F(ServiceBuiltins, SetvariableDefinesAndSetsInTheRunningTable) {
    // The formula is stored while v does not exist yet. Once setvariable stores 5 in v, it gives 5
    // * 2 = 10.
    ASSERT_NE(defineVariable(table, "twice", "v * 2"), nullptr);
    // The cases run in order against one table, so each read sees the write before it. 'V' and 'v'
    // are the same variable, and a text may replace a number in it. A name that is not a text, or
    // the name 'max', is refused with 0 and raises no error.
    expectAll({
        {"setvariable('v', 5)", "i:1"},
        {"v", "i:5"},
        {"twice", "i:10"},  // the change reached the formulas that use it
        {"setvariable('V', 'text')", "i:1"},
        {"v", "s:text"},
        {"setvariable(3, 1)", "i:0"},
        {"setvariable('max', 1)", "i:0"},
    });
    // An array name is refused on both sides: as the variable to set and as the value to store.
    ASSERT_NE(defineArray(table, "list[]", "1"), nullptr);
    EXPECT_EQ(evaluate("setvariable('list', 1)"), "i:0");
    EXPECT_EQ(evaluate("setvariable('w', list)"), "i:0") << "an array reference is no value to store";
}

TEST_F(ServiceBuiltins, GlobalsLiveInTheGameSystemsTable) {
    expectAll({{"getglobal('g')", "i:0"}, {"setglobal('g', 7)", "i:0"}});  // no sheet
    // With a sheet attached the built-in goes on to ask the service, so the result changes from a
    // plain 0 to error -26 until the doubles are installed.
    attachSheet();
    EXPECT_EQ(evaluate("getglobal('g')"), "e:-26") << "no layer supplies game systems yet";
    setBuiltinServices(fakeServices());
    expectAll({
        {"getglobal('g')", "i:0"},
        {"setglobal('g', 7)", "i:1"},
        {"getglobal('G')", "i:7"},
        {"setglobal('t', 'text')", "i:1"},
        {"getglobal('t')", "s:text"},
        {"getglobal(5)", "i:0"},
        {"setglobal(5, 1)", "i:0"},
    });
    // The value stored by setglobal('g', 7) has to be in the game system's table and must not leak
    // into the running one.
    EXPECT_NE(findSymbol(globals, "g"), nullptr);
    EXPECT_EQ(findSymbol(table, "g"), nullptr);
    // A game system without a table reads like a name that was never set: 0, no error.
    sheet.globals = nullptr;
    EXPECT_EQ(evaluate("getglobal('g')"), "i:0");
}

TEST_F(ServiceBuiltins, ConfigparamReadsNumbersAndTexts) {
    EXPECT_EQ(evaluate("configparam('Level')"), "e:-26");
    EXPECT_EQ(evaluate("setconfigparam('Level', 3)"), "e:-26");
    setBuiltinServices(fakeServices());
    attachSheet();
    // Parameters are kept as texts and get their type when read. Leading blanks are skipped, "1.5"
    // becomes a float, and "1.2.3" is read up to its second point as 1.2. "12abc" is not cut to 12
    // but stays a text.
    sheet.parameters = {{"Count", "  12"}, {"Ratio", "1.5"}, {"Below", "-3"}, {"Name", "Brave"},
                        {"Dotted", "1.2.3"}, {"Mixed", "12abc"}};
    expectAll({
        {"configparam('Count')", "i:12"},
        {"configparam('Ratio')", "f:1.5"},
        {"configparam('Below')", "i:-3"},
        {"configparam('Name')", "s:Brave"},
        {"configparam('Dotted')", "f:1.2"},
        {"configparam('Mixed')", "s:12abc"},
        {"configparam('Missing')", "i:0"},
        {"setconfigparam('Level', 3)", "i:1"},
    });
    // Reading stores nothing, so the single setconfigparam case leaves one entry. Its integer 3
    // reached the service as the text "3".
    EXPECT_EQ(sheet.stored, std::vector<std::string>{"Level=3"});
}

TEST_F(ServiceBuiltins, FileexistsLooksForFilesOnly) {
    std::string folder = SCRIVAN_FIXTURES "/builtins";
    std::string quoted = "'" + folder + "'";
    // Runs without any services installed, so this built-in works on its own. With two arguments
    // the folder and name are joined; with one, a backslash also counts as a separator. Arguments
    // that are no text, and a name of 300 characters, give 0, while a wrong number of arguments is
    // error -7.
    expectAll({
        {("fileexists(" + quoted + ", 'present.txt')").c_str(), "i:1"},
        {("fileexists('" + folder + "\\present.txt')").c_str(), "i:1"},
        {("fileexists(" + quoted + ", 'PRESENT.TXT')").c_str(), "i:1"},  // names are found without case
        {("fileexists(" + quoted + ")").c_str(), "i:0"},  // a folder is no file
        {("fileexists(" + quoted + ", 'missing.txt')").c_str(), "i:0"},
        {"fileexists('')", "i:0"},
        {"fileexists(5)", "i:0"},
        {("fileexists(" + quoted + ", 5)").c_str(), "i:0"},
        {("fileexists('" + std::string(300, 'x') + "')").c_str(), "i:0"},
        {"fileexists()", "e:-7"},
        {"fileexists('a', 'b', 'c')", "e:-7"},
    });
}

TEST_F(ServiceBuiltins, GetsourcedirIgnoresItsArgument) {
    // The source directory is process-wide. expectAll uses EXPECT checks, which do not leave the
    // test on a failure, so the restoring call at the end is reached even then.
    std::string previousFolder = sourceDirectory();
    setSourceDirectory("/data/game \u00BD");
    expectAll({{"getsourcedir(0)", "s:/data/game \u00BD"}, {"getsourcedir('anything')", "s:/data/game \u00BD"}});
    setSourceDirectory(previousFolder);
}

TEST_F(ServiceBuiltins, GetfilevalueAsksTheOtherSheet) {
    EXPECT_EQ(evaluate("getfilevalue('other.chr', 'strength')"), "e:-26");
    setBuiltinServices(fakeServices());
    expectAll({
        {"getfilevalue('other.chr', 'strength')", "s:other.chr:strength"},
        {"getfilevalue('unreadable', 'x')", "i:0"},
    });
}

TEST_F(ServiceBuiltins, RolldiceKeepsTheBestWithAFixedSeed) {
    // The cases share one run of random numbers: the first takes four dice, the second the next
    // four. Adding, removing or reordering a rolling case before them changes the expected sums.
    seedRandom(7);  // the first eight six-sided dice are 2 5 6 3 6 1 3 5
    // Asking to keep 9 of 4 dice keeps all four: 6 + 1 + 3 + 5 = 15. No dice or no sides gives 0,
    // while two million dice are refused with error -39.
    expectAll({
        {"rolldice(2, 4, 6)", "i:11"},   // 6 + 5 of 2 5 6 3
        {"rolldice(9, 4, 6)", "i:15"},   // all four of 6 1 3 5
        {"rolldice(1, 0, 6)", "i:0"},
        {"rolldice(1, 2, 0)", "i:0"},
        {"rolldice(1, 2000000, 6)", "e:-39"},
        {"rolldice(1, 2)", "e:-5"},
        {"rolldice()", "e:-5"},
        {"rolldice('3d6')", "e:-26"},  // no dice-expression evaluator installed
    });
    setBuiltinServices(fakeServices());
    EXPECT_EQ(evaluate("rolldice('3d6')"), "s:rolled 3d6");
}

TEST(StandardBuiltins, EveryFunctionIsInstalled) {
    // The item functions are installed by a call of their own, so it has to come before the loop
    // that expects a function behind each table entry.
    installItemBuiltins();
    for (const BuiltinEntry& entry : builtinTable())
        EXPECT_NE(builtinFunction(entry.id), nullptr) << entry.name;
}

TEST(RollDiceKeepBest, RecordsEveryDieInDescendingOrder) {
    seedRandom(7);
    std::vector<int32_t> dice;
    // The first six dice of this seed are 2 5 6 3 6 1. Sorted downwards they are 6 6 5 3 2 1, and
    // the best three add up to 17. The vector receives all six, not just the kept ones.
    EXPECT_EQ(rollDiceKeepBest(3, 6, 6, 0, &dice), 6 + 6 + 5);
    EXPECT_EQ(dice, (std::vector<int32_t>{6, 6, 5, 3, 2, 1}));
    seedRandom(7);
    dice.clear();
    // The fourth argument is added to each die, so -1 turns the faces 1 to 10 into 0 to 9. The
    // rolls 1 2 5 keep 5 and 2.
    EXPECT_EQ(rollDiceKeepBest(2, 3, 10, -1, &dice), 5 + 2);  // zero-based dice: 61 17422 15215 give 1 2 5
    EXPECT_EQ(dice, (std::vector<int32_t>{5, 2, 1}));
    // dice still holds the three values of the roll before; a roll of zero dice leaves them as
    // they are.
    EXPECT_EQ(rollDiceKeepBest(2, 0, 10, 0, &dice), 0);
    EXPECT_EQ(dice.size(), 3u) << "nothing rolled, nothing recorded";
}

}  // namespace
}  // namespace scrivan
