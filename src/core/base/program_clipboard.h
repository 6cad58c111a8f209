// The program's clipboard formats and the copy it holds. What is cut or copied (items, options, an
// option list, dialog fields, print-template objects) stays in the program as the held copy; the
// system clipboard only announces its format, so that paste commands and menus see it and the
// program learns when another owner takes the clipboard (the held copy is then freed).
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace scrivan {

enum class ClipFormat : int {
    None = 0,
    Item,             // "SCRItemFormat": one list item (a sublist with its children)
    ItemArray,        // "SCRItemArrayFormat": a transfer set holding its own items
    TemplateObjects,  // "SCRPTObjectFormat": print-template objects
    Options,          // "SCROptFormat": an option chain
    OptionList,       // "SCROptListFormat": one option-list node with its children
    DialogFields,     // "SCRDlgItemFormat": a dialog-field chain
    MacroFormat,      // "SCRMDSMacroFormat": registered only
    LineMode,         // "SCRLineMode": whole text lines of the text windows; never held here
};
constexpr int ClipFormatCount = 8;
// The registered name of the format ("" for None).
std::string_view clipboardFormatName(ClipFormat format);
// The format of a registered name, None when it is not one of the program's.
ClipFormat clipboardFormatOfName(std::string_view name);

// The system clipboard as the program uses it. The program installs one over the desktop's
// clipboard; without one a clipboard held in memory stands in (tests, the headless tool).
class ClipboardSystem {
public:
    virtual ~ClipboardSystem() = default;
    // Opening can fail (another program holds the clipboard open).
    virtual bool open() = 0;
    virtual void close() = 0;
    // Takes the clipboard for the program with nothing on it.
    virtual void empty() = 0;
    // Announces the format with no data: the copy stays in the program.
    virtual void announce(ClipFormat format) = 0;
    // The format is on the clipboard now.
    virtual bool isAvailable(ClipFormat format) const = 0;
};

// A clipboard in memory: what it announces, whether opening fails, and another program taking it.
class MemoryClipboardSystem final : public ClipboardSystem {
public:
    bool open() override;
    void close() override { isOpen_ = false; }
    void empty() override { announced_.fill(false); }
    void announce(ClipFormat format) override;
    bool isAvailable(ClipFormat format) const override;

    void setOpenFails(bool fails) { openFails_ = fails; }
    bool isOpen() const { return isOpen_; }
    // Another program puts its own data: the program's formats go and its held copy is freed.
    void takenByOtherProgram();

private:
    std::array<bool, ClipFormatCount + 1> announced_{};
    bool openFails_ = false;
    bool isOpen_ = false;
};

// Installs the system clipboard (none: the one in memory); returns the one before.
ClipboardSystem* setClipboardSystem(ClipboardSystem* system);
ClipboardSystem& clipboardSystem();

// Frees a held copy.
using HeldCopyRelease = std::function<void()>;

// Puts the object on the clipboard as the format: the previous held copy is freed, the format is
// announced and the object becomes the held copy. 1; 0 after "Can't open clipboard" (error style),
// when the caller keeps the object and nothing else changed.
int putClipboardCopy(ClipFormat format, void* object, HeldCopyRelease release);
template <class T>
int putClipboardObject(ClipFormat format, T* object, void (*release)(T*)) {
    return putClipboardCopy(format, object, [object, release] { release(object); });
}
// The held copy itself when the program holds one of that format and the clipboard still offers
// it, else none. It stays the clipboard's: callers copy what they insert.
void* heldClipboardCopy(ClipFormat format);
template <class T>
T* heldClipboardObject(ClipFormat format) {
    return static_cast<T*>(heldClipboardCopy(format));
}
// The format of the copy the program holds (None: nothing held).
ClipFormat clipboardOwnerFormat();
// The format is on the clipboard (what menus look at).
bool clipboardOffers(ClipFormat format);

// Frees the held copy and forgets its format. The system clipboard calls it when another owner
// took the clipboard; the frame calls it as it goes.
void freeClipboardCopy();
// The frame is going while the program owns the clipboard: no announced format outlives the program.
void renderAllClipboardFormats();

// The game-system name of the sheet the last items were cut or copied from (at most 24 characters).
const std::string& clipboardSourceGameSystem();
void setClipboardSourceGameSystem(std::string_view name);

}  // namespace scrivan
