// Deep copies of dialog fields and dialog fields as the program's held clipboard copy
// ("SCRDlgItemFormat"), for the layout editing of sheets.
#pragma once

namespace scrivan {

struct DialogField;

// A new field that shares nothing with the source: every text and what its kind holds is copied
// (a list field's list with its items, a picture's bytes, a bitmap field's names), every run-time
// link is cleared (sheet, dialog, control, bound variable, brush, skins, a list's window, font and
// total variable, its items' variables). Null when memory runs out.
DialogField* copyDialogField(const DialogField& field);
using DialogFieldCopier = DialogField* (*)(const DialogField&);

// Puts a field chain. On success (1) every field is detached from its sheet (sheet, control,
// variable and check state cleared, a list field's list detached too) and the clipboard owns the
// chain; 0 after "Can't open clipboard": the caller keeps it as it was.
int putClipboardDialogFields(DialogField* chain);
// Copies of the held fields, in order, made by the copier, while the clipboard offers them; else
// null. When a copy fails, the copies made so far are freed, "Insufficient memory." and null.
DialogField* getClipboardDialogFields(DialogFieldCopier copier = copyDialogField);

}  // namespace scrivan
