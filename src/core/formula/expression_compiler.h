// The formula compiler: operator-precedence translation of formula text, and procedure bodies of
// statements, into byte code (opcodes.h). Names are bound to symbol handles here, once.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formula/engine_limits.h"
#include "formula/opcodes.h"

namespace scrivan {

struct SymbolTable;

// The growing code buffer of a compile: its size is the capacity that the growth rule counts.
struct CodeBuffer {
    std::vector<ByteCode> bytes;

    CodeBuffer() : bytes(CodeBufferStart, 0) {}
    int capacity() const { return static_cast<int>(bytes.size()); }
    // The shared growth rule: when capacity < length + needed, capacity grows by needed + 128;
    // false (nothing changed) when that passes MaxCodeBytes.
    bool grow(int length, int needed);
};

// Compiles a formula, or a procedure body when the text begins with "{". Returns the code length
// (> 0) or a negative ExprError, also stored in ExprError. namesReferenced (optional) becomes 0 when
// the text named anything (a built-in included), else 1.
int compileText(SymbolTable* table, std::string_view text, CodeBuffer& code,
                std::span<const std::string> argumentNames = {}, int* namesReferenced = nullptr);

}  // namespace scrivan
