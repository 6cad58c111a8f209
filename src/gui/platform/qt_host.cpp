// Qt host: message boxes, desktop opening and the wait cursor.
#include "platform/qt_host.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include "foundation/message_style.h"

namespace scrivan {
namespace {

QMessageBox::Icon iconOf(int style) {
    switch (style & MsgIconMask) {
    case MsgIconError: return QMessageBox::Critical;
    case MsgIconQuestion: return QMessageBox::Question;
    case MsgIconWarning: return QMessageBox::Warning;
    default: return QMessageBox::Information;
    }
}

const char* buttonText(int id) {
    switch (id) {
    case ResultOk: return "OK";
    case ResultCancel: return "Cancel";
    case ResultYes: return "&Yes";
    case ResultNo: return "&No";
    default: return "&Help";
    }
}

}  // namespace

QWidget* QtHost::ownerWindow() const {
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return frame_.data();
}

int QtHost::runMessageDialog(const MessageRequest& request) {
    QMessageBox box(ownerWindow());
    box.setIcon(iconOf(request.style));
    box.setWindowTitle(QString::fromStdString(request.caption));
    box.setText(QString::fromStdString(request.text));
    MessageButtons buttons = buttonsOf(request.style);
    int defaultId = defaultButtonOf(request.style);
    for (int i = 0; i < buttons.count; ++i) {
        int id = buttons.ids[i];
        QPushButton* button = box.addButton(QString::fromLatin1(buttonText(id)), QMessageBox::ActionRole);
        button->setProperty("ctlId", id);
        if (id == defaultId)
            box.setDefaultButton(button);
        if (id == ResultCancel || (buttons.count == 1))
            box.setEscapeButton(button);
    }
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    if (!clicked)
        return ResultCancel;  // Escape or the close box
    return clicked->property("ctlId").toInt();
}

void QtHost::systemMessageBox(const std::string& caption, const std::string& text, int style) {
    QMessageBox::warning(ownerWindow(), QString::fromStdString(caption), QString::fromStdString(text));
}

bool QtHost::openWithDesktop(const std::string& pathOrUrl) {
    QString target = QString::fromStdString(pathOrUrl);
    if (target.startsWith(QLatin1String("http://")) || target.startsWith(QLatin1String("https://")))
        return QDesktopServices::openUrl(QUrl(target));
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath()));
}

void QtHost::setWaitCursor(bool on) {
    if (on) {
        if (waitCount_++ == 0)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (waitCount_ > 0 && --waitCount_ == 0) {
        QApplication::restoreOverrideCursor();
    }
}

}  // namespace scrivan
