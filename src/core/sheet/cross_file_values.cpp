// The caches of values read from other sheet files, and the sheets held open to compute them.
#include "sheet/cross_file_values.h"

#include <chrono>
#include <new>

#include "base/text.h"
#include "files/files.h"
#include "files/paths.h"
#include "formula/expression.h"
#include "formula/values.h"
#include "sheet/records.h"
#include "sheet/sheet_reader.h"

namespace scrivan {
namespace {

using HeldSheet = std::unique_ptr<FileInfo, void (*)(FileInfo*)>;

int64_t steadyTicks() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TickSource tickSource = steadyTicks;
// A null sheet under a path marks a file being opened: a formula of that sheet that asks for the
// same file meanwhile gets 0 instead of opening it again.
std::unordered_map<std::string, HeldSheet> sheetCache;
std::unordered_map<std::string, std::unique_ptr<ExternalRef>> referenceCache;
int64_t lastComputation = 0;
int64_t opens = 0;
// New values being computed now: a held sheet may be running one of them, so none is released meanwhile.
int computationsRunning = 0;

// The file's full path as the cache keys it, and as the file system finds it.
struct ExternalPath {
    std::string key;
    std::string path;
};

ExternalPath fullPathOf(const FileInfo* sheet, std::string_view fileName) {
    namespace fs = std::filesystem;
    fs::path name = toFsPath(fileName);
    fs::path full;
    std::error_code error;
    bool ownFolder = sheet && !sheet->path.empty() && !(sheet->flags & SheetNew) && name.is_relative();
    if (ownFolder)
        full = toFsPath(sheet->path.view()).parent_path() / name;
    else
        full = fs::absolute(name, error);
    std::string text = fromFsPath(full.lexically_normal());
    text = utf8Cut(text, MaxExternalPathChars);
    return {foldCase(text), text};
}

size_t heldSheets() {
    size_t count = 0;
    for (const auto& [path, sheet] : sheetCache)
        count += sheet != nullptr;
    return count;
}

// The sheet of the file: held from earlier, opened now, or none (missing, unreadable, being opened).
FileInfo* sheetFor(const ExternalPath& path) {
    if (auto held = sheetCache.find(path.key); held != sheetCache.end())
        return held->second.get();
    if (!fileExists(path.path))
        return nullptr;
    sheetCache.emplace(path.key, HeldSheet(nullptr, [](FileInfo*) {}));
    ++opens;
    HeldSheet sheet = loadSheetFile(locateFile(path.path));
    if (!sheet) {
        sheetCache.erase(path.key);
        return nullptr;
    }
    FileInfo* opened = sheet.get();
    sheetCache.insert_or_assign(path.key, std::move(sheet));
    return opened;
}

std::unique_ptr<ExternalValue> computeValue(FileInfo* sheet, std::string_view expression) {
    auto record = std::unique_ptr<ExternalValue>(new (std::nothrow) ExternalValue);
    if (!record)
        return nullptr;
    record->expression = expression;
    TypedValue value;
    // Only integers, floats and texts cross from one sheet to another; anything else reads as 0.
    if (sheet && sheet->symbolTable && parseExp(sheet->symbolTable, expression, &value) == 0 && isPlainValue(value) &&
        copyValue(record->value, value) == 0)
        return nullptr;
    return record;
}

}  // namespace

ExternalValue::~ExternalValue() {
    if (value.type == TypeString && value.s)
        freeValue(value);
}

int getExternalValue(FileInfo* askingSheet, std::string_view fileName, std::string_view expression,
                     TypedValue* result) {
    *result = TypedValue{};
    if (fileName.empty())
        return 1;
    ExternalPath path = fullPathOf(askingSheet, fileName);
    std::unique_ptr<ExternalRef>& ref = referenceCache[path.key];
    if (!ref) {
        ref = std::make_unique<ExternalRef>();
        ref->path = path.key;
    }
    ExternalRef* file = ref.get();
    ExternalValue* record = nullptr;
    if (auto known = file->values.find(std::string(expression)); known != file->values.end()) {
        record = known->second.get();
        if (heldSheets() > 0 && tickSource() - lastComputation > ExternalSheetHoldMs)
            releaseExternalSheets();
    } else {
        ++computationsRunning;
        FileInfo* sheet = sheetFor(path);
        std::unique_ptr<ExternalValue> computed = computeValue(sheet, expression);
        --computationsRunning;
        if (!computed) {
            showOutOfMemory();
            return 0;
        }
        // Opening the sheet may have entered the same expression already (its own formulas ask too).
        record = file->values.emplace(std::string(expression), std::move(computed)).first->second.get();
        lastComputation = tickSource();
    }
    if (askingSheet)
        file->referrers.insert(askingSheet->id);
    *result = record->value;  // the text stays the record's
    return 1;
}

void releaseExternalSheets() {
    if (computationsRunning > 0)
        return;
    // Freeing a sheet can run code that asks for values again: take the sheets out first.
    std::unordered_map<std::string, HeldSheet> held;
    held.swap(sheetCache);
    held.clear();
}

void freeExternalSheets() {
    referenceCache.clear();
    releaseExternalSheets();
}

const ExternalRef* findExternalRef(std::string_view foldedPath) {
    auto found = referenceCache.find(std::string(foldedPath));
    return found == referenceCache.end() ? nullptr : found->second.get();
}

size_t heldExternalSheetCount() { return heldSheets(); }
int64_t externalSheetOpenCount() { return opens; }
void setExternalValueClock(TickSource clock) { tickSource = clock ? clock : steadyTicks; }

}  // namespace scrivan
