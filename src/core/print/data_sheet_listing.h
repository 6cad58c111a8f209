// A data sheet printed as a listing: a header (name, title, copyright, game system, help file),
// then every item of its first list with the properties it defines, one paragraph per item,
// sublists named on their own line before their items.
#pragma once

#include <string>
#include <vector>

#include "print/canvas.h"
#include "print/printer_metrics.h"
#include "sheet/page_setup.h"

namespace scrivan {

struct FileInfo;
struct ListItem;

// The header block and the paragraphs of the listing, in printing order; lines end in CR LF.
std::vector<std::string> dataSheetListingBlocks(const FileInfo& dataSheet);
// One item's paragraph ("\t" name, then "; label: text" for each property it has).
std::string listingParagraph(const ListItem& item);

// Lays the blocks onto pages of the canvas in the page setup's margins; a block continues on the
// next page where it does not fit. `onPage` is told every page as it starts and may stop the
// listing. 0 on success, non-zero when a block could not be laid out or printing was stopped.
int printDataSheetListing(Canvas& canvas, const FileInfo& dataSheet, const PrinterMetrics& metrics,
                          const PageSetup& setup, bool (*onPage)(void*, int), void* context);

}  // namespace scrivan
