// Fuzz target of the editing models: the input as a requirement clipboard block (decoded; what
// decodes must encode to a block that decodes to the same element), as a requirement text loaded
// into the page's lines, joined and read again to the same rows, and as an option value opened
// in the value dialog's draft and written back, and in the option editor's view. Input: a flag
// byte (bit 0 the block, bit 1 the requirement text, bit 2 the option value), then the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/host.h"
#include "base/message_style.h"
#include "items/option_editing.h"
#include "rules/requirement_editing.h"

namespace {

using namespace scrivan;

constexpr size_t MaxInputBytes = 8192;

class QuietHost final : public Host {
public:
    int runMessageDialog(const MessageRequest&) override { return ResultOk; }
    void systemMessageBox(const std::string&, const std::string&, int) override {}
    bool openWithDesktop(const std::string&) override { return false; }
    void setWaitCursor(bool) override {}
    FileChoice chooseFile(const FileDialogRequest&) override { return {}; }
    bool showHelp(const std::string&, const std::string&) override { return false; }
};

void fuzzBlock(std::string_view text) {
    std::optional<PrereqElement> element = decodeRequirementBlock(text);
    if (!element)
        return;
    std::string again = encodeRequirementBlock(*element);
    std::optional<PrereqElement> back = decodeRequirementBlock(again);
    if (!back || encodeRequirementBlock(*back) != again)
        std::abort();
    (void)requirementElementText(*back);
    (void)requirementLineText(*back);
}

bool sameElement(const PrereqElement& a, const PrereqElement& b) {
    return a.kind == b.kind && a.flags == b.flags && a.n == b.n && a.m == b.m && a.category == b.category &&
           a.listName == b.listName && a.text == b.text && a.message == b.message && a.op == b.op &&
           a.valueText == b.valueText;
}

bool sameRows(const RequirementList& a, const RequirementList& b) {
    if (a.count() != b.count())
        return false;
    for (int i = 0; i < a.count(); ++i) {
        const RequirementLine& x = a.lines()[static_cast<size_t>(i)];
        const RequirementLine& y = b.lines()[static_cast<size_t>(i)];
        if (x.separator != y.separator || (x.isElement() && !sameElement(x.element, y.element)))
            return false;
    }
    return true;
}

void fuzzRequirementText(std::string_view text) {
    RequirementList list;
    list.load(nullptr, text);
    std::string joined;
    int bad = 0;
    if (list.parseFailed() || !list.join(joined, bad))
        return;
    // The joined text reads back to the same rows.
    RequirementList again;
    again.load(nullptr, joined);
    if (again.parseFailed() || !sameRows(list, again))
        std::abort();
}

void fuzzOptionValue(std::string_view text) {
    OptionValueDraft draft = readValueDraft(text);
    if (std::optional<std::string> written = writeValueDraft(draft, text, nullptr))
        if (written->size() > MaxOptionValueLength)
            std::abort();
    addListEntry(draft, "x");
    moveListEntry(draft, -1);
    deleteListEntry(draft);
    (void)valueDialogButtons(draft, "a", "");
    (void)viewOptionValue(text);
    CheckExpressionParts parts = splitCheckExpression(text);
    (void)joinCheckExpression(parts);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QuietHost host;
    static bool installed = [] {
        setHost(&host);
        return true;
    }();
    (void)installed;
    if (size == 0 || size > MaxInputBytes)
        return 0;
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1)
        fuzzBlock(text);
    if (data[0] & 2)
        fuzzRequirementText(text);
    if (data[0] & 4)
        fuzzOptionValue(text);
    return 0;
}
