// Page production for printing a sheet through a template: a prepared copy whose pages are the
// pages actually printed, with Optional and Continuation pages chosen by their expressions,
// background pages merged under the pages that name them, every text box filled by the filter
// engine, text left over carried to linked boxes and to Continuation pages.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "print/canvas.h"
#include "print/print_template.h"
#include "print/template_filter.h"

namespace scrivan {

struct FileInfo;

// The prepared copy of a template measured for the canvas's device, or null after a message when
// production failed or produced nothing. It shares the template's objects (all but text boxes,
// which become filled text boxes) and macros; the template must outlive it.
std::unique_ptr<PrintTemplate> preparePrintTemplate(Canvas& canvas, PrintTemplate& tmpl, FileInfo* sheet,
                                                    TemplateFilter& filter);
// Builds the copy's pages (its own page list and text blocks); true on success.
bool produceTemplatePages(Canvas& canvas, PrintTemplate& tmpl, FileInfo* sheet, TemplateFilter& filter,
                          PrintTemplate& copy);
// Leaves the copy with no pages and no text blocks.
void freePreparedPages(PrintTemplate& copy);

// The background pages under a page, nearest first, stopping at a page already in the chain; or
// nothing after "No such page: %s".
std::optional<std::vector<TemplatePage*>> collectBackgroundPages(const PrintTemplate& tmpl, const TemplatePage& page);

// The text read through the template's macros (those of its include file, and the macro
// statements and substitutions). Nothing after "Insufficient memory." when the expansion grows
// beyond 65000 bytes.
std::optional<std::string> expandTemplateMacros(PrintTemplate& tmpl, std::string_view text);

// Measures the text into a filled text box from the box's own format: sets filledText, restText
// (past any CR and LF where it stops) and the overflow flag; true when text is left over. A text
// that continues another starts in the middle of a paragraph unless the character before it in
// the box's text block is a line feed.
bool layoutTextBox(Canvas& canvas, TemplateObject& box, const char* text, bool continuing);

// The rectangle the text of a text object is laid into: the device rectangle, less half the pen
// and one pixel on every side when framed.
DeviceRect textRectOf(const TemplateObject& object);

}  // namespace scrivan
