// Small pieces the item, option and requirement editing dialogs share: text conversion, fields with
// their ids, and the program clipboard formats of options and requirements.
#pragma once

#include <QString>
#include <string>
#include <string_view>

class QFormLayout;
class QGridLayout;
class QKeyEvent;
class QLineEdit;
class QListWidget;
class QWidget;

namespace scrivan {

class DialogObject;
struct ItemOption;

inline QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }
inline std::string ss(const QString& text) { return text.toStdString(); }

// A line edit with its id, its length limit and a label in the form layout.
QLineEdit* addIdEdit(DialogObject* dialog, QFormLayout* form, int id, const QString& label, int maxLength);
// The current row of a list, or -1.
int currentRow(const QListWidget* list);
// The character a key press types when it types one letter or digit (of any script, a surrogate
// pair too): the first-letter searches of the option lists; 0 for any other key.
char32_t typedLetter(const QKeyEvent* event);

// The options on the clipboard ("SCROptFormat"): the chain is kept by the program as the held
// copy, only the format's presence is announced. Putting takes the chain (freed when the put
// fails: false after "Can't open clipboard"); the chain read stays the clipboard's.
bool putOptionsOnClipboard(ItemOption* chain);
const ItemOption* clipboardOptions();
bool clipboardHasOptions();

}  // namespace scrivan
