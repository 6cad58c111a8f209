// The Data menu entries and their mnemonics.
#include "sheet/data_menu.h"

#include "base/text.h"

namespace scrivan {
namespace {

std::string withAmpersandAt(std::string_view name, size_t at) {
    std::string text(name.substr(0, at));
    text += '&';
    text += name.substr(at);
    return text;
}

}  // namespace

// A name of no characters gives an empty text and leaves the used letters as they were.
std::string makeMnemonic(std::string_view name, std::string& usedLetters, std::string_view menuChar) {
    if (name.empty())
        return std::string();
    if (!menuChar.empty()) {
        // Only the first byte of menuChar counts. The sheet's own choice is taken even when the
        // letter is used already, so two entries can share one.
        size_t at = findNoCaseText(name, menuChar.substr(0, 1));
        if (at == std::string_view::npos)
            return withAmpersandAt(name, 0);
        usedLetters += foldCase(menuChar.substr(0, 1));
        return withAmpersandAt(name, at);
    }
    // Steps by whole characters, so the "&" cannot land inside a multi-byte one. With "f" used,
    // "Feats" gives "F&eats" and the used letters become "fe".
    for (size_t at = 0; at < name.size(); at = nextCharBoundary(name, at)) {
        size_t next = nextCharBoundary(name, at);
        std::string letter = foldCase(name.substr(at, next - at));
        if (letter == " " || usedLetters.find(letter) != std::string::npos)
            continue;
        usedLetters += letter;
        return withAmpersandAt(name, at);
    }
    return withAmpersandAt(name, 0);
}

std::vector<DataMenuEntry> buildDataMenu(const FileInfo& sheet) {
    std::vector<DataMenuEntry> entries;
    std::string used;
    // The cap bounds the index into windowMenu when the stored count is larger.
    int count = sheet.windowMenuCount < MaxWindowMenuEntries ? sheet.windowMenuCount : MaxWindowMenuEntries;
    for (int i = 0; i < count; ++i) {
        const WindowMenuEntry& entry = sheet.windowMenu[static_cast<size_t>(i)];
        if (entry.kind == MenuEntrySeparator) {
            entries.push_back({0, std::string()});
        } else if (entry.kind == MenuEntryList && entry.index >= 0 && entry.index < sheet.listCount) {
            const ListWindow& list = sheet.lists[static_cast<size_t>(entry.index)];
            // Lists and dialogs draw on the same used letters, so an earlier entry has first pick.
            // Index 2 gives command 1802. An entry whose index is out of range adds nothing.
            entries.push_back({FirstListCommand + entry.index, makeMnemonic(list.name.view(), used, list.menuChar.view())});
        } else if (entry.kind == MenuEntryDialog && entry.index >= 0 && entry.index < sheet.dialogCount) {
            const DialogWindow& dialog = sheet.dialogs[static_cast<size_t>(entry.index)];
            entries.push_back(
                {FirstDialogCommand + entry.index, makeMnemonic(dialog.name.view(), used, dialog.menuChar.view())});
        }
    }
    return entries;
}

}  // namespace scrivan
