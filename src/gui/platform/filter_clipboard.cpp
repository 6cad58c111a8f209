// Placing filter output on the program's clipboard.
#include "gui/platform/filter_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "base/messages.h"

namespace scrivan {
namespace {

QByteArray bytesOf(const std::string& data) { return QByteArray(data.data(), static_cast<qsizetype>(data.size())); }

// The HTML of an "HTML Format" block: everything from its StartHTML offset.
QByteArray htmlOfBlock(const QByteArray& block) {
    qsizetype at = block.indexOf("StartHTML:");
    if (at < 0)
        return QByteArray();
    qsizetype end = block.indexOf('\r', at);
    bool ok = false;
    qsizetype start = block.mid(at + 10, end - at - 10).toLongLong(&ok);
    return ok && start >= 0 && start <= block.size() ? block.mid(start) : QByteArray();
}

}  // namespace

QString clipboardFormatMimeType(std::string_view format) {
    QString name = QString::fromUtf8(format.data(), static_cast<qsizetype>(format.size()));
    name.remove(QLatin1Char('"'));
    return QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(name);
}

QMimeData* clipboardMimeData(const std::vector<ClipboardPart>& parts) {
    auto* mime = new QMimeData;
    for (const ClipboardPart& part : parts) {
        QByteArray data = bytesOf(part.data);
        switch (part.kind) {
        case ClipboardPart::Text: mime->setText(QString::fromUtf8(data)); break;
        case ClipboardPart::Html:
            mime->setData(clipboardFormatMimeType(part.format), data);
#ifndef Q_OS_WIN
            // Where Qt makes "HTML Format" from "text/html" itself, the block above is the only one.
            mime->setData(QStringLiteral("text/html"), htmlOfBlock(data));
#endif
            break;
        case ClipboardPart::Rtf:
            mime->setData(clipboardFormatMimeType(part.format), data);
            mime->setData(QStringLiteral("text/rtf"), data);
            mime->setData(QStringLiteral("application/rtf"), data);
            break;
        case ClipboardPart::Custom: mime->setData(clipboardFormatMimeType(part.format), data); break;
        }
    }
    return mime;
}

bool putFilterOutputOnClipboard(QWidget*, const Filter& filter, std::string_view output) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        showMessage("Can't open clipboard");
        return false;
    }
    // The parts are made first: a message about one (an "HTML Format" without a body) runs its own
    // events, and the clipboard is emptied and filled only after it, in one step.
    std::vector<ClipboardPart> parts = filterClipboardParts(filter, output);
    if (parts.empty())
        return false;
    clipboard->clear();
    clipboard->setMimeData(clipboardMimeData(parts));
    return true;
}

}  // namespace scrivan
