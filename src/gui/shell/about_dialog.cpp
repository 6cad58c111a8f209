// The About box.
#include "gui/shell/about_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/messages.h"
#include "gui/platform/dialog_object.h"

namespace scrivan {
namespace {

// Builds a box with the application's icon beside a text run through formatAboutVersion, and shows
// it through doModal from a stack object that is gone once showAbout returns.
constexpr const char* AboutText =
    "Quillstone Reri\nVersion %s\n\nA character-sheet engine for tabletop role-playing games.\n"
    "Brindlecove Software";

class AboutDialog final : public DialogObject {
public:
    explicit AboutDialog(QWidget* parent) : DialogObject("ABOUT", parent, 0) {
        setWindowTitle(QStringLiteral("About Quillstone Reri"));
        auto* icon = new QLabel(this);
        icon->setPixmap(QApplication::windowIcon().pixmap(64, 64));
        auto* text = new QLabel(this);
        // The filter's Help search reads this same property, but only on buttons and for 99.
        text->setProperty("ctlId", 101);
        text->setObjectName(QStringLiteral("aboutText"));
        text->setText(QString::fromStdString(formatAboutVersion(AboutText)));
        auto* body = new QHBoxLayout;
        body->addWidget(icon, 0, Qt::AlignTop);
        body->addSpacing(12);
        body->addWidget(text, 1);
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        QPushButton* ok = addButton(1, QStringLiteral("OK"));
        // As the default button, OK also answers Enter.
        ok->setDefault(true);
        row->addWidget(ok);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(body);
        layout->addLayout(row);
        // The layout holds the dialog at its size hint, so a longer text makes the box larger and
        // the user cannot resize it.
        layout->setSizeConstraint(QLayout::SetFixedSize);
    }
};

}  // namespace

void showAbout(QWidget* frame) {
    AboutDialog dialog(frame);
    dialog.doModal();
}

}  // namespace scrivan
