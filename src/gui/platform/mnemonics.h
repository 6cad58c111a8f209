// Alt+letter in a window: the window's own controls come before any menu bar. A letter that one
// control carries reaches it (a button is pressed, a label's buddy takes the focus); a letter that
// several carry reaches them one after another from the focus on, each acting as it would alone.
#pragma once

#include <QChar>

class QKeyEvent;
class QWidget;

namespace scrivan {

// The letter of an Alt+letter key (Shift allowed, no Ctrl or Meta), or a null character (always
// on macOS, where Alt is Option and types letters of its own).
QChar mnemonicLetter(const QKeyEvent& key);
// Whether a control in reach of the focus (the window of target; in the frame, the MDI child that
// holds the focus) carries the letter.
bool windowHasMnemonic(QWidget* target, QChar letter);
// Reaches the next control that carries the letter; false when none does. The control's action may
// close the window: nothing of it is touched afterwards.
bool runWindowMnemonic(QWidget* target, QChar letter);

}  // namespace scrivan
