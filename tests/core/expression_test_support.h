// Helpers for the formula engine tests: evaluate a text and describe the outcome in one comparable value.
#pragma once

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>

#include "formula/builtin_table.h"
#include "formula/expression.h"
#include "formula/symbol_table.h"
#include "formula/values.h"

namespace scrivan::test {

// The outcome of one evaluation: a value of one of the three types, or an error code.
struct Outcome {
    enum Kind { Int, Float, Text, Error } kind = Int;
    int32_t i = 0;
    float f = 0.0f;
    std::string s;
    int error = 0;

    static Outcome integer(int32_t v) { Outcome o; o.kind = Int; o.i = v; return o; }
    static Outcome number(float v) { Outcome o; o.kind = Float; o.f = v; return o; }
    static Outcome text(std::string v) { Outcome o; o.kind = Text; o.s = std::move(v); return o; }
    static Outcome failure(int code) { Outcome o; o.kind = Error; o.error = code; return o; }

    bool operator==(const Outcome& other) const {
        if (kind != other.kind)
            return false;
        switch (kind) {
        case Int: return i == other.i;
        case Float: return std::memcmp(&f, &other.f, sizeof f) == 0 || f == other.f;
        case Text: return s == other.s;
        default: return error == other.error;
        }
    }
};

inline std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    switch (o.kind) {
    case Outcome::Int: return out << "int " << o.i;
    case Outcome::Float: return out << "float " << o.f;
    case Outcome::Text: return out << "text \"" << o.s << "\"";
    default: return out << "error " << o.error;
    }
}

inline Outcome outcomeOf(const TypedValue& v) {
    switch (v.type) {
    case TypeInteger: return Outcome::integer(v.i);
    case TypeFloat: return Outcome::number(v.f);
    case TypeString: return Outcome::text(v.s ? v.s : "");
    default: return Outcome::failure(-1000 - v.type);
    }
}

inline Outcome evaluate(SymbolTable* table, const std::string& text) {
    TypedValue result = integerValue(0);
    if (parseExp(table, text, &result) != 0)
        return Outcome::failure(ExprError);
    return outcomeOf(result);
}

// The value a variable holds now.
inline Outcome valueOf(const Symbol* symbol) {
    TypedValue v;
    if (getVariableValue(symbol, &v) != 0)
        return Outcome::failure(-1);
    return outcomeOf(v);
}

// Installs a built-in implementation for one test and puts the previous one back afterwards.
class BuiltinOverride {
public:
    BuiltinOverride(int id, BuiltinFunction function) : id_(id), previous_(setBuiltinFunction(id, function)) {}
    ~BuiltinOverride() { setBuiltinFunction(id_, previous_); }
    BuiltinOverride(const BuiltinOverride&) = delete;
    BuiltinOverride& operator=(const BuiltinOverride&) = delete;

private:
    int id_;
    BuiltinFunction previous_;
};

}  // namespace scrivan::test
