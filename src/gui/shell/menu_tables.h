// The program's menus as data: the frame menu "SCR", the sheet menu "SCRChar" and the menus of the
// text windows ("SCRText", "SCRRichEd"), each a run of entries (commands, separators, submenus) in
// menu order.
#pragma once

#include <span>

namespace scrivan {

enum class MenuEntryKind { Command, Separator, Popup, PopupEnd };

struct MenuEntry {
    MenuEntryKind kind;
    int id;            // the command of a Command entry
    const char* text;  // a Command's or Popup's text
};

// The popups of the bar, each ended by its PopupEnd; nested popups likewise.
std::span<const MenuEntry> frameMenuTable();  // "SCR"
std::span<const MenuEntry> sheetMenuTable();  // "SCRChar"
std::span<const MenuEntry> textMenuTable();   // "SCRText"
std::span<const MenuEntry> richEditMenuTable();  // "SCRRichEd"
std::span<const MenuEntry> printTemplateMenuTable();  // "SCRPTEMP"
// The entries of "SCRPTEMP" that carry check marks.
bool printTemplateMenuChecks(int id);

// The texts of the Window and Data popups, which the frame fills at run time.
inline constexpr const char* WindowMenuText = "&Window";
inline constexpr const char* DataMenuText = "&Data";
inline constexpr const char* FileMenuText = "&File";

}  // namespace scrivan
