// The message dialog: layout by style, default button, Help, and centring over the frame.
#include "gui/platform/message_dialog.h"

#include <algorithm>

#include <QApplication>
#include <QRegularExpression>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include "base/message_style.h"

namespace scrivan {
namespace {

// The text's width when it has no longer word, and the gap between neighbouring buttons.
constexpr int TextWidth = 340;
constexpr int ButtonGap = 16;
constexpr int IconSize = 32;

// Only the icon bits of the style word are compared, so button and default bits cannot disturb the
// choice. A style with no icon bits falls to the default and still shows the information icon.
QStyle::StandardPixmap iconOf(int style) {
    switch (style & MsgIconMask) {
    case MsgIconError: return QStyle::SP_MessageBoxCritical;
    case MsgIconQuestion: return QStyle::SP_MessageBoxQuestion;
    case MsgIconWarning: return QStyle::SP_MessageBoxWarning;
    default: return QStyle::SP_MessageBoxInformation;
    }
}

// The letter after "&" is what keyPressEvent matches. OK and Cancel have none, so no plain letter
// presses them. Any id not listed reads as Help.
QString buttonText(int id) {
    switch (id) {
    case ResultOk: return QStringLiteral("OK");
    case ResultCancel: return QStringLiteral("Cancel");
    case ResultYes: return QStringLiteral("&Yes");
    case ResultNo: return QStringLiteral("&No");
    default: return QStringLiteral("&Help");
    }
}

// Message texts keep the "\r\n" line ends they were written with; the label wants "\n".
QString messageText(const std::string& text) {
    QString shown = QString::fromStdString(text);
    // Pairs go first: were single "\r" replaced before them, each "\r\n" would turn into two line
    // ends.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

// Wide enough for the longest word (a path, say), which word wrapping cannot break, but never
// wider than most of the screen.
int textWidthFor(const QLabel* label, const QString& text, const QWidget* owner) {
    QFontMetrics metrics(label->font());
    int widest = 0;
    for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(word));
    // Without an owner the primary screen sets the limit; with no screen at all it is twice
    // TextWidth, 680.
    QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    int limit = screen ? screen->availableGeometry().width() * 3 / 4 : TextWidth * 2;
    // On a screen 1920 wide the limit is 1440: a widest word of 100 gives 340, one of 500 gives
    // 500, one of 2000 gives 1440. The inner max keeps the upper bound from falling below
    // TextWidth on a narrow screen, since std::clamp needs ordered bounds.
    return std::clamp(widest, TextWidth, std::max(TextWidth, limit));
}

}  // namespace

MessageDialog::MessageDialog(const MessageRequest& request, QWidget* owner, std::function<void(int)> onHelp)
    : QDialog(owner), helpContext_(request.helpContext), onHelp_(std::move(onHelp)) {
    setObjectName(QStringLiteral("ShowMessageDlg"));
    setWindowTitle(QString::fromStdString(request.caption));

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setProperty("ctlId", MessageIconId);
    icon->setPixmap(style()->standardIcon(iconOf(request.style), nullptr, this).pixmap(IconSize, IconSize));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    QString shown = messageText(request.text);
    auto* text = new QLabel(this);
    text->setObjectName(QStringLiteral("text"));
    text->setProperty("ctlId", MessageTextId);
    text->setTextFormat(Qt::PlainText);  // no markup and no mnemonic prefix in message texts
    text->setWordWrap(true);
    text->setText(shown);
    text->setFixedWidth(textWidthFor(text, shown, owner));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* body = new QHBoxLayout;
    body->setSpacing(12);
    body->addWidget(icon, 0, Qt::AlignTop);
    body->addWidget(text, 1);

    auto* row = new QHBoxLayout;
    row->setSpacing(ButtonGap);
    // This stretch and the equal one after the last button share the spare width, which centres
    // the row.
    row->addStretch(1);
    MessageButtons buttons = buttonsOf(request.style);
    int defaultId = defaultButtonOf(request.style);
    for (int i = 0; i < buttons.count; ++i) {
        QPushButton* shownButton = addButton(buttons.ids[i], buttonText(buttons.ids[i]));
        row->addWidget(shownButton);
        if (buttons.ids[i] == defaultId) {
            shownButton->setDefault(true);
            shownButton->setFocus();
        }
    }
    // The member is tested because the parameter has been moved from. This test also keeps the
    // Help button from calling an empty function.
    if (helpContext_ != 0 && onHelp_)
        row->addWidget(addButton(HelpButtonId, buttonText(HelpButtonId)));
    row->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    // The dialog takes its size from its contents, so the label's fixed width decides how wide it
    // gets, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(body);
    layout->addSpacing(8);
    layout->addLayout(row);
}

QPushButton* MessageDialog::addButton(int id, const QString& label) {
    auto* pushButton = new QPushButton(label, this);
    pushButton->setObjectName(QStringLiteral("button%1").arg(id));
    pushButton->setProperty("ctlId", id);
    // With auto-default off, Enter presses the style's default button even while another button
    // has the focus.
    pushButton->setAutoDefault(false);
    // The id itself becomes the dialog's result, so whoever runs the dialog gets the button's id
    // back.
    connect(pushButton, &QPushButton::clicked, this, [this, id] {
        if (id == HelpButtonId)
            onHelp_(helpContext_);
        else
            done(id);
    });
    return pushButton;
}

QPushButton* MessageDialog::button(int id) const {
    for (QPushButton* candidate : findChildren<QPushButton*>())
        if (candidate->property("ctlId").toInt() == id)
            return candidate;
    return nullptr;
}

// The base class would end with 0, which is none of the button ids.
void MessageDialog::reject() { done(ResultCancel); }

void MessageDialog::keyPressEvent(QKeyEvent* event) {
    QString typed = event->text();
    // Shift is let through and both letters are lowered, so "n" and "N" both press "&No".
    // Combinations with Ctrl, Alt or Meta go to the base class.
    if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && typed.size() == 1 &&
        typed[0].isLetterOrNumber()) {
        for (QPushButton* candidate : findChildren<QPushButton*>()) {
            QString text = candidate->text();
            qsizetype amp = text.indexOf(QLatin1Char('&'));
            if (amp >= 0 && amp + 1 < text.size() && text[amp + 1].toLower() == typed[0].toLower() &&
                candidate->isVisible() && candidate->isEnabled()) {
                candidate->click();
                // The click may have ended the dialog, so nothing more is done with the key.
                return;
            }
        }
    }
    QDialog::keyPressEvent(event);
}

// The window's size is read as it stands, so it must be laid out before the call.
void centerWindow(QWidget* window, const QWidget* frame) {
    QScreen* screen = frame && frame->screen() ? frame->screen() : QGuiApplication::primaryScreen();
    QRect area = screen ? screen->availableGeometry() : QRect();
    QRect reference = frame && frame->isVisible() ? frame->frameGeometry() : area;
    QSize size = window->frameGeometry().size();
    // A frame at 100, 800 wide, puts a window 300 wide at 100 + 250 = 350.
    int x = reference.left() + (reference.width() - size.width()) / 2;
    int y = reference.top() + (reference.height() - size.height()) / 2;
    if (!area.isEmpty()) {
        // QRect's right edge is left + width - 1, hence the + 1: on an area from 0 to 1919 a
        // window 300 wide goes no further than 1620. One wider than the area starts at its left
        // edge.
        x = std::clamp(x, area.left(), std::max(area.left(), area.right() + 1 - size.width()));
        y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() + 1 - size.height()));
    }
    window->move(x, y);
}

}  // namespace scrivan
