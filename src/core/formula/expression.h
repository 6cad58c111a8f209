// The engine's entry points: evaluate a formula text once (parseExp, evaluateForItem), and the shared
// buffer of string results. The error state every stage sets and reports is in expression_error.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "formula/expression_error.h"
#include "formula/typed_value.h"

namespace scrivan {

struct SymbolTable;
struct ListItem;

// Compiles the text against the table (null: constants only) and runs it once. 0, or -1 with the cause
// in ExprError. A string result points into a shared buffer that stays valid until the next parseExp
// or evaluateForItem; the caller neither frees nor keeps it. The result's old content is not freed; a
// failure leaves the result unchanged.
int parseExp(SymbolTable* table, std::string_view text, TypedValue* result);
// The same with the table's current and context items set for the call (and restored). -1 for a null
// table, ExprError untouched.
int evaluateForItem(SymbolTable* table, ListItem* item, ListItem* contextItem, std::string_view text,
                    TypedValue* result);

// Frees the shared result buffer (and what else the engine keeps between evaluations) at shut-down.
void freeExpressionBuffers();
// Registers a buffer of the built-ins that freeExpressionBuffers releases too.
void addExpressionBufferRelease(void (*release)());

}  // namespace scrivan
