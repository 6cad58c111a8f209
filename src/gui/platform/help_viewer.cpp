// The help viewer, its topics, named help contexts and game-system help files.
#include "gui/platform/help_viewer.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSplitter>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include "base/messages.h"
#include "base/registry_settings.h"
#include "base/text.h"
#include "gui/platform/idle_requests.h"
#include "gui/platform/qt_host.h"
#include "gui/platform/shell_state.h"

namespace scrivan {
namespace {

// Shows the built-in help in a single viewer window and sends game-system help files to an
// external program. The topics are read once into a static list, and lookups by context, keyword
// or page return pointers into it; a null pointer leads to the contents page. Requests pass
// through openHelpViewer, which makes or raises the window, and then showTopic. While the window
// exists, a filter on the application moves it above whichever modal window is active. Windows
// carry their help context in the dynamic property named here, and namedHelpContext searches for
// it up the parent chain.
const char* const HelpContextProperty = "helpContext";

// Each line holds a context number, a page and keywords split by semicolons, with tabs between the
// three. Empty fields are dropped before the count, so a line lacking one is skipped whole. A
// context that is not a number becomes 0, which no context lookup finds. When the resource cannot
// be opened the list is empty.
QList<HelpTopic> readTopics() {
    QList<HelpTopic> topics;
    QFile index(QStringLiteral(":/help/topics.txt"));
    if (!index.open(QIODevice::ReadOnly | QIODevice::Text))
        return topics;
    while (!index.atEnd()) {
        QString line = QString::fromUtf8(index.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QStringList parts = line.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        if (parts.size() != 3)
            continue;
        HelpTopic topic;
        topic.context = parts[0].toInt();
        topic.page = parts[1];
        for (const QString& keyword : parts[2].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            topic.keywords << keyword.trimmed();
        topics << topic;
    }
    return topics;
}

const HelpTopic* topicOfPage(const QString& page) {
    for (const HelpTopic& topic : helpTopics())
        if (topic.page == page)
            return &topic;
    return nullptr;
}

// Links carry the bare page name, which the viewer's link handler turns back into a topic through
// topicOfPage. A topic without keywords gets an empty title.
QString contentsPage() {
    QString html = QStringLiteral("<h2>Quillstone Reri help</h2><p>Choose a topic, or type a word in the index "
                                  "on the left.</p><ul>");
    for (const HelpTopic& topic : helpTopics())
        html += QStringLiteral("<li><a href=\"%1\">%2</a></li>").arg(topic.page, topic.keywords.value(0).toHtmlEscaped());
    return html + QStringLiteral("</ul>");
}

// The window deletes itself on close, and the QPointer then reads null, so the next request makes
// a new one.
QPointer<HelpViewerWindow>& viewer() {
    static QPointer<HelpViewerWindow> window;
    return window;
}

// The help is read while a modal dialog or message box stays open: the viewer belongs to the modal
// window for the time being (its transient), which puts it above the modal window and out of its
// block; when the modal window goes, the viewer follows the one under it, or none.
void followModalWindow(QWidget* modal) {
    HelpViewerWindow* window = viewer();
    if (!window)
        return;
    // The viewer can't be its own transient parent, and a hidden modal window has nothing to stand
    // over.
    if (modal == window || (modal && modal->isHidden()))
        modal = nullptr;
    window->winId();  // the viewer's window, made now when it was not yet
    QWindow* own = window->windowHandle();
    QWindow* over = modal ? modal->windowHandle() : nullptr;
    if (!own || own->transientParent() == over)
        return;
    bool wasAbove = own->transientParent() != nullptr;
    own->setTransientParent(over);
    // Above the modal window that went, the viewer stays in front of what is left.
    if (wasAbove && window->isVisible())
        window->raise();
}
void followModalWindow() { followModalWindow(QApplication::activeModalWidget()); }

// While the viewer is open it follows the modal windows as they come and go: a modal window as it
// shows, the one under it (or none) once one has gone.
class ModalFollower final : public QObject {
public:
    // As a child of the viewer the filter dies with it, which also ends its watch on the
    // application.
    explicit ModalFollower(QObject* viewer) : QObject(viewer) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter only observes: it returns false on every path, so the watched widgets still
        // get their events.
        if ((event->type() != QEvent::Show && event->type() != QEvent::Hide) || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!widget->isWindow() || widget->windowModality() == Qt::NonModal)
            return false;
        if (event->type() == QEvent::Show) {
            // Makes the native window now, since followModalWindow needs its window handle to set
            // the transient parent.
            widget->winId();
            followModalWindow(widget);
        } else if (!pending_) {
            // One deferred check serves several hides in a row. It waits for the event loop so
            // that the hiding is finished before the active modal window is asked for, and it is
            // dropped if the viewer goes first.
            pending_ = true;
            QTimer::singleShot(0, this, [this] {
                pending_ = false;
                followModalWindow();
            });
        }
        return false;
    }

private:
    bool pending_ = false;
};

// A game system's help file through the help viewer program of the settings.
bool showExternalHelp(const std::string& file, const std::string& keyword) {
    auto key = openProgramKey();
    std::string program = readSetting(key.get(), setting::HelpViewer, 260);
    if (program.empty()) {
        showMessageBox("Help Viewer Not Set", MsgIconWarning,
                       "The help file %s needs a help viewer program.\r\n\r\nName the program that shows it in "
                       "the \"HelpViewer\" preference.",
                       file.c_str());
        return false;
    }
    // The file and the keyword come from data files: "--" ends the viewer's options before them, so
    // neither is read as an option whatever it begins with.
    QStringList arguments{QStringLiteral("--"), QString::fromStdString(file)};
    if (!keyword.empty())
        arguments << QString::fromStdString(keyword);
    // True means that the program started, not that it could show the file.
    if (QProcess::startDetached(QString::fromStdString(program), arguments))
        return true;
    showMessage("Unable to start the help viewer %s", program.c_str());
    return false;
}

}  // namespace

// Built on the first call and never changed after that, so pointers to its topics stay valid while
// the program runs.
const QList<HelpTopic>& helpTopics() {
    static const QList<HelpTopic> topics = readTopics();
    return topics;
}

// 0 marks a topic without a context, so it is refused here rather than matching the first such
// topic.
const HelpTopic* helpTopicOfContext(int context) {
    if (context == 0)
        return nullptr;
    for (const HelpTopic& topic : helpTopics())
        if (topic.context == context)
            return &topic;
    return nullptr;
}

// Matches prefixes in index order: "com" finds a topic with the keyword "Combat", and the first
// hit wins. Blank text must return early because every keyword begins with an empty string.
const HelpTopic* helpTopicOfKeyword(const QString& keyword) {
    std::string wanted = foldCase(keyword.trimmed().toStdString());
    if (wanted.empty())
        return nullptr;
    for (const HelpTopic& topic : helpTopics())
        for (const QString& candidate : topic.keywords)
            if (foldCase(candidate.toStdString()).starts_with(wanted))
                return &topic;
    return nullptr;
}

HelpViewerWindow::HelpViewerWindow() : QWidget(nullptr, Qt::Window) {
    setObjectName(QStringLiteral("helpViewer"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The viewer holds no record and nothing keeps it: it closes also while a dialog or message
    // box it was opened from stays open.
    setCloseHoldsNothing(this);
    setWindowTitle(QStringLiteral("Quillstone Reri Help"));
    auto* splitter = new QSplitter(this);
    auto* side = new QWidget(splitter);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    find_ = new QLineEdit(side);
    find_->setObjectName(QStringLiteral("helpIndexEdit"));
    find_->setPlaceholderText(QStringLiteral("Type a keyword"));
    index_ = new QListWidget(side);
    index_->setObjectName(QStringLiteral("helpIndex"));
    sideLayout->addWidget(find_);
    sideLayout->addWidget(index_);
    browser_ = new QTextBrowser(splitter);
    browser_->setObjectName(QStringLiteral("helpPage"));
    // Clicked links arrive at anchorClicked instead of being loaded by the browser, which keeps
    // shown_ in step with the page.
    browser_->setOpenLinks(false);
    // Pages are set as plain HTML without a location of their own, so relative names in them, such
    // as images, are looked up here.
    browser_->setSearchPaths({QStringLiteral(":/help")});
    splitter->addWidget(side);
    splitter->addWidget(browser_);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({190, 470});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(splitter);
    connect(find_, &QLineEdit::textChanged, this, &HelpViewerWindow::fillIndex);
    connect(find_, &QLineEdit::returnPressed, this, [this] {
        if (const HelpTopic* topic = helpTopicOfKeyword(find_->text()))
            showTopic(topic);
    });
    connect(index_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        showTopic(topicOfPage(item->data(Qt::UserRole).toString()));
    });
    connect(index_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        showTopic(topicOfPage(item->data(Qt::UserRole).toString()));
    });
    // Web links leave for the desktop's browser. The path "contents" is the link showTopic adds
    // under each page, and a path that matches no topic leads to the contents as well.
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
            QDesktopServices::openUrl(url);
        else if (url.path() == QLatin1String("contents"))
            showContents();
        else
            showTopic(topicOfPage(url.path()));
    });
    // An empty filter lists every keyword.
    fillIndex(QString());
    resize(680, 480);
}

// Runs on each edit of the search text and rebuilds the whole list. A topic appears once for each
// matching keyword, so one with three keywords can fill three rows, sorted among the others
// without regard to case.
void HelpViewerWindow::fillIndex(const QString& filter) {
    index_->clear();
    std::string wanted = foldCase(filter.trimmed().toStdString());
    QList<QPair<QString, QString>> rows;
    for (const HelpTopic& topic : helpTopics())
        for (const QString& keyword : topic.keywords)
            if (foldCase(keyword.toStdString()).starts_with(wanted))
                rows.append({keyword, topic.page});
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return compareNoCaseText(a.first.toStdString(), b.first.toStdString()) < 0;
    });
    for (const auto& [keyword, page] : rows) {
        auto* item = new QListWidgetItem(keyword, index_);
        // The row keeps the page name, from which a click finds the topic again.
        item->setData(Qt::UserRole, page);
    }
}

// A page that can't be opened still shows the rule and the link back to the contents, while shown_
// names the requested topic.
void HelpViewerWindow::showTopic(const HelpTopic* topic) {
    shown_ = topic;
    if (!topic) {
        browser_->setHtml(contentsPage());
        return;
    }
    QFile page(QStringLiteral(":/help/") + topic->page);
    QString html = page.open(QIODevice::ReadOnly) ? QString::fromUtf8(page.readAll()) : QString();
    browser_->setHtml(html + QStringLiteral("<hr><p><a href=\"contents\">Contents</a></p>"));
}

// Reuses the open viewer or makes one, and brings it to the front either way. Only a new viewer is
// placed, so one that the user moved stays where it is.
HelpViewerWindow* openHelpViewer() {
    if (!viewer()) {
        viewer() = new HelpViewerWindow;
        new ModalFollower(viewer());
        if (QWidget* frame = shellState().frame) {
            QRect area = frame->geometry();
            // Sets the viewer 20 pixels in from the frame's right edge: with that edge at 1299 and
            // a width of 680, x is 599.
            viewer()->move(area.right() - viewer()->width() - 20, area.top() + 40);
        }
    }
    // Comes before show so that the viewer is tied to an open modal window from the start, not
    // blocked by it.
    followModalWindow();
    viewer()->show();
    viewer()->raise();
    viewer()->activateWindow();
    return viewer();
}

HelpViewerWindow* helpViewer() { return viewer(); }

// Deleting null does nothing, so this may be called when no viewer is open.
void closeHelpViewer() { delete viewer().data(); }

void openProgramHelp(int context) { openHelpViewer()->showTopic(helpTopicOfContext(context)); }

void openProgramHelpKeyword(const QString& keyword) {
    HelpViewerWindow* window = openHelpViewer();
    const HelpTopic* topic = helpTopicOfKeyword(keyword);
    // Setting the text also refilters the index through textChanged, so the list shows the
    // keywords that match. Without a match the list is empty and the page is the contents.
    window->indexEdit()->setText(keyword);
    window->showTopic(topic);
}

// Without a file, a keyword takes precedence over the context number, and the result is true even
// when only the contents come up. With a file, the context is not used.
bool showHelpRequest(const HelpRequest& request) {
    if (request.file.empty()) {
        if (!request.keyword.empty())
            openProgramHelpKeyword(QString::fromStdString(request.keyword));
        else
            openProgramHelp(request.context);
        return true;
    }
    return showExternalHelp(request.file, request.keyword);
}

void nameHelpContext(QWidget* window, int context) {
    if (window)
        window->setProperty(HelpContextProperty, context);
}

// Starts at the widget itself and climbs through its parents, past window borders, so a dialog
// inherits from the window that owns it. A context of 0 counts as unnamed and the search goes on.
int namedHelpContext(const QWidget* widget) {
    for (; widget; widget = widget->parentWidget()) {
        QVariant context = widget->property(HelpContextProperty);
        if (context.isValid() && context.toInt() != 0)
            return context.toInt();
    }
    return 0;
}

}  // namespace scrivan
