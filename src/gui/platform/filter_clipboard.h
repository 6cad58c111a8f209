// Filter output on the clipboard: each format of the placement as a mime type of one QMimeData.
#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <vector>

#include "filters/filter_clipboard.h"

class QMimeData;
class QWidget;

namespace scrivan {

// The mime type under which a registered clipboard format travels: Qt's name of the native format,
// which other programs read by the format's name where the platform has named formats.
QString clipboardFormatMimeType(std::string_view format);
// The parts as mime data: text as text; "HTML Format" as its block, with the HTML itself as
// "text/html" off Windows; "Rich Text Format" also as "text/rtf" and "application/rtf"; other formats by name.
QMimeData* clipboardMimeData(const std::vector<ClipboardPart>& parts);
// Empties the clipboard and places the output by the filter's clip format. False only when there is
// no clipboard ("Can't open clipboard").
bool putFilterOutputOnClipboard(QWidget* owner, const Filter& filter, std::string_view output);

}  // namespace scrivan
