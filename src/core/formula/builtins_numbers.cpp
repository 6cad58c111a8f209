// The number built-ins: integer, float, the three roundings, abs, sqrt, the logarithms, rand, min, max
// and qindex. Floats are 32-bit; the roundings work on the float's exact value in double precision.
#include <cmath>

#include "base/random.h"
#include "formula/builtins.h"
#include "formula/expression_error.h"
#include "formula/values.h"

namespace scrivan::builtins {

namespace {

// Magnitudes from here on stay floats: they no longer fit an integer result.
constexpr double IntegerResultLimit = 2147483647.0;
// dround goes up only above this fraction, ceil only from this one.
constexpr double DroundHalf = 0.500001;
constexpr double CeilThreshold = 0.001;

// The rounded magnitude with the sign of the original: an integer while it fits, else a float.
void setRounded(TypedValue& result, bool negative, double magnitude) {
    double value = negative ? -magnitude : magnitude;
    if (magnitude < IntegerResultLimit)
        result = integerValue(static_cast<int32_t>(value));
    else
        result = floatValue(static_cast<float>(value));
}

// The common shape of round, dround and ceil: a text is made a float first, an integer stays, a float's
// magnitude is rounded by the rule.
template <typename Rule>
int roundWith(BuiltinCall& call, Rule rule) {
    TypedValue& x = call.args[0];
    if (x.type == TypeString) forceFloat(x);
    if (x.type != TypeFloat) {
        forceInteger(x);
        call.result = x;
        return ErrNone;
    }
    if (std::isnan(x.f)) return ErrNone;  // integer 0
    double magnitude = std::fabs(static_cast<double>(x.f));
    setRounded(call.result, x.f < 0, rule(magnitude));
    return ErrNone;
}

int builtinInteger(BuiltinCall& call) {
    TypedValue& x = call.args[0];
    if (x.type == TypeFloat) {
        if (std::isnan(x.f)) return ErrNone;
        double magnitude = std::floor(std::fabs(static_cast<double>(x.f)));
        setRounded(call.result, x.f < 0, magnitude);
        return ErrNone;
    }
    forceInteger(x);
    call.result = x;
    return ErrNone;
}

int builtinFloat(BuiltinCall& call) {
    TypedValue& x = call.args[0];
    if (x.type == TypeString)
        call.result = floatValue(static_cast<float>(textToDouble(textOf(x))));
    else {
        forceFloat(x);
        call.result = x;
    }
    return ErrNone;
}

int builtinRound(BuiltinCall& call) {
    return roundWith(call, [](double m) { return std::floor(m + 0.5); });
}

int builtinDround(BuiltinCall& call) {
    return roundWith(call, [](double m) {
        double whole = std::floor(m);
        return m - whole > DroundHalf ? whole + 1 : whole;
    });
}

int builtinCeil(BuiltinCall& call) {
    return roundWith(call, [](double m) {
        double whole = std::floor(m);
        return m - whole < CeilThreshold ? whole : whole + 1;
    });
}

int builtinAbs(BuiltinCall& call) {
    TypedValue& x = call.args[0];
    if (x.type == TypeFloat) {
        call.result = floatValue(std::fabs(x.f));
        return ErrNone;
    }
    forceInteger(x);
    // Negation wraps like the formula's integer arithmetic: the smallest integer stays itself.
    uint32_t bits = static_cast<uint32_t>(x.i);
    call.result = integerValue(x.i < 0 ? static_cast<int32_t>(0u - bits) : x.i);
    return ErrNone;
}

// The float of the argument's magnitude, for sqrt and the logarithms.
double magnitudeArgument(BuiltinCall& call) {
    forceFloat(call.args[0]);
    return std::fabs(static_cast<double>(call.args[0].f));
}

int builtinSqrt(BuiltinCall& call) {
    call.result = floatValue(static_cast<float>(std::sqrt(magnitudeArgument(call))));
    return ErrNone;
}

int builtinLog(BuiltinCall& call) {
    double m = magnitudeArgument(call);
    call.result = floatValue(m == 0 ? 0.0f : static_cast<float>(std::log(m)));
    return ErrNone;
}

int builtinLog10(BuiltinCall& call) {
    double m = magnitudeArgument(call);
    call.result = floatValue(m == 0 ? 0.0f : static_cast<float>(std::log10(m)));
    return ErrNone;
}

int builtinRand(BuiltinCall& call) {
    forceInteger(call.args[0]);
    int64_t n = call.args[0].i;
    if (n == 0) {
        call.result = integerValue(1);
        return ErrNone;
    }
    int64_t range = n < 0 ? -n : n;
    call.result = integerValue(static_cast<int32_t>(1 + nextRandom() % range));
    return ErrNone;
}

// min and max: from the last argument to the first, a value replaces the kept one only when it is
// strictly beyond it, so among equal values the last one written wins.
int pickExtreme(BuiltinCall& call, int wanted) {
    if (call.argCount < 1) return setExprError(ErrStackUnderflow);
    int kept = call.argCount - 1;
    for (int i = call.argCount - 2; i >= 0; --i)
        if (compareValues(call.args[i], call.args[kept]) == wanted) kept = i;
    takeArgument(call, kept);
    return ErrNone;
}

int builtinMin(BuiltinCall& call) { return pickExtreme(call, -1); }
int builtinMax(BuiltinCall& call) { return pickExtreme(call, 1); }

int builtinQindex(BuiltinCall& call) {
    if (call.argCount < 2) return setExprError(ErrStackUnderflow);
    forceInteger(call.args[0]);
    int values = call.argCount - 1;
    int n = call.args[0].i;
    if (n < 1) n = 1;
    if (n > values) n = values;
    takeArgument(call, n);
    return ErrNone;
}

}  // namespace

void installNumberBuiltins() {
    setBuiltinFunction(IdInteger, builtinInteger);
    setBuiltinFunction(IdFloat, builtinFloat);
    setBuiltinFunction(IdRound, builtinRound);
    setBuiltinFunction(IdDround, builtinDround);
    setBuiltinFunction(IdCeil, builtinCeil);
    setBuiltinFunction(IdAbs, builtinAbs);
    setBuiltinFunction(IdSqrt, builtinSqrt);
    setBuiltinFunction(IdLog, builtinLog);
    setBuiltinFunction(IdLog10, builtinLog10);
    setBuiltinFunction(IdRand, builtinRand);
    setBuiltinFunction(IdMin, builtinMin);
    setBuiltinFunction(IdMax, builtinMax);
    setBuiltinFunction(IdQindex, builtinQindex);
}

}  // namespace scrivan::builtins
