// The tagged value that every formula computes: integer, 32-bit float or owned text.
#pragma once

#include <cstdint>

namespace scrivan {

struct Symbol;

enum ValueType : int32_t {
    TypeInteger = 0,
    TypeFloat = 1,
    TypeString = 2,
    // Only on the interpreter's value stack, never outside it.
    TypeArrayRef = 3,
    TypeLocalRef = 4,
};

// Plain record copied by value; a string value owns its heap text (freeValue, copyValue).
struct TypedValue {
    int32_t type = TypeInteger;
    union {
        int32_t i = 0;
        float f;
        char* s;
        Symbol* array;
        int32_t local;
    };
};

}  // namespace scrivan
