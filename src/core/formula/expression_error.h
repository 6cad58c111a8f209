// The formula engine's one program-wide error state: the error codes, the present code with the
// symbol text and element number its message quotes, the texts, and the report of a failed expression.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace scrivan {

enum ExprErrorCode : int {
    ErrNone = 0,
    ErrSymbolUndefined = -1,
    ErrVariableRedefined = -2,
    ErrNoMemory = -3,
    ErrRecursiveDefinition = -4,
    ErrStackUnderflow = -5,
    ErrWrongTypeForIndexing = -6,
    ErrStackOverflow = -7,
    ErrIncomplete = -8,
    ErrTooComplicated = -9,
    ErrIllFormedString = -10,
    ErrArrayDefinition = -11,
    ErrBadOperator = -12,
    ErrDuplicateArgument = -13,
    ErrCommaOrParenExpected = -14,
    ErrIncompleteFunction = -15,
    ErrSymbolExpectedForArgument = -16,
    ErrFunctionNameExpected = -17,
    ErrBadFormat = -18,
    ErrOnlyConstants = -19,
    ErrBadProcedureDeclaration = -20,
    ErrIllegalLocalName = -21,
    ErrNoReturn = -22,
    ErrParenAroundIf = -23,
    ErrUnrecognizedStatement = -24,
    ErrSemicolonMissing = -25,
    ErrInternal = -26,
    ErrLocalRedefined = -27,
    ErrLocalUndefined = -28,
    ErrAssignmentMissing = -29,
    ErrEmptyExpression = -30,
    ErrArrayElement = -31,
    ErrParenAroundWhile = -32,
    ErrReservedWord = -33,
    ErrOddAssociativeArray = -34,
    ErrUserInterrupt = -35,
    ErrBadDefault = -36,
    ErrDefaultVariableMissing = -37,
    ErrRecursiveOptValue = -38,
    ErrNumberTooLarge = -39,
};

// The present error: set to the code length by every compile, to 0 by every successful run,
// negative after a failure. With it go the symbol text its message quotes and the element number.
extern int ExprError;
// Sets ExprError and returns the code (for `return setExprError(...)`); the symbol text and element
// number of an earlier error are cleared. An error passed on from where it was raised is returned as
// it stands, not set again.
int setExprError(int code);
// Sets the code and the quoted symbol text (cut to 64 characters).
int setExprError(int code, std::string_view symbol);
void setExprErrorElement(int element);
int exprErrorElement();
const std::string& exprErrorSymbol();

// The text of an error code with its symbol text and element number filled in.
std::string expressionErrorText(int code);
// The text of the present ExprError, into buffer (at most size - 1 bytes, ended, whole characters).
void getExpressionError(char* buffer, size_t size);
std::string getExpressionError();

// Shows "Expression error: %s (%s)" (warning style) with the present error's text (128 characters)
// and the expression.
int reportExpressionError(std::string_view expression);

}  // namespace scrivan
