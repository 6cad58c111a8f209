// The Text Properties dialog ("TextProperties"): alignment, font, tab stops, default tab, indents,
// line height, columns, wrap tabs and orientation of a text format, with lengths shown and typed
// in the program's measurement unit; the font choice of a format through the Font dialog, and the
// choice of its face alone.
#pragma once

#include "print/template_formats.h"
#include "sheet/text_properties.h"

class QWidget;

namespace scrivan {

// The dialogs start from the record. Items named in mixed (the objects edited differ in them) show
// blank or indeterminate; an item the user leaves alone keeps the record's value exactly, whatever
// the dialog shows of it. edited receives the items the user changed (0 on Cancel).

// Runs the dialog on a working copy; true after OK, the record then holding the edited values.
// tabEdits receives the tab stops set and cleared, in turn, for records whose own stops differ.
bool editTextProperties(QWidget* owner, TextProperties& properties, FormatItems mixed = 0,
                        FormatItems* edited = nullptr, TabStopEdits* tabEdits = nullptr);
// The Font dialog over the record's font and text colour; true when a font was chosen, the record
// then holding what was changed of its face, size, style, pitch and family, charset and colour.
bool chooseTextFont(QWidget* owner, TextProperties& properties, FormatItems mixed = 0, FormatItems* edited = nullptr);
// The Font Face dialog ("selectFont") over the record's face; true on OK, the record then holding
// the typed face and, when it names a listed family, that family's pitch and family and charset.
bool chooseFontFace(QWidget* owner, TextProperties& properties, FormatItems mixed = 0, FormatItems* edited = nullptr);

}  // namespace scrivan
