// The program's help: its own topics (resources/help, keyed by context numbers and keywords) shown
// in the help viewer window, the help context a window names for F1, and the game systems' help
// files, which go to the help viewer program of the settings ("HelpViewer").
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <string>

class QLineEdit;
class QListWidget;
class QTextBrowser;

namespace scrivan {

struct HelpRequest;

// One topic of the program's help: its context number (0: none), its page and its keywords (the
// first is its title).
struct HelpTopic {
    int context = 0;
    QString page;
    QStringList keywords;
};
// The topics, in the order of the index; read once from the resources.
const QList<HelpTopic>& helpTopics();
// The topic of a context number, or null.
const HelpTopic* helpTopicOfContext(int context);
// The first topic with a keyword that begins with the text (without case), or null.
const HelpTopic* helpTopicOfKeyword(const QString& keyword);

// The help viewer window: an index of keywords on the left, the topic on the right.
class HelpViewerWindow final : public QWidget {
    Q_OBJECT
public:
    HelpViewerWindow();
    // Shows the topic (null: the contents).
    void showTopic(const HelpTopic* topic);
    void showContents() { showTopic(nullptr); }
    // The topic shown, or null for the contents.
    const HelpTopic* shownTopic() const { return shown_; }
    QTextBrowser* browser() const { return browser_; }
    QLineEdit* indexEdit() const { return find_; }
    QListWidget* indexList() const { return index_; }

private:
    void fillIndex(const QString& filter);
    QLineEdit* find_;
    QListWidget* index_;
    QTextBrowser* browser_;
    const HelpTopic* shown_ = nullptr;
};

// The viewer (made on first use), shown and raised.
HelpViewerWindow* openHelpViewer();
// The viewer when it is open, else null.
HelpViewerWindow* helpViewer();
// Closes the viewer (at the program's end).
void closeHelpViewer();

// The program's help at a context (0 or an unknown context: the contents).
void openProgramHelp(int context);
// The program's help at the first topic whose keyword begins with the text.
void openProgramHelpKeyword(const QString& keyword);
// What the host's help requests do: the program's help (no file, or the program's own help file
// name), else a game system's help file through the help viewer program of the settings; without
// one, a message says so. False when nothing could show it.
bool showHelpRequest(const HelpRequest& request);

// The help context a window names: F1 in it (and its Help command) opens the program's help there.
// Any window or dialog may name one; a window without its own takes its nearest parent's.
void nameHelpContext(QWidget* window, int context);
// The context the widget or its nearest parent named, or 0.
int namedHelpContext(const QWidget* widget);

}  // namespace scrivan
