// `picturelibrary`: the name scanned, substituted and unquoted, checked against the destination
// sheet's dialogs, lists and picture fields, then handed to the interface's picture-library hook.
#include "script/picture_statement.h"

#include "base/text.h"
#include "base/text_utils.h"
#include "script/interpreter.h"
#include "script/run_state.h"
#include "script/script_host.h"
#include "script/substitution.h"
#include "script/tokenizer.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// Reads the statement's argument up to its semicolon, resolves it against the destination sheet
// and passes the result to the openPictureLibrary hook. The part before the first dot names a
// dialog or list, the part after it a picture field of that dialog. A name that cannot be resolved
// raises a script error and returns null before the hook is reached. An empty name or an absent
// sheet still opens the library, with index -1 and no field.
constexpr size_t PictureLibraryNameBytes = 256;

// Trims both outside and inside the quotes, so ' Main ' in quotes gives Main. Only a matching pair
// is removed: a lone quote, or a double quote closed by a single one, stays in the name.
std::string withoutQuotes(std::string_view text) {
    text = trimSpaces(text);
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        text = text.substr(1, text.size() - 2);
    return std::string(trimSpaces(text));
}

int dialogNamed(const FileInfo& sheet, std::string_view name) {
    for (int d = 0; d < sheet.dialogCount && d < MaxSheetDialogs; ++d)
        if (equalsNoCase(sheet.dialogs[static_cast<size_t>(d)].name.view(), name))
            return d;
    return -1;
}

bool isListName(const FileInfo& sheet, std::string_view name) {
    for (int l = 0; l < sheet.listCount && l < MaxSheetLists; ++l)
        if (equalsNoCase(sheet.lists[static_cast<size_t>(l)].name.view(), name))
            return true;
    return false;
}

DialogField* fieldNamed(const DialogWindow& dialog, std::string_view name) {
    for (DialogField* field = dialog.fields; field; field = field->next)
        if (equalsNoCase(field->name, name))
            return field;
    return nullptr;
}

}  // namespace

const char* pictureLibraryStatement(ScriptContext& context, const char* p, std::string&) {
    std::string text;
    p = scanStatement(p, text, PictureLibraryNameBytes, ";");
    if (!p || !substituteExpression(context, text, PictureLibraryNameBytes))
        return nullptr;
    std::string name = withoutQuotes(text);
    FileInfo* sheet = context.destination;
    auto open = scriptHostHooks().openPictureLibrary;
    if (name.empty() || !sheet) {
        if (open)
            open(sheet, -1, nullptr);
        return p;
    }
    // For Main.Face the dot is at 4, giving window Main and field Face. Without a dot, find
    // returns npos and substr takes the whole name.
    size_t dot = name.find('.');
    std::string windowName(trimSpaces(std::string_view(name).substr(0, dot)));
    int dialog = dialogNamed(*sheet, windowName);
    // A dialog wins over a list of the same name. For a list the dialog index stays -1, and that
    // is what the hook receives.
    bool list = dialog < 0 && isListName(*sheet, windowName);
    if (dialog < 0 && !list) {
        scriptError("No dialog named %s exists in this character sheet.", windowName.c_str());
        return nullptr;
    }
    DialogField* field = nullptr;
    if (dot != std::string::npos) {
        std::string fieldName(trimSpaces(std::string_view(name).substr(dot + 1)));
        // Only a dialog is searched for fields, so a list name followed by a dot and a field ends
        // in the error below.
        field = dialog >= 0 ? fieldNamed(sheet->dialogs[static_cast<size_t>(dialog)], fieldName) : nullptr;
        if (!field || field->kind != FieldPicture) {
            scriptError("No picture dialog item named %s in %s.", fieldName.c_str(), windowName.c_str());
            return nullptr;
        }
    }
    if (open)
        open(sheet, dialog, field);
    return p;
}

}  // namespace scrivan
