// Values that formulas read from other sheet files: each (file, expression) result is computed once
// and cached for the run; the other sheets are held open only while new values are being computed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "formula/typed_value.h"

namespace scrivan {

struct FileInfo;

// Held sheets are released at the first request for a cached value this long after the latest new one.
constexpr int64_t ExternalSheetHoldMs = 30000;
constexpr size_t MaxExternalPathChars = 260;

// One expression's value in one file; the record owns the value's text.
struct ExternalValue {
    ExternalValue() = default;
    ExternalValue(const ExternalValue&) = delete;
    ExternalValue& operator=(const ExternalValue&) = delete;
    ~ExternalValue();

    std::string expression;
    TypedValue value;
};

// Everything asked of one file: its values by expression text (as written) and the ids of the sheets
// that asked.
struct ExternalRef {
    std::string path;  // full path, case folded
    std::unordered_map<std::string, std::unique_ptr<ExternalValue>> values;
    std::unordered_set<int32_t> referrers;
};

// The value of the expression in the file (relative names are looked up in the asking sheet's
// folder, or the current folder for a sheet without a file). A missing file, a sheet that cannot be
// read or an expression that fails there gives integer 0. The result shares the cached text: copy it
// before anything else and never free it. 1, or 0 when memory runs out.
int getExternalValue(FileInfo* askingSheet, std::string_view fileName, std::string_view expression,
                     TypedValue* result);
// Releases every held sheet; the cached values stay. Nothing is released while a new value is being
// computed (a held sheet may be running its formula).
void releaseExternalSheets();
// Frees every cached value and every held sheet (at the end of the program).
void freeExternalSheets();

// The file's reference record, or null (by full path, case folded).
const ExternalRef* findExternalRef(std::string_view foldedPath);
// How many sheets are held now, and how many were opened during the run.
size_t heldExternalSheetCount();
int64_t externalSheetOpenCount();
// The millisecond clock of the hold time (steady by default); tests set their own.
using TickSource = int64_t (*)();
void setExternalValueClock(TickSource clock);

}  // namespace scrivan
