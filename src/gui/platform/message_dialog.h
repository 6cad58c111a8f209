// The program's message dialog ("ShowMessageDlg"): icon and word-wrapped text above one centred row
// of buttons chosen by the style word, with an optional Help button that leaves it open.
#pragma once

#include <QDialog>
#include <functional>

#include "base/host.h"

class QKeyEvent;
class QLabel;
class QPushButton;

namespace scrivan {

// The control ids of the dialog, as the rest of the program knows them.
enum MessageDialogControl : int {
    MessageTextId = 100,
    MessageIconId = 101,
};

class MessageDialog final : public QDialog {
    Q_OBJECT
public:
    // onHelp, when set, is what the Help button calls with the request's help context; without it,
    // or without a help context, there is no Help button.
    MessageDialog(const MessageRequest& request, QWidget* owner, std::function<void(int)> onHelp);

    // The button with a control id (1, 2, 6, 7 or 99), or null when the dialog does not show it.
    QPushButton* button(int id) const;

    // Escape and the close box end the dialog with Cancel (2) whatever buttons it shows.
    void reject() override;

protected:
    // A plain letter presses the button whose text underlines it ("n" for No).
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPushButton* addButton(int id, const QString& text);

    int helpContext_;
    std::function<void(int)> onHelp_;
};

// Centres a window over the frame window, or over the screen while there is none, kept on the screen.
void centerWindow(QWidget* window, const QWidget* frame);

}  // namespace scrivan
