// Satisfying requirements: changing the sheet so that unsatisfied requirement elements hold, by
// adding a missing item from the game system's master list, raising or setting an item's level,
// setting a dialog field, or letting the user pick items of a category ("Items in %s for %s").
// Items added this way have their own requirements satisfied in turn; the chain of the names being
// satisfied stops a requirement that comes back to itself.
#pragma once

#include <cstddef>
#include <string>

#include "rules/requirement_satisfy.h"

namespace scrivan {

struct DialogField;
struct FileInfo;
struct ListItem;
struct ListWindow;
struct PrereqElement;

// Satisfying stops this many items deep, as if the requirement had come back to itself.
constexpr int MaxSatisfyDepth = 64;
// The level texts that setLevel writes: 32 characters for an element, 512 in the category dialog.
constexpr size_t SatisfyLevelChars = 32;
constexpr size_t SatisfyDialogLevelChars = 512;
constexpr int SatisfyCategoryHelpContext = 177;

// Tries to make the element hold for the tested item (the item whose requirement it is), in the
// list (the tested item's). Gives the element's satisfied flag after the attempt.
bool satisfyPrereq(FileInfo* sheet, ListWindow* list, ListItem* testedItem, PrereqElement& element,
                   const SatisfyChain* chain);

// Walks a chain of unsatisfied elements by the stage rule, trying each until an OR choice of its
// stage holds. True when every stage holds afterwards.
bool satisfyAll(FileInfo* sheet, ListWindow* list, ListItem* testedItem, PrereqElement* elements,
                const SatisfyChain* chain);

// Works on the item's unsatisfied requirements (the element is the one that brought the item, or
// null). True when they hold or were worked on; false when the item is already being satisfied
// further out ("Recursive item requirement for '%s'") or its requirement text cannot be read.
bool satisfyItemRequirements(FileInfo* sheet, ListWindow* list, const PrereqElement* element, ListItem* item,
                             const SatisfyChain* chain);

// The category-count element (kind 4): true when the count already holds or the user's picks in the
// "Items in %s for %s" dialog ended with OK.
bool satisfyCategoryCount(FileInfo* sheet, ListItem* testedItem, PrereqElement& element, const SatisfyChain* chain);

// Moves a new item with a check expression and a cost formula to its nearest valid level (text,
// cost, level and level value). False only when memory runs out.
bool ensureValidLevel(FileInfo* sheet, ListItem* item);

// Sets a dialog field from a text as a typed value would be (the dialog layer installs it). 1 when
// the value was taken, 0 when it was refused or could not be set. Until one is installed a field
// requirement cannot be satisfied.
using FieldValueSetter = int (*)(FileInfo* sheet, DialogField* field, const std::string& text);
FieldValueSetter setFieldValueSetter(FieldValueSetter setter);

}  // namespace scrivan
