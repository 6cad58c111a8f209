// Automatic items over the Autoland fixtures: the entry grammar and every modifier, the dialogs
// answered by the scripted host, malformed texts (their message, and the sheet left as it was),
// cancelling, and the effects coming back when the owner is deleted with what it added.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "auto_items_test_support.h"
#include "base/random.h"
#include "formula/expression.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "items/builtins_items.h"
#include "rules/auto_items.h"
#include "rules/list_item_edit.h"
#include "sheet/records.h"
#include "sheet/sheet_writer.h"
#include "sheet/item_tools.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_records.h"
#include "support/found.h"

namespace scrivan::test {
namespace {

using AutoItems = AutoItemsWorld;

// A shorthand for looking a name up in the chain of one list window. The list must exist, since it
// is dereferenced unchecked. The pointer stays owned by the sheet and dies with the item, so the
// tests use it only before the deletion that takes the item away.
ListItem* find(ListWindow* list, std::string_view name) { return findItem(list->items, name); }

// The words stand in the order of their codes, so the position in the array gives the code to
// expect. The one exception is "zopt", a second spelling of "clearopt" with the same code, which
// shifts the words after it down by one.
TEST(AutoModifiers, TableFindsEveryWordWithoutCase) {
    const char* words[] = {"rand", "clear", "clearopt", "zopt", "else", "endif", "charge", "nocharge", "zref",
                           "elseif", "if", "adj", "opt", "itemref", "list", "cat", "choose", "uchoose", "open",
                           "close", "addcat", "default", "datasheet", "selexp", "dupopt", "allowdup", "rmopt",
                           "setval", "defitem", "nrand"};
    int code = 0;
    for (const char* word : words) {
        const AutoModifier* found = lookupAutoModifier(word);
        ASSERT_NE(found, nullptr) << word;
        // Position 2 ("clearopt") expects 2, position 3 ("zopt") expects 2 again, position 4
        // ("else") expects 3, and the last one, "nrand" at position 29, expects 28. A word
        // inserted in the middle of the table moves the codes of the words behind it and fails
        // here.
        EXPECT_EQ(found->code, code == 3 ? 2 : (code > 3 ? code - 1 : code)) << word;
        ++code;
    }
    // The only lookup in capitals, and so the one that shows that case is ignored. The unknown
    // word and the empty one must both give null rather than a neighbouring entry.
    EXPECT_EQ(lookupAutoModifier("NRAND")->code, AutoRandomCount);
    EXPECT_EQ(lookupAutoModifier("bogus"), nullptr);
    EXPECT_EQ(lookupAutoModifier(""), nullptr);
}

// A limit of -1 means that side is open: (-1, 1) has no minimum and (2, -1) no maximum. Equal
// limits collapse to a single number, and "item" turns plural by the number printed last.
TEST(AutoModifiers, ChoosePromptFollowsTheLimits) {
    EXPECT_EQ(chooseItemsPrompt(1, 1), "Choose 1 item. Click an item in the list to choose it.");
    EXPECT_EQ(chooseItemsPrompt(2, 2), "Choose 2 items. Click an item in the list to choose it.");
    EXPECT_EQ(chooseItemsPrompt(1, 3), "Choose from 1 to 3 items. Click an item in the list to choose it.");
    EXPECT_EQ(chooseItemsPrompt(-1, 1), "Choose up to 1 item. Click an item in the list to choose it.");
    EXPECT_EQ(chooseItemsPrompt(2, -1), "Choose at least 2 items. Click an item in the list to choose it.");
    EXPECT_EQ(chooseItemsPrompt(-1, -1), "Choose any number of items, or none. Click an item in the list to choose it.");
}

// Each case adds one owner, reads the three lists and deletes the owner again. The deletion is
// both a check and the clean-up: the next case counts on finding the lists empty.
TEST_F(AutoItems, EntriesGoWhereTheModifiersSendThem) {
    struct Case {
        const char* text;
        const char* traits;
        const char* gear;
        const char* skills;
    };
    // Sublists print in parentheses. In the ?open case the first Pack is opened and takes Rope and
    // a second Pack, which is opened in turn and takes Oil. The first ?close goes back to the
    // outer Pack, where Torch lands, and the second to the list itself, where Lantern lands. In
    // the ?if:0 case with unknown names, the skipped branch must not even look up its list and
    // category, or a message would appear.
    const Case cases[] = {
        {"Traits:Plain", "Owner, Plain", "", ""},
        {"  Traits:Plain ;  Traits:Plain[Plainer]", "Owner, Plain, Plainer", "", ""},
        {"?list:Gear;Gear:Sword;Gear:Shield", "Owner", "Sword, Shield", ""},
        {"?list:Gear;?cat:Gear;Sword", "Owner", "Sword", ""},
        {"?list:Gear;Gear:Sword;?clear;Traits:Plain", "Owner, Plain", "Sword", ""},
        {"?list:Gear;Gear:Pack;?open;Gear:Rope;Gear:Pack;?open;Gear:Oil;?close;Gear:Torch;?close;Gear:Lantern",
         "Owner", "Pack(Rope, Pack(Oil), Torch), Lantern", ""},
        {"?list:Gear;Gear:Unicorn", "Owner", "Unicorn", ""},
        {"?list:Gear;?defitem:Torch;Gear:Candle", "Owner", "Candle", ""},
        {"?if:Fortune>5;Traits:Plain[If];?elseif:1;Traits:Plain[ElseIf];?else;Traits:Plain[Else];?endif;Traits:Plain[After]",
         "Owner, ElseIf, After", "", ""},
        {"?if:Fortune<5;Traits:Plain[If];?elseif:1;Traits:Plain[ElseIf];?else;Traits:Plain[Else];?endif",
         "Owner, If", "", ""},
        {"?if:0;Traits:Plain[If];?elseif:0;Traits:Plain[ElseIf];?else;Traits:Plain[Else];?endif", "Owner, Else", "", ""},
        {"?if:0;?list:Nowhere;?cat:Nothing;?endif;Traits:Plain", "Owner, Plain", "", ""},
        // The condition is read as an integer.
        {"?if:0.5;Traits:Plain[Half];?elseif:-0.9;Traits:Plain[Less];?elseif:1.5;Traits:Plain[More];?endif",
         "Owner, More", "", ""},
        {"?list:Skills;Skills:Swords=3;Skills:Reading", "Owner", "", "Swords, Reading"},
        {"?datasheet:autoland.cds;?list:Gear;Gear:Rope", "Owner", "Rope", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ListItem* owner = addOwner(c.text);
        ASSERT_NE(owner, nullptr) << messages();
        EXPECT_EQ(names("Traits"), c.traits);
        EXPECT_EQ(names("Gear"), c.gear);
        EXPECT_EQ(names("Skills"), c.skills);
        // A text can fill the lists correctly and still have complained on the way, so silence of
        // the host is checked on its own.
        EXPECT_TRUE(host.messages.empty()) << messages();
        ASSERT_TRUE(deleteItemWithAutoItems(sheet.get(), list("Traits"), owner));
        EXPECT_EQ(names("Traits"), "");
        EXPECT_EQ(names("Gear"), "");
        EXPECT_EQ(names("Skills"), "");
    }
}

// The squire's own master entry brings a rope and a torch. The link between them is by number:
// each added item holds its owner's autoId in autoParentId, which is why the owner's id has to be
// above zero, the value of an item without one.
TEST_F(AutoItems, AddedItemsAreLinkedMarkedAndChargedAsTold) {
    ListItem* squire = addMaster("Traits", "Traits", "Squire");
    ASSERT_NE(squire, nullptr) << messages();
    ASSERT_GT(squire->autoId, 0);
    ListItem* rope = find(list("Gear"), "Rope");
    ListItem* torch = find(list("Gear"), "Torch");
    ASSERT_TRUE(rope && torch);
    EXPECT_EQ(rope->autoParentId, squire->autoId);
    EXPECT_EQ(torch->autoParentId, squire->autoId);
    EXPECT_TRUE(rope->flags & ItemAutoAdded);
    EXPECT_FALSE(rope->flags & ItemNotInTotal);  // after ?charge
    EXPECT_TRUE(torch->flags & ItemNotInTotal);  // after ?nocharge
    EXPECT_EQ(rope->originalCategory, "");       // the Gear list's own category
    // The rope's cost of 2 is all that counts, because the torch is marked as not in the total.
    // The mark concerns the cost only: Load still takes 2 from the rope and 1 from the torch.
    EXPECT_EQ(value("GearCost"), "2");
    EXPECT_EQ(value("Load"), "3");

    // An owner with autochargecost charges from the start; dontmarkauto leaves the mark off.
    ListItem* owner = addOwner("?list:Gear;Gear:Lantern", "Traits", nullptr, ItemAutoChargeCost | ItemDontMarkAuto);
    ASSERT_NE(owner, nullptr);
    ListItem* lantern = find(list("Gear"), "Lantern");
    EXPECT_FALSE(lantern->flags & ItemNotInTotal);
    EXPECT_FALSE(lantern->flags & ItemAutoAdded);
    // The 2 from the squire's rope plus 4 for the lantern, which is charged although its text has
    // no ?charge.
    EXPECT_EQ(value("GearCost"), "6");
    EXPECT_NE(owner->autoId, squire->autoId);
}

// One text runs through level, fixed cost, new name, adjustment and category. Its order matters:
// ?adj and ?addcat come after the rope and the sword and before the torch, so the torch is the
// first item to show them.
TEST_F(AutoItems, LevelsNamesAndTextsOfTheCopies) {
    ListItem* owner = addOwner(
        "?list:Skills;Skills:Swords=x+2;?list:Gear;Gear:Rope=7;Gear:Sword[Blade of Dawn];?adj:Mood+1;?addcat:Gift;"
        "Gear:Torch;?list:Traits;Traits:Plain");
    ASSERT_NE(owner, nullptr) << messages();
    ListItem* swords = find(list("Skills"), "Swords");
    ASSERT_NE(swords, nullptr);
    EXPECT_EQ(value("SWD"), "2");  // "x" is the owner's level, 0
    EXPECT_EQ(value("Melee"), "12");
    ListItem* rope = find(list("Gear"), "Rope");
    // The number after "=" becomes the price here, and the flag marks that price as one to keep.
    EXPECT_FLOAT_EQ(rope->cost, 7);
    EXPECT_TRUE(rope->flags & ItemKeepCost);
    ListItem* blade = find(list("Gear"), "Blade of Dawn");
    ASSERT_NE(blade, nullptr);
    // The brackets change only the name shown; the name of the master item stays in original.
    EXPECT_EQ(blade->original, "Sword");
    ListItem* torch = find(list("Gear"), "Torch");
    // The torch's own adjustment comes first and the one from ?adj is joined on with a semicolon,
    // so neither replaces the other.
    EXPECT_EQ(torch->adjustments, "Load+1;Mood+1");
    EXPECT_EQ(torch->category, "Gift");
    // The adjustment text and the categories go on to every item after them.
    EXPECT_EQ(find(list("Traits"), "Plain")->adjustments, "Mood+1");
    EXPECT_EQ(find(list("Traits"), "Plain")->category, "Gift");
    // The torch and Plain each bring Mood+1.
    EXPECT_EQ(value("Mood"), "2");
}

// A level formula takes the owner's level at every "x", however much longer that makes it.
TEST_F(AutoItems, ALongLevelFormulaTakesTheOwnersLevelEverywhere) {
    // Builds 110 terms of "0*x+", and the entry then ends in "x+8". With an owner level of -3 the
    // zero terms vanish and the last one gives -3+8 = 5. Each "x" grows from one character to two
    // when it is replaced, so the finished formula is longer than the text it came from.
    std::string level;
    for (int i = 0; i < 110; ++i)
        level += "0*x+";
    // The owner is built by hand because it needs a level text of its own. Once the addition
    // succeeds, the list holds it.
    auto* owner = new ListItem;
    owner->name = "Owner";
    owner->levelText = "-3";
    owner->autoItems = "?list:Skills;Skills:Swords=" + level + "x+8";
    ASSERT_TRUE(addItemToList(sheet.get(), list("Traits"), nullptr, owner, nullptr, nullptr, true, nullptr))
        << messages();
    EXPECT_EQ(valueToText(owner->level), "-3");
    EXPECT_EQ(value("SWD"), "5");
    EXPECT_TRUE(host.messages.empty()) << messages();
}

// Without ?list the rope lands in the owner's own list, Traits, though it comes from the Gear
// master list. The category is then recorded on the copy; in the Gear list itself it stays empty,
// as the squire's rope shows.
TEST_F(AutoItems, AnItemFromAnotherMasterListKeepsItsCategory) {
    ASSERT_NE(addOwner("Gear:Rope"), nullptr) << messages();
    ListItem* rope = find(list("Traits"), "Rope");
    ASSERT_NE(rope, nullptr);
    EXPECT_EQ(rope->originalCategory, "Gear");
}

// Load makes the effect of the options visible. A bare rope weighs 2, so Weight=3 gives 5. In the
// third case the second ?opt replaces the first and its value is worked out, 2+2 = 4, for a load
// of 6. ?dupopt keeps both entries instead, and ?rmopt finds "Fine" from "fine".
TEST_F(AutoItems, PendingOptionsAreAddedReplacedAndRemoved) {
    struct Case {
        const char* text;
        const char* options;  // names of Rope's options, with values
        const char* load;
    };
    const Case cases[] = {
        {"?opt:Fine;Gear:Rope", "Fine=+2", "2"},
        {"?opt:Weight=3;Gear:Rope", "Weight=3", "5"},
        {"?opt:Weight=1;?opt:Weight=2+2;Gear:Rope", "Weight=4", "6"},
        {"?dupopt:Fine;?dupopt:Fine;Gear:Rope", "Fine=+2, Fine=+2", "2"},
        {"?opt:Fine;?opt:Heavy;?rmopt:fine;Gear:Rope", "Heavy=+1", "2"},
        {"?opt:Fine;?clearopt;?opt:Heavy;?zopt;Gear:Rope", "", "2"},
        {"?opt:Fine;Gear:Rope;Gear:Rope[Second Rope]", "Fine=+2", "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ListItem* owner = addOwner(std::string("?list:Gear;") + c.text);
        ASSERT_NE(owner, nullptr) << messages();
        ListItem* rope = find(list("Gear"), "Rope");
        ASSERT_NE(rope, nullptr);
        std::string options;
        // The options form a linked chain, and joining it in order checks number, order and values
        // in one comparison.
        for (const ItemOption* o = rope->options; o; o = o->next)
            options += (options.empty() ? "" : ", ") + o->name + "=" + o->value;
        EXPECT_EQ(options, c.options);
        EXPECT_EQ(value("Load"), c.load);
        ASSERT_TRUE(deleteItemWithAutoItems(sheet.get(), list("Traits"), owner));
        // The load has to fall back to zero, or the sums of the next case would start from the
        // wrong number.
        EXPECT_EQ(value("Load"), "0");
    }
}

// The category has exactly three items that can be picked, so three picks must bring all of them
// whatever the seed. Only their order depends on it, which is why the names are searched for one
// by one.
TEST_F(AutoItems, RandomPicksAreUniqueAndRunOut) {
    seedRandom(3);
    ListItem* owner = addOwner("?list:Skills;?nrand:3;Skills:Crafts");
    ASSERT_NE(owner, nullptr) << messages();
    std::string skills = names("Skills");
    for (const char* craft : {"Smithing", "Weaving", "Brewing"})
        EXPECT_NE(skills.find(craft), std::string::npos) << skills;
    EXPECT_EQ(skills.find("Old Craft"), std::string::npos);  // a "see" item is never picked
    EXPECT_TRUE(host.messages.empty()) << messages();

    // A fourth pick finds nothing left: the box, and the run fails (the owner goes with its items).
    ListItem* more = addOwner("?list:Skills;?rand;Skills:Crafts");
    EXPECT_EQ(more, nullptr);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].caption, "No Items Available");
    EXPECT_EQ(host.messages[0].text, "There are no more unique items available to be selected at random.");
    EXPECT_EQ(names("Skills"), skills);

    // Inside nrand a failure stops the repetitions but not the run.
    host.messages.clear();
    // Still no craft is left, so ?nrand fails at once, yet the entry behind it must be carried out
    // and Reading must arrive.
    ListItem* third = addOwner("?list:Skills;?nrand:2;Skills:Crafts;Skills:Reading");
    ASSERT_NE(third, nullptr);
    EXPECT_NE(names("Skills").find("Reading"), std::string::npos);
}

// Both runs need the same start: the seed is set again just before the addition, and the first
// owner is deleted so that its picks are available to the second run.
TEST_F(AutoItems, TheSameSeedPicksTheSameItems) {
    std::string first;
    for (int run = 0; run < 2; ++run) {
        seedRandom(11);
        ListItem* owner = addOwner("?list:Skills;?nrand:2;Skills:Crafts");
        ASSERT_NE(owner, nullptr);
        if (run == 0)
            first = names("Skills");
        else
            EXPECT_EQ(names("Skills"), first);
        deleteItemWithAutoItems(sheet.get(), list("Traits"), owner);
    }
}

// The answers are queued before the addition that uses them, and each is an index into the choices
// offered, not into the list written in the text.
TEST_F(AutoItems, ChoicesAskTheHostUnlessTheCountLeavesNoChoice) {
    // Exactly two choices for a count of two: both, without a dialog.
    ASSERT_NE(addOwner("?list:Gear;?choose:Arms,2,Gear:Sword,Gear:Shield;"), nullptr) << messages();
    EXPECT_TRUE(host.chooseRequests.empty());
    EXPECT_EQ(names("Gear"), "Sword, Shield");

    // Otherwise the host is asked; uchoose leaves out what is there, selexp what it refuses.
    host.queueChosenItems({1});
    ASSERT_NE(addOwner("?list:Gear;?selexp:@cost<3;?uchoose:Kit,1,Gear:Sword,Gear:Rope,Gear:Torch,Gear:Lantern=2;"),
              nullptr)
        << messages();
    ASSERT_EQ(host.chooseRequests.size(), 1u);
    const ChooseItemsRequest& request = host.chooseRequests[0];
    EXPECT_EQ(request.title, "Kit");
    EXPECT_EQ(request.prompt, "Choose 1 item. Click an item in the list to choose it.");
    EXPECT_EQ(request.choices, (std::vector<std::string>{"Rope", "Torch"})) << "the lantern costs 4";
    EXPECT_EQ(request.helpContext, ChooseItemsHelpContext);
    EXPECT_EQ(names("Gear"), "Sword, Shield, Torch");

    // A "*" category offers every item of the source master list in it.
    host.queueChosenItems({0, 1});
    ASSERT_NE(addOwner("?list:Skills;?cat:Skills;?choose:Learn,1-2,*Craft;"), nullptr) << messages();
    ASSERT_EQ(host.chooseRequests.size(), 2u);
    EXPECT_EQ(host.chooseRequests[1].choices, (std::vector<std::string>{"Brewing", "Smithing", "Weaving"}));
    EXPECT_EQ(host.chooseRequests[1].prompt, "Choose from 1 to 2 items. Click an item in the list to choose it.");
    EXPECT_EQ(names("Skills"), "Brewing, Smithing");

    // An answer outside the limits is no OK.
    host.queueChosenItems({0, 1, 2});
    bool cancelled = false;
    EXPECT_EQ(addOwner("?list:Skills;?cat:Skills;?choose:Learn,1,*Lore;", "Traits", &cancelled), nullptr);
    EXPECT_TRUE(cancelled);
}

// An entry's level on an item without a cost formula is a fixed cost; a choice's level is the
// chosen item's level text whatever its cost formula.
TEST_F(AutoItems, AChoicesLevelIsALevelEvenWithoutACostFormula) {
    // Here the lantern comes from a plain entry, so "=2" overrides its price of 4.
    ASSERT_NE(addOwner("?list:Gear;Gear:Lantern=2"), nullptr) << messages();
    ListItem* fixed = find(list("Gear"), "Lantern");
    EXPECT_EQ(fixed->cost, 2);
    EXPECT_TRUE(fixed->flags & ItemKeepCost);
    // Empties the Traits list so that the first lantern goes with its owner and the next lookup
    // can only find the new one. The head is read afresh on each pass because the deletion has
    // just removed the old one.
    while (ListItem* item = list("Traits")->items)
        deleteItemWithAutoItems(sheet.get(), list("Traits"), item);

    host.queueChosenItems({1});
    ASSERT_NE(addOwner("?list:Gear;?choose:Lights,1,Gear:Torch,Gear:Lantern=2;"), nullptr) << messages();
    ListItem* chosen = find(list("Gear"), "Lantern");
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->levelText, "2");
    EXPECT_EQ(chosen->cost, 4) << "the lantern keeps its price";
    EXPECT_FALSE(chosen->flags & ItemKeepCost);
    EXPECT_TRUE(host.messages.empty()) << messages();
}

// Each text adds the sword before its dialog opens, so cancelling has something to undo. The
// variables are compared as a whole with their state before the addition, which also catches an
// adjustment left behind by an item already gone.
TEST_F(AutoItems, CancellingADialogTakesTheOwnerAndItsItemsAway) {
    std::string before = variables();
    struct Case {
        const char* text;
        // A plain function pointer takes these lambdas because they capture nothing; the host is
        // handed in as an argument instead.
        void (*answer)(ScriptedHost&);
    };
    // The three dialogs are cancelled differently: by a queued cancel, by queueing no answer at
    // all for the item reference, and by an index of -1 for the value.
    const Case cases[] = {
        {"?list:Gear;Gear:Sword;?choose:Pick,1,Gear:Rope,Gear:Torch;", [](ScriptedHost& h) { h.queueChooseCancel(); }},
        {"?list:Gear;Gear:Sword;?itemref:Partner=*Combat,Pick a partner;Gear:Rope", [](ScriptedHost&) {}},
        {"?list:Gear;Gear:Sword;?setval:Your mood,Mood,Glad,Sad;Gear:Rope", [](ScriptedHost& h) { h.queueSetValue(-1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        c.answer(host);
        bool cancelled = false;
        EXPECT_EQ(addOwner(c.text, "Traits", &cancelled), nullptr);
        EXPECT_TRUE(cancelled);
        EXPECT_EQ(names("Traits"), "");
        EXPECT_EQ(names("Gear"), "");
        EXPECT_EQ(variables(), before);
        // Cancelling is the user's decision and not an error, so no message box may appear.
        EXPECT_TRUE(host.messages.empty()) << messages();
    }
}

// Two skills are present first so that "*Lore" has something to select from: only Reading is
// offered, and Swords is left out.
TEST_F(AutoItems, ItemReferencesAndValuesComeFromTheHost) {
    ASSERT_NE(addMaster("Skills", "Skills", "Swords"), nullptr);
    ASSERT_NE(addMaster("Skills", "Skills", "Reading"), nullptr);
    host.queueItemRef(0);
    host.queueSetValue(1);
    // The value list is written untidily on purpose: " Glad " loses its blanks and the empty
    // pieces after the last commas are dropped, leaving Glad and Sad. Index 1 is therefore Sad.
    ListItem* owner = addOwner(
        "?list:Skills;?itemref:Partner=*Lore,Pick a partner;?setval:Your mood,Mood, Glad ,Sad,,;Skills:Riding;"
        "?zref;Skills:Hexes");
    ASSERT_NE(owner, nullptr) << messages();
    ASSERT_EQ(host.itemRefRequests.size(), 1u);
    EXPECT_EQ(host.itemRefRequests[0].title, "Pick a partner");
    EXPECT_EQ(host.itemRefRequests[0].items, (std::vector<std::string>{"Reading"}));
    ASSERT_EQ(host.setValueRequests.size(), 1u);
    EXPECT_EQ(host.setValueRequests[0].prompt, "Your mood");
    EXPECT_EQ(host.setValueRequests[0].values, (std::vector<std::string>{"Glad", "Sad"}));
    EXPECT_EQ(value("Mood"), "Sad");
    ListItem* riding = find(list("Skills"), "Riding");
    ASSERT_NE(riding, nullptr);
    ASSERT_NE(riding->options, nullptr);
    EXPECT_EQ(riding->options->name, "Partner");
    // The option holds the symbol of the chosen skill, READ, and not its name.
    EXPECT_EQ(riding->options->itemRef, "READ");
    EXPECT_EQ(find(list("Skills"), "Hexes")->options, nullptr);  // after ?zref

    // A plain reference needs no dialog; setval defines a variable that is missing.
    host.queueSetValue(0);
    ListItem* second = addOwner("?list:Skills;?itemref:Partner=SWD;Skills:Runes;?setval:Colour,Hue,Red;");
    ASSERT_NE(second, nullptr) << messages();
    EXPECT_EQ(find(list("Skills"), "Runes")->options->itemRef, "SWD");
    EXPECT_EQ(value("Hue"), "Red");

    // The answers are stored with the sheet as a script's assignments are: a defined variable and a
    // new one come back from a save in either form.
    for (TokenForm form : {TokenForm::Text, TokenForm::Binary}) {
        std::optional<std::string> payload = writeSheetPayload(*sheet, form);
        ASSERT_TRUE(payload);
        EngineSheet back = readSheet(*payload);
        ASSERT_NE(back, nullptr) << messages();
        // value() reads the fixture's sheet, so the sheet read back takes its place for the two
        // checks. The second swap restores the original, which the next form is written from, and
        // leaves the copy to be freed at the end of the pass.
        std::swap(sheet, back);
        EXPECT_EQ(value("Mood"), "Sad");
        EXPECT_EQ(value("Hue"), "Red");
        std::swap(sheet, back);
    }
}

// ItemNoAutoDup goes on the owner, as the last argument of addOwner. The level of Swords is then
// followed through a series of additions: 1, raised to 4, raised to 5, kept at 5 against a 2, and
// kept at 5 against a refused 8.
TEST_F(AutoItems, NoAutoDupRaisesThePresentItemAndAllowDupAddsACopy) {
    ASSERT_NE(addMaster("Skills", "Skills", "Swords"), nullptr);
    EXPECT_EQ(value("SWD"), "1");
    ListItem* owner = addOwner("?list:Skills;Skills:Swords=4", "Traits", nullptr, 0, ItemNoAutoDup);
    ASSERT_NE(owner, nullptr) << messages();
    EXPECT_EQ(names("Skills"), "Swords");
    EXPECT_EQ(value("SWD"), "4");
    // Melee follows the skill: it was 12 at level 2 in the earlier test and is 14 at level 4, so
    // the raise also reached the values that depend on it.
    EXPECT_EQ(value("Melee"), "14");
    // The present item stays its own: deleting the owner leaves it.
    EXPECT_EQ(find(list("Skills"), "Swords")->autoParentId, 0);
    ListItem* again = addOwner("?list:Skills;Skills:Swords=5", "Traits", nullptr, 0, ItemNoAutoDup);
    // The raise to 5 outlives the owner that caused it; only items linked to the owner go with it.
    ASSERT_TRUE(deleteItemWithAutoItems(sheet.get(), list("Traits"), again));
    EXPECT_EQ(names("Skills"), "Swords");
    EXPECT_EQ(value("SWD"), "5");
    // A lower level leaves the present one.
    ASSERT_NE(addOwner("?list:Skills;Skills:Swords=2", "Traits", nullptr, 0, ItemNoAutoDup), nullptr);
    EXPECT_EQ(value("SWD"), "5");
    // A raise the present item refuses leaves it as it was, its level text included.
    ListItem* swords = find(list("Skills"), "Swords");
    // Level 8 breaks "x <= 6", and ItemNoViolation turns the broken rule into a refusal. The level
    // text is checked as well as the value, since a half undone raise could leave "8" in the text
    // beside a value of 5.
    swords->checkExpression = "x <= 6";
    swords->flags2 |= ItemNoViolation;
    addOwner("?list:Skills;Skills:Swords=8", "Traits", nullptr, 0, ItemNoAutoDup);
    EXPECT_EQ(value("SWD"), "5");
    EXPECT_EQ(swords->levelText, "5");
    // The rule is lifted and the messages are cleared so that nothing from the refusal reaches the
    // last step.
    swords->checkExpression.clear();
    swords->flags2 &= ~ItemNoViolation;
    host.messages.clear();
    // The duplicate is one of name: a copy of Riding, renamed to Swords by the brackets, stands
    // beside the Swords already there.
    ASSERT_NE(addOwner("?list:Skills;?allowdup;Skills:Riding[Swords]", "Traits", nullptr, 0, ItemNoAutoDup), nullptr);
    EXPECT_EQ(names("Skills"), "Swords, Swords");
}

TEST_F(AutoItems, UseDefaultMarksItemsWithADefault) {
    ListItem* swords = master("Skills", "Swords");
    // The default is set on the master item before the addition, because the item in the list is a
    // copy of it.
    swords->defaultText = "2";
    ListItem* owner = addOwner("?list:Skills;?default;Skills:Swords");
    ASSERT_NE(owner, nullptr) << messages();
    EXPECT_TRUE(find(list("Skills"), "Swords")->flags & ItemUseDefault);
}

// Reading is in the sheet before the snapshot is taken. It gives the failing runs something of the
// user's to damage, so the test can tell undoing the additions from emptying the lists.
TEST_F(AutoItems, MalformedTextsShowTheirMessageAndLeaveTheSheet) {
    ASSERT_NE(addMaster("Skills", "Skills", "Reading"), nullptr);
    std::string before = variables();
    std::string elevenOpens = "?list:Gear;";
    // Each Pack is opened inside the one before it, so the eleven ?open go ever deeper and pass
    // the limit on nesting.
    for (int i = 0; i < 11; ++i)
        elevenOpens += "Gear:Pack;?open;";
    struct Case {
        std::string text;
        const char* message;
    };
    // Several texts add items before the faulty part, such as the sword and the shield in front of
    // ?zzz, so that the failure comes with work to undo. The recursion cases fail the same way,
    // through items whose own automatic items lead back to them.
    const Case cases[] = {
        {"?bogus;Traits:Plain", "Bad autoitem modifier: bogus (?bogus;Traits:Plain)"},
        {"?list:Gear", "Missing ; in autoitem modifier: list (Owner)"},
        {"?list:Nowhere;Gear:Sword", "Target list 'Nowhere' referenced in autoitems list not found"},
        {"?list;Gear:Sword", "Target list '' referenced in autoitems list not found"},
        {"?cat:Nothing;Sword", "Source category 'Nothing' does not exist (Owner)"},
        {"?else;", "?else found without ?if in automatic item: ?else;"},
        {"Traits:Plain;?endif;", "?endif found without ?if in automatic item: Traits:Plain;?endif;"},
        {"?list:Gear;Gear:Sword;?if:(1;Gear:Rope", "Expression error"},
        {"?list:Gear;?opt:Nope;Gear:Rope", "Cannot find option Nope for automatic item"},
        {"?list:Gear;?opt:Weight=(;Gear:Rope", "Bad expression in ?opt:Weight=(."},
        {"?itemref:Partner;", "Item reference missing from ?itemref (Partner)"},
        {"?itemref:Nope=x;", "Cannot find itemref option Nope for automatic item"},
        {"?itemref:Partner=*Lore;", "Prompt is missing for item reference: *Lore"},
        {"?open;", "?open error: No item added."},
        {"?list:Gear;Gear:Rope;?open;", "?open error: Last item added was not sublist: Rope."},
        {elevenOpens, "?open overflow on Pack."},
        {"?choose:;", "Title missing after ?choose."},
        {"?choose:Pick,2;", "Missing comma after item count in ?choose."},
        {"?setval:Pick;", "Missing variable in setval."},
        {"?setval:Pick,Mood;", "Missing value list in setval."},
        {"?list:Skills;?rand;Skills:Nope", "Unable to find sublist 'Nope' for automatic items"},
        {"?list:Gear;Gear:Sword;Traits:Selfish", "Item 'Selfish' recursively added"},
        {"Traits:Chain A", "Item 'Chain A' recursively added"},
        {"?list:Gear;Gear:Sword;Gear:Shield;?zzz;", "Bad autoitem modifier: zzz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        host.messages.clear();
        EXPECT_EQ(addOwner(c.text), nullptr);
        ASSERT_FALSE(host.messages.empty());
        // The first message is the one that names the cause; others may follow it. Only a part is
        // compared, because some messages go on with the text or the owner's name.
        EXPECT_NE(host.messages[0].text.find(c.message), std::string::npos) << messages();
        EXPECT_EQ(names("Traits"), "");
        EXPECT_EQ(names("Gear"), "");
        EXPECT_EQ(names("Skills"), "Reading");
        EXPECT_EQ(variables(), before);
    }
    // A "*" category needs a source master list.
    host.messages.clear();
    EXPECT_EQ(addOwner("?choose:Pick,*Craft;", "Notes"), nullptr);
    EXPECT_EQ(host.lastText(), "Categories not implemented yet.");
    EXPECT_EQ(names("Notes"), "");
    // The open failures say so twice.
    host.messages.clear();
    // The first box names the precise cause and the second is a general one for the pair of
    // modifiers.
    addOwner("?open;");
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[1].text, "Error with ?open/close in autoitems");
}

TEST_F(AutoItems, AnyTextEndsAndAFailedRunLeavesNothing) {
    // Pieces of the grammar put together at random: every run ends, and one that fails leaves the
    // sheet as it was.
    const char* pieces[] = {"?list:Gear;", "?list:Skills;", "Gear:Rope;", "Gear:Pack;", "?open;", "?close;",
                            "?if:1;", "?if:0;", "?else;", "?elseif:1;", "?endif;", "?rand;", "?nrand:2;",
                            "Skills:Crafts;", "?opt:Fine;", "?dupopt:Heavy;", "?rmopt:Fine;", "?clear;", ";;",
                            "?charge;", "?nocharge;", "Traits:Chain A;", "[x]", "=", ":", "?", "?choose:T,1,Gear:Rope;",
                            "Gear:Oil=x+1;", "?allowdup;", "?zref;", "?defitem:Rope;", "Gear:None;", "?adj:Load+1;"};
    // A fixed seed gives the same 300 texts on every run, so a text shown by the trace can be met
    // again.
    seedRandom(5);
    std::string before = variables();
    for (int run = 0; run < 300; ++run) {
        std::string text;
        int count = 1 + nextRandom() % 8;
        for (int i = 0; i < count; ++i)
            text += pieces[nextRandom() % (sizeof pieces / sizeof *pieces)];
        SCOPED_TRACE(text);
        host.messages.clear();
        ListItem* owner = addOwner(text);
        // A text that happens to be valid is undone by deleting its owner, so both outcomes meet
        // in the same checks below. Those are ASSERTs because something left behind would make the
        // later runs fail for a reason that is not theirs.
        if (owner) {
            ASSERT_TRUE(deleteItemWithAutoItems(sheet.get(), list("Traits"), owner));
        }
        ASSERT_EQ(names("Traits"), "");
        ASSERT_EQ(names("Gear"), "");
        ASSERT_EQ(names("Skills"), "");
        ASSERT_EQ(variables(), before);
    }
}

TEST_F(AutoItems, ABranchingChainOfItemsStopsAtTheLimit) {
    // Each level brings two copies of the next, twenty levels deep: far past what one addition may
    // bring. It fails as a recursive addition and leaves nothing.
    MasterList* traits = masterList("Traits");
    // Level 0 brings Level 1 twice, and so on, so the numbers double: 2 copies of Level 1, 4 of
    // Level 2, and 524288 of Level 19 if nothing stopped it. The brackets give the two copies
    // different names, such as 0a and 0b.
    for (int level = 0; level < 20; ++level) {
        ListItem* item = test::found(findItem(traits->items, "Plain"), "Plain");
        ListItem* copy = copyItem(item, "Level " + std::to_string(level));
        std::string next = "Traits:Level " + std::to_string(level + 1);
        copy->autoItems = next + "[" + std::to_string(level) + "a];" + next + "[" + std::to_string(level) + "b]";
        // The new item goes to the front of the master chain, where the addition below can find it
        // by name. Plain stays further down the chain, so the next pass still finds it to copy.
        copy->next = traits->items;
        traits->items = copy;
    }
    std::string before = variables();
    EXPECT_EQ(addOwner("Traits:Level 0"), nullptr);
    EXPECT_NE(host.lastText().find("recursively added"), std::string::npos) << messages();
    EXPECT_EQ(names("Traits"), "");
    EXPECT_EQ(variables(), before);
}

// The snapshot is taken before the knight arrives, so that the two deletions at the end must bring
// back the very first state.
TEST_F(AutoItems, DeletingTheOwnerPutsEveryVariableBack) {
    std::string before = variables();
    ListItem* knight = addMaster("Traits", "Traits", "Knight");
    ASSERT_NE(knight, nullptr) << messages();
    EXPECT_EQ(value("Load"), "8");
    EXPECT_EQ(value("Fortune"), "1");
    // An owner that brings the knight (who brings his gear), skills and options.
    ListItem* owner = addOwner("Traits:Knight[Second Knight];?list:Skills;Skills:Swords=3;?list:Gear;?opt:Weight=2;"
                               "Gear:Oil=2;Gear:Pack;?open;Gear:Rope");
    ASSERT_NE(owner, nullptr) << messages();
    EXPECT_EQ(names("Traits"), "Knight, Owner, Second Knight");
    // The first sword and shield belong to the first knight, the second pair to the knight the
    // owner brought. The ?open is never closed, and the end of the text does that job.
    EXPECT_EQ(names("Gear"), "Sword, Shield, Sword, Shield, Oil, Pack(Rope)");
    EXPECT_EQ(value("Fortune"), "2");
    EXPECT_NE(variables(), before);
    ASSERT_TRUE(deleteItemWithAutoItems(sheet.get(), list("Traits"), owner));
    // The deletion goes down two levels, from the owner to the second knight and on to his gear,
    // and must not touch the first knight's items of the same names.
    EXPECT_EQ(names("Traits"), "Knight");
    EXPECT_EQ(names("Gear"), "Sword, Shield");
    ASSERT_TRUE(deleteItemWithAutoItems(sheet.get(), list("Traits"), knight));
    EXPECT_EQ(variables(), before);
}

// Every automatic-item id of the sheet, in list order.
std::vector<int32_t> autoIds(FileInfo& sheet) {
    std::vector<int32_t> ids;
    auto collect = [&](ListItem* chain) {
        walkItemTree(chain, [&](ListItem* item) {
            // Zero means that an item has no id. Many items may share it, so it must stay out or
            // the test for uniqueness would fail on ordinary items.
            if (item->autoId != 0)
                ids.push_back(item->autoId);
            return ItemWalk::Continue;
        });
    };
    for (int i = 0; i < sheet.listCount; ++i)
        collect(sheet.lists[i].items);
    for (int d = 0; d < sheet.dialogCount; ++d)
        for (DialogField* field = sheet.dialogs[d].fields; field; field = field->next)
            if (field->kind == FieldList && field->list)
                collect(field->list->items);
    return ids;
}

// Takes the ids by value because it sorts them, while callers compare them in list order. Sorting
// puts equal ids side by side: 42, 41, 42 becomes 41, 42, 42 and gives false. An empty list counts
// as unique.
bool idsAreUnique(std::vector<int32_t> ids) {
    std::sort(ids.begin(), ids.end());
    return std::adjacent_find(ids.begin(), ids.end()) == ids.end();
}

// An item that takes its default from the skills, so that evaluatedefault gives the best of them an id.
ListItem* addDefaulting(FileInfo& sheet, ListWindow* list, const std::string& name) {
    installItemBuiltins();
    auto* item = new ListItem;
    item->name = name;
    item->flags2 |= ItemDefBaseable;
    item->defaultText = "v;SWD;RIDE;READ";
    // A failed addition leaves the item with the caller, which has to discard it; after a success
    // the list holds it and only the pointer is returned.
    if (!addItemToList(&sheet, list, nullptr, item, nullptr, nullptr, true)) {
        discardItem(item);
        return nullptr;
    }
    TypedValue result = integerValue(0);
    // The expression is evaluated for its side effect: the best candidate gets an id, and the item
    // remembers it in defaultBase. The result itself is of no interest and is only freed.
    EXPECT_EQ(evaluateForItem(sheet.symbolTable, item, item, "evaluatedefault(0)", &result), 0) << name;
    freeValue(result);
    return item;
}

// The counter is the last id handed out: the next is the counter plus one, raised first, by every
// caller, and past ids that items already hold.
TEST_F(AutoItems, AutomaticItemIdsAreTheCounterRaisedFirst) {
    // An owner with no automatic items serves as an item that already holds id 40, with the
    // counter set to match.
    ListItem* veteran = addOwner("");
    veteran->name = "Veteran";
    veteran->autoId = 40;
    sheet->nextAutoId = 40;
    ListItem* swords = addMaster("Skills", "Skills", "Swords");
    ASSERT_NE(swords, nullptr);
    // An item that neither brings others nor serves as a default has no id yet; the next step
    // gives it one.
    EXPECT_EQ(swords->autoId, 0);
    ListItem* learner = addDefaulting(*sheet, list("Traits"), "Learner");
    ASSERT_NE(learner, nullptr);
    EXPECT_EQ(swords->autoId, 41) << "evaluatedefault gives the best candidate the next id";
    EXPECT_EQ(learner->defaultBase, 41);
    EXPECT_EQ(sheet->nextAutoId, 41);
    ListItem* owner = addOwner("Traits:Plain");
    ASSERT_NE(owner, nullptr) << messages();
    EXPECT_EQ(owner->autoId, 42);
    // A counter below the ids the items hold skips them.
    sheet->nextAutoId = 40;
    ListItem* next = addOwner("Traits:Plain");
    ASSERT_NE(next, nullptr) << messages();
    EXPECT_EQ(next->autoId, 43);
    EXPECT_TRUE(idsAreUnique(autoIds(*sheet)));
    EXPECT_TRUE(host.messages.empty()) << messages();
}

// Whatever the mix of additions with automatic items, defaults that link items, deletions and
// saving and reading the sheet again, no two items of the sheet share an id.
TEST_F(AutoItems, NoTwoItemsShareAnIdWhateverTheMix) {
    // A generator local to the test, whose sequence the C++ standard fixes for a given seed, so
    // the mix of steps is the same everywhere.
    std::mt19937 random(31);
    const char* owners[] = {"Traits:Plain", "?list:Gear;Gear:Sword;Gear:Shield", "?list:Skills;Skills:Riding",
                            "?list:Gear;Gear:Pack;?open;Gear:Rope;?close"};
    for (int step = 0; step < 120; ++step) {
        SCOPED_TRACE(step);
        switch (random() % 5) {
        case 0:
        case 1:
            ASSERT_NE(addOwner(owners[random() % std::size(owners)]), nullptr) << messages();
            break;
        case 2:
            // At least one of the skills named in the default text has to be there for the new
            // item to link to.
            if (!findItem(list("Skills")->items, "Swords"))
                addMaster("Skills", "Skills", "Swords");
            addDefaulting(*sheet, list("Traits"), "Learner" + std::to_string(step));
            break;
        case 3:
            if (ListItem* first = list("Traits")->items) {
                ASSERT_TRUE(deleteItemWithAutoItems(sheet.get(), list("Traits"), first));
            }
            break;
        default: {
            std::vector<int32_t> before = autoIds(*sheet);
            int32_t counter = sheet->nextAutoId;
            std::optional<std::string> text = writeSheetPayload(*sheet, TokenForm::Text);
            ASSERT_TRUE(text);
            // The old sheet is destroyed before the new one is read, so pointers to its items end
            // here. That is why each step looks its items up again and only the ids and the
            // counter are carried over.
            sheet.reset();
            sheet = readSheet(*text);
            ASSERT_NE(sheet, nullptr) << messages();
            EXPECT_EQ(autoIds(*sheet), before) << "a read keeps the ids";
            // The counter has to come back too: it can stand above the ids still in the sheet when
            // the items that held the highest ones are gone.
            EXPECT_EQ(sheet->nextAutoId, counter);
        }
        }
        // Checked after every step, so that the trace points to the step that first produced a
        // double.
        ASSERT_TRUE(idsAreUnique(autoIds(*sheet)));
    }
    // Shows that the mix really handed out ids; without it the test would also pass if hardly any
    // item had received one.
    EXPECT_GT(sheet->nextAutoId, 20);
    EXPECT_TRUE(host.messages.empty()) << messages();
}

}  // namespace
}  // namespace scrivan::test
