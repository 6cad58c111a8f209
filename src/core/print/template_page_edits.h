// Page edits of the print-template editor: names for new pages, checking a page dialog's edit
// before anything of it is applied, applying it with the background references that follow a
// renamed or retyped background page, and adding, deleting and reordering pages.
#pragma once

#include <optional>
#include <string>

#include "print/print_template.h"

namespace scrivan {

// "Page %d" with index + 1; while taken (without case) "Page %d-%d" with index and 1, 2, 3...
std::string newPageName(const PrintTemplate& tmpl, int index);

// What the page dialog asks for.
struct PageEdit {
    std::string name;  // empty: "Page %d" with the page's number
    int kind = PageNormal;
    std::string expression;  // kept only for Optional and Continuation pages
    std::string background;  // empty: none
};

enum class PageEditProblem {
    None,
    DuplicateName,     // another page has the name
    BackgroundIsSelf,  // the background chosen is the page's own name
};
enum class ReferenceChange {
    None,
    Rename,  // the page stays a Background page under a new name that others use
    Remove,  // a Background page others use becomes another kind
};

struct PageEditCheck {
    PageEditProblem problem = PageEditProblem::None;
    ReferenceChange references = ReferenceChange::None;
    std::string name;  // the name the page will have
};

// Checks the edit of the page (index) without changing anything.
PageEditCheck checkPageEdit(const PrintTemplate& tmpl, int index, const PageEdit& edit);
// Applies a checked edit; the references change as the check said.
void applyPageEdit(PrintTemplate& tmpl, int index, const PageEdit& edit, const PageEditCheck& check);

// The number of other pages whose background is the page's name.
int backgroundReferenceCount(const PrintTemplate& tmpl, int index);
// Every other page naming the page as background takes the new name, or none.
void updateBackgroundReferences(PrintTemplate& tmpl, int index, const std::optional<std::string>& newName);

// Inserts the page at index (0..pageCount); the current page stays current. False beyond the end.
bool insertTemplatePage(PrintTemplate& tmpl, int index, std::unique_ptr<TemplatePage> page);
// Deletes the page (never the last one), removing references to it as background; the current
// page index follows. False when it cannot.
bool deleteTemplatePage(PrintTemplate& tmpl, int index);
// Swaps two pages; the page that was current stays current.
bool swapTemplatePages(PrintTemplate& tmpl, int a, int b);
// Makes the page current, deselecting everything on the page left.
void goToPage(PrintTemplate& tmpl, int index);

}  // namespace scrivan
