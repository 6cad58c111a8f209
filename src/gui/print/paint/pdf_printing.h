// Printing a sheet to a PDF file without a printer, as the print driver prints it: through a
// print template followed by the sheet's details, through a text filter, or (a data sheet) as a
// listing. Messages go through the host.
#pragma once

#include <QPageSize>
#include <functional>
#include <optional>
#include <string>

namespace scrivan {

struct FileInfo;

// The paper printing takes when nothing else names one: Letter where the locale measures in US
// units, A4 elsewhere.
QPageSize defaultPaper();

struct PdfPrintRequest {
    std::string output;
    // Neither: the sheet's print template, or its copy filter when it names no template.
    std::optional<std::string> templateName;
    std::optional<std::string> filterName;
    int resolution = 600;
    QPageSize paper = defaultPaper();
    // Told the number of each page as it starts; false stops the print, and no file is written.
    std::function<bool(int page)> onPage;
};

// The pages printed, or nothing after a message. The file is replaced only by a print that ended
// well (an exclusive temporary file beside it renamed over it, never written through a link).
std::optional<int> printSheetToPdf(FileInfo* sheet, const PdfPrintRequest& request);

}  // namespace scrivan
