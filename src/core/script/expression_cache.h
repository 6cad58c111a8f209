// The compiled code of the expressions a run evaluates, kept by their text for the run's table, so
// that a loop compiles each of its expressions once. Texts that name "@" item variables, and texts
// evaluated while subroutine parameters are visible, are compiled every time: their resolvers put
// values into the code.
#pragma once

#include <string_view>

#include "formula/typed_value.h"

namespace scrivan {

struct ListItem;
struct SymbolTable;

// The most texts kept; past that the cache starts again.
constexpr size_t MaxCachedExpressions = 4096;

// Evaluates the text for the item as evaluateForItem does; a text result is owned by the caller.
// 0, or -1 with the engine's error.
int evaluateCached(SymbolTable* table, ListItem* item, std::string_view text, TypedValue& result);
// Forgets every compiled text (a run starts or ends, or its table changes).
void clearExpressionCache();

}  // namespace scrivan
