// What ties a shown dialog field to its variable: the change callback that redisplays the field
// when its value changes (whatever changed it), the field's chosen font and the rule of the
// default-value font.
#pragma once

#include "sheet/sheet_records.h"

namespace scrivan {

// The window's answer to a changed value: show the field's new display text. The window finds
// its control from the field; a field whose window is gone is the window's to report.
using FieldDisplayHook = void (*)(DialogField* field);
void setFieldDisplayHook(FieldDisplayHook hook);

// Formula, editable-variable and bitmap-display fields follow their variable while shown. A
// callback the variable already had (an item's) keeps running before the field's.
void bindFieldVariable(DialogField& field);
// Puts the variable's earlier callback back.
void unbindFieldVariable(DialogField& field);
bool fieldVariableBound(const DialogField& field);

// The font-list index the field uses: its font index when non-zero, else its font expression's
// value ("Bad font expression: %s" and 0 on an error), else 0; clamped to 0 .. font-list count.
int fieldFontIndex(FileInfo* sheet, const DialogField& field);
// An editable variable shows the default-value font while its text equals its default (without case).
bool fieldShowsDefault(const DialogField& field);

}  // namespace scrivan
