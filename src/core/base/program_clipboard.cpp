// The held copy of the program's clipboard formats and the clipboard held in memory.
#include "base/program_clipboard.h"

#include <utility>

#include "base/messages.h"
#include "base/string_table.h"
#include "base/text.h"

namespace scrivan {
namespace {

// Keeps one copied object inside the program while the clipboard system is told nothing but its
// format. putClipboardCopy replaces the held object and announces the new format;
// heldClipboardCopy hands the object back only while the held format and the system's announcement
// agree. Calls go through clipboardSystem(), which gives the installed system or else the one in
// memory. The names below are indexed by the ClipFormat value, so their order must follow the
// enum.
constexpr std::string_view kFormatNames[ClipFormatCount + 1] = {
    "",
    "SCRItemFormat",
    "SCRItemArrayFormat",
    "SCRPTObjectFormat",
    "SCROptFormat",
    "SCROptListFormat",
    "SCRDlgItemFormat",
    "SCRMDSMacroFormat",
    "SCRLineMode",
};

constexpr size_t MaxSourceGameSystemChars = 24;

// None and values outside the enum share slot 0, which has an empty name and which announce and
// isAvailable treat as no format.
size_t indexOf(ClipFormat format) {
    int i = static_cast<int>(format);
    return i > 0 && i <= ClipFormatCount ? static_cast<size_t>(i) : 0;
}

MemoryClipboardSystem memoryClipboard;
ClipboardSystem* installedSystem = nullptr;

// At most one copy is held: the one of the owner format.
struct HeldCopy {
    ClipFormat format = ClipFormat::None;
    // The type is erased here and heldClipboardObject casts it back unchecked, so each format must
    // stand for one object type.
    void* object = nullptr;
    HeldCopyRelease release = nullptr;
} held;

std::string sourceGameSystem;

}  // namespace

std::string_view clipboardFormatName(ClipFormat format) { return kFormatNames[indexOf(format)]; }

ClipFormat clipboardFormatOfName(std::string_view name) {
    for (int i = 1; i <= ClipFormatCount; ++i)
        if (kFormatNames[i] == name)
            return static_cast<ClipFormat>(i);
    return ClipFormat::None;
}

bool MemoryClipboardSystem::open() {
    if (openFails_)
        return false;
    isOpen_ = true;
    return true;
}

void MemoryClipboardSystem::announce(ClipFormat format) {
    if (size_t i = indexOf(format))
        announced_[i] = true;
}

bool MemoryClipboardSystem::isAvailable(ClipFormat format) const {
    size_t i = indexOf(format);
    return i && announced_[i];
}

void MemoryClipboardSystem::takenByOtherProgram() {
    announced_.fill(false);
    freeClipboardCopy();
}

ClipboardSystem* setClipboardSystem(ClipboardSystem* system) {
    ClipboardSystem* before = installedSystem;
    installedSystem = system;
    return before;
}

ClipboardSystem& clipboardSystem() { return installedSystem ? *installedSystem : memoryClipboard; }

int putClipboardCopy(ClipFormat format, void* object, HeldCopyRelease release) {
    ClipboardSystem& system = clipboardSystem();
    if (!system.open()) {
        showMessageId(MsgIconError, StrCantOpenClipboard);
        return 0;
    }
    // Emptying the clipboard frees whatever the program held, of any format.
    freeClipboardCopy();
    system.empty();
    system.announce(format);
    // Set only after empty(): a system that calls freeClipboardCopy while it empties would
    // otherwise release the new object.
    held = {format, object, std::move(release)};
    system.close();
    return 1;
}

void* heldClipboardCopy(ClipFormat format) {
    if (format == ClipFormat::None || held.format != format || !clipboardSystem().isAvailable(format))
        return nullptr;
    return held.object;
}

ClipFormat clipboardOwnerFormat() { return held.format; }

bool clipboardOffers(ClipFormat format) { return clipboardSystem().isAvailable(format); }

void freeClipboardCopy() {
    HeldCopy going = std::move(held);
    // Cleared before release runs, so a release that comes back here finds nothing held and can't
    // free the object twice.
    held = {};
    if (going.object && going.release)
        going.release();
}

void renderAllClipboardFormats() {
    ClipboardSystem& system = clipboardSystem();
    bool ours = false;
    for (ClipFormat format : {ClipFormat::Item, ClipFormat::ItemArray, ClipFormat::DialogFields, ClipFormat::Options,
                              ClipFormat::OptionList, ClipFormat::TemplateObjects})
        ours = ours || system.isAvailable(format);
    // When opening fails only the emptying is skipped; the held copy is freed below in either
    // case.
    if (ours && system.open()) {
        system.empty();
        system.close();
    }
    freeClipboardCopy();
}

const std::string& clipboardSourceGameSystem() { return sourceGameSystem; }

void setClipboardSourceGameSystem(std::string_view name) {
    sourceGameSystem = utf8Cut(name, MaxSourceGameSystemChars);
}

}  // namespace scrivan
