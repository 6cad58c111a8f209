// The pages of a filter's output text (with its formatting lines) laid into a page rectangle one
// after the other, as printing and the preview through a filter lay them: the page setup's text
// properties as the base, one working copy for all pages, every page after the first resuming it,
// and a page that starts inside a paragraph when the previous one did not end on a line feed.
#pragma once

#include <string>

#include "print/canvas.h"
#include "print/printer_metrics.h"
#include "sheet/page_setup.h"

namespace scrivan {

class FilterTextPages {
public:
    FilterTextPages(const std::string& text, const PageSetup& setup, const DeviceRect& rect);

    // True while text is left to lay out.
    bool textLeft() const { return *next_ != '\0'; }
    // Lays out the next page (drawn or only measured); false when nothing was left or the page
    // took none of the text (no room), which ends the text.
    bool layoutPage(Canvas& canvas, bool draw);
    // Measures the pages before `page` (counted from 1) and draws that page; false when the text
    // ends before it.
    bool drawPage(Canvas& canvas, int page);
    // Back to the start of the text.
    void restart();

    // The number of pages the text fills on the canvas, at least 1.
    int countPages(Canvas& canvas);

private:
    const std::string& text_;
    const PageSetup& setup_;
    DeviceRect rect_;
    TextProperties working_;
    const char* next_ = nullptr;
    bool first_ = true;
};

// Prints the text's pages in the range: the pages before it only measured, each printed page
// between beginPage and endPage, `onPage` (when given) told the number of every page as it starts
// and asked whether to go on. The number of pages printed.
int printFilterPages(Canvas& canvas, FilterTextPages& pages, const PageRange& range, bool (*onPage)(void*, int),
                     void* context);

}  // namespace scrivan
