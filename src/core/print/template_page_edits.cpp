// Page edits of the print-template editor.
#include "print/template_page_edits.h"

#include <algorithm>
#include <utility>

#include "base/messages.h"
#include "base/record_notice.h"
#include "base/text.h"
#include "print/template_editing.h"

namespace scrivan {
namespace {

// Edits the pages of a print template. Pages refer to a background by its name, so renaming,
// retyping or deleting a page has to reach the other pages that hold that name. A dialog edit
// takes two steps: checkPageEdit settles the final name, the problem and the reference change
// without touching the template, then applyPageEdit carries that result out. applyPageEdit does
// not look at the problem, so its caller has to. Insert, delete and swap adjust currentPageIndex
// themselves and mark the template modified.
bool otherPageNamed(const PrintTemplate& tmpl, int index, std::string_view name) {
    for (int i = 0; i < tmpl.pageCount(); ++i)
        if (i != index && equalsNoCase(tmpl.pages[static_cast<size_t>(i)]->name, name))
            return true;
    return false;
}

bool usesExpression(int kind) { return kind == PageOptional || kind == PageContinuation; }

}  // namespace

// For index 2 the tries run "Page 3", "Page 2-1", "Page 2-2" and so on until one is free.
std::string newPageName(const PrintTemplate& tmpl, int index) {
    std::string name = formatText("Page %d", index + 1);
    for (int n = 1; findPageByName(tmpl, name); ++n)
        name = formatText("Page %d-%d", index, n);
    return name;
}

PageEditCheck checkPageEdit(const PrintTemplate& tmpl, int index, const PageEdit& edit) {
    const TemplatePage& page = *tmpl.pages[static_cast<size_t>(index)];
    PageEditCheck check;
    check.name = edit.name.empty() ? formatText("Page %d", index + 1) : edit.name;
    // A page may keep its own name, or change only its case, even if another page has it too; only
    // a really new name is tested.
    if (!equalsNoCase(check.name, page.name) && otherPageNamed(tmpl, index, check.name)) {
        check.problem = PageEditProblem::DuplicateName;
        return check;
    }
    // The comparison uses the name the page is about to get, not the one it has now.
    if (!edit.background.empty() && equalsNoCase(edit.background, check.name)) {
        check.problem = PageEditProblem::BackgroundIsSelf;
        return check;
    }
    bool referenced = backgroundReferenceCount(tmpl, index) > 0;
    // The rename test below is case-sensitive, so "cover" to "Cover" still rewrites the
    // references.
    if (referenced && page.kind == PageBackground && edit.kind != PageBackground)
        check.references = ReferenceChange::Remove;
    else if (referenced && edit.kind == PageBackground && check.name != page.name)
        check.references = ReferenceChange::Rename;
    return check;
}

void applyPageEdit(PrintTemplate& tmpl, int index, const PageEdit& edit, const PageEditCheck& check) {
    // The references are found by the page's old name, so they must change before page.name does.
    if (check.references == ReferenceChange::Rename)
        updateBackgroundReferences(tmpl, index, check.name);
    else if (check.references == ReferenceChange::Remove)
        updateBackgroundReferences(tmpl, index, std::nullopt);
    TemplatePage& page = *tmpl.pages[static_cast<size_t>(index)];
    page.kind = edit.kind;
    page.name = check.name;
    page.expression = usesExpression(edit.kind) && !edit.expression.empty() ? std::optional(edit.expression)
                                                                             : std::nullopt;
    page.background = edit.background.empty() ? std::nullopt : std::optional(edit.background);
}

int backgroundReferenceCount(const PrintTemplate& tmpl, int index) {
    const std::string& name = tmpl.pages[static_cast<size_t>(index)]->name;
    int count = 0;
    for (int i = 0; i < tmpl.pageCount(); ++i) {
        const TemplatePage& other = *tmpl.pages[static_cast<size_t>(i)];
        count += i != index && other.background && equalsNoCase(*other.background, name);
    }
    return count;
}

void updateBackgroundReferences(PrintTemplate& tmpl, int index, const std::optional<std::string>& newName) {
    // This is the name the page still has, so callers must come here before renaming or erasing
    // it.
    const std::string name = tmpl.pages[static_cast<size_t>(index)]->name;
    for (int i = 0; i < tmpl.pageCount(); ++i) {
        TemplatePage& other = *tmpl.pages[static_cast<size_t>(i)];
        if (i != index && other.background && equalsNoCase(*other.background, name))
            other.background = newName;
    }
}

bool insertTemplatePage(PrintTemplate& tmpl, int index, std::unique_ptr<TemplatePage> page) {
    // On false the page passed in is destroyed with the parameter.
    if (index < 0 || index > tmpl.pageCount() || !ensurePageCapacity(tmpl, tmpl.pageCount() + 1))
        return false;
    tmpl.pages.insert(tmpl.pages.begin() + index, std::move(page));
    // With page 1 current, an insert at 1 makes it page 2. The first page put into an empty
    // template moves nothing.
    if (tmpl.currentPageIndex >= index && tmpl.pageCount() > 1)
        ++tmpl.currentPageIndex;
    markModified(tmpl);
    return true;
}

bool deleteTemplatePage(PrintTemplate& tmpl, int index) {
    if (tmpl.pageCount() <= 1 || index < 0 || index >= tmpl.pageCount())
        return false;
    // After the erase the name to look for would be gone.
    updateBackgroundReferences(tmpl, index, std::nullopt);
    const TemplatePage* going = tmpl.pages[static_cast<size_t>(index)].get();
    // The objects are announced first and then their page, while the pointers still refer to live
    // records.
    for (const ObjectPointer& object : going->objects)
        announceRecordGoing(RecordKind::TemplateObject, object.get());
    announceRecordGoing(RecordKind::TemplatePage, going);
    tmpl.pages.erase(tmpl.pages.begin() + index);
    // With page 2 of 0..2 current, deleting page 0 or page 2 gives 1. Deleting page 0 while it is
    // current leaves 0, the page that followed it.
    if (tmpl.currentPageIndex > index || tmpl.currentPageIndex >= tmpl.pageCount())
        tmpl.currentPageIndex = static_cast<int16_t>(std::max(0, tmpl.currentPageIndex - 1));
    markModified(tmpl);
    return true;
}

bool swapTemplatePages(PrintTemplate& tmpl, int a, int b) {
    if (a < 0 || b < 0 || a >= tmpl.pageCount() || b >= tmpl.pageCount() || a == b)
        return false;
    std::swap(tmpl.pages[static_cast<size_t>(a)], tmpl.pages[static_cast<size_t>(b)]);
    if (tmpl.currentPageIndex == a)
        tmpl.currentPageIndex = static_cast<int16_t>(b);
    else if (tmpl.currentPageIndex == b)
        tmpl.currentPageIndex = static_cast<int16_t>(a);
    markModified(tmpl);
    return true;
}

void goToPage(PrintTemplate& tmpl, int index) {
    if (index < 0 || index >= tmpl.pageCount())
        return;
    selectAll(tmpl, false);
    tmpl.currentPageIndex = static_cast<int16_t>(index);
}

}  // namespace scrivan
