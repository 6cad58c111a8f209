// The weighted random pick of a master item: random pips as weights, reference items and items
// already listed left out, selection rules honoured, sublists descended into.
#pragma once

namespace scrivan {

struct ListItem;
struct MasterList;
class ActiveRuleSet;

// An item of kind 0 picked at random from the level that holds the start item (none, or one without
// a parent: the master list's top level), or null when no candidate is left. A candidate has pips
// that are not negative (0 weighs 1), is no "see" item, is allowed by the rules while "ApplyRules" is
// on, and, with skipListed and a present chain, is not a plain item whose name is in that chain.
// A picked sublist makes its children the level and the pick is repeated there.
ListItem* pickRandomItem(MasterList* master, ListItem* start, ActiveRuleSet* rules, bool skipListed,
                         ListItem* present);

// The signed random pips of an item (flags bits 16-24).
int randomPips(const ListItem* item);

}  // namespace scrivan
