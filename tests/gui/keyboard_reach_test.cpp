// The program by keys alone, every key sent to the widget that has the focus: an Alt+letter that
// nothing takes types nothing; a window's own letters come before the menu bar's and a letter two
// controls share reaches both; the Name Finder pastes into the window it was opened from; every key
// shown beside a menu entry works in the windows that show the menu; a level too large is refused
// as typed; the shortcuts panel, picture fields and context menus within reach of the keys.
#include <QtTest>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "gui/dialogs/select_item_dialog.h"
#include "gui/media/picture_pane.h"
#include "gui/platform/picture_clipboard.h"
#include "gui/platform/shell_state.h"
#include "gui/shell/accelerator_tables.h"
#include "gui/shell/frame_furniture.h"
#include "gui/shell/shortcuts_panel.h"
#include "gui/windows/details_window.h"
#include "gui/windows/list_views.h"
#include "gui/windows/notes_window.h"
#include "gui/windows/script_menu_entries.h"
#include "richtext/sheet_details.h"
#include "sheet/sheet_state.h"
#include "list_test_support.h"
#include "screenshot_support.h"
#include "shell_test_support.h"

using namespace scrivan;
using namespace scrivan::test;

namespace {

const char* const kCharacter = "Examples/Dravik/osric_fenmoor.chr";

// The widget the keyboard goes to: an open popup menu; the focus of a modal dialog (which the
// offscreen platform shows without making it active); the focus, else the active window.
QWidget* keyTarget() {
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return modal->focusWidget() ? modal->focusWidget() : modal;
    if (QWidget* focus = QApplication::focusWidget())
        return focus;
    return QApplication::activeWindow();
}

void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = keyTarget();
    QVERIFY2(target, "no widget takes keys");
    QTest::keyClick(target, key, modifiers);
}

// The letter each visible control of the window carries ("&File" carries f), by Qt's own reading.
QStringList mnemonicsOf(QWidget* window) {
    QStringList letters;
    auto add = [&](const QString& text) {
        QKeySequence key = QKeySequence::mnemonic(text);
        if (!key.isEmpty())
            letters << key.toString();
    };
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->window() != window)
            continue;
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            add(button->text());
        else if (auto* label = qobject_cast<QLabel*>(widget); label && label->buddy())
            add(label->text());
        else if (auto* group = qobject_cast<QGroupBox*>(widget))
            add(group->title());
    }
    return letters;
}

QStringList sharedOf(const QStringList& letters) {
    QStringList shared;
    for (const QString& letter : letters)
        if (letters.count(letter) > 1 && !shared.contains(letter))
            shared << letter;
    return shared;
}

// Once a popup menu shows (a context menu runs its own loop): its name and entries, then it closes.
void whenPopupShows(QString& name, QStringList& entries, QDeadlineTimer limit = hangGuard()) {
    QTimer::singleShot(10, [&name, &entries, limit] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            if (!limit.hasExpired())
                whenPopupShows(name, entries, limit);
            return;
        }
        name = menu->objectName();
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                entries << action->text();
        menu->close();
    });
}

// A window system gives the activation back to the window under a popup or a dialog that closed;
// the offscreen platform leaves it with the closed one.
void activationReturns(QWidget* window) {
    QWidget* active = QApplication::activeWindow();
    if (window && (!active || !active->isVisible())) {
        QApplication::setActiveWindow(window);
        ShellFixture::settle();
    }
}

// Opens a menu of the bar by its letter and runs its entry by the entry's letter.
void runMenuEntry(Qt::Key menu, Qt::Key entry) {
    press(menu, Qt::AltModifier);
    QVERIFY2(qobject_cast<QMenu*>(QApplication::activePopupWidget()), "the menu did not open");
    press(entry);
    ShellFixture::settle();
    activationReturns(shellState().frame);
}

Definition* definitionNamed(FileInfo* sheet, const char* name) {
    for (Definition* d = sheet->definitions; d; d = d->next)
        if (d->name == name)
            return d;
    return nullptr;
}

}  // namespace

class KeyboardReachTest : public QObject {
    Q_OBJECT
private slots:
    void anAltLetterNothingTakesTypesNothing();
    void aDialogsLettersComeFirstAndItsOpenerGetsTheFocusBack();
    void eachLetterOfAWindowReachesItsControl();
    void theNameFinderPastesIntoTheNotesAndTheDetails();
    void everyKeyShownBesideAMenuEntryWorks();
    void aLevelTooLargeIsRefusedAsTyped();
    void theShortcutsPanelTakesTheKeyboard();
    void pictureFieldsAndContextMenusByKeys();
};

// The name field and the details text keep what they hold through Alt+letters that name no menu
// and no control (Alt+D in the details window, whose bar has no Data menu).
void KeyboardReachTest::anAltLetterNothingTakesTypesNothing() {
    ShellFixture shell;
    FileInfo* sheet = sheetOf(openSample(kCharacter));
    ShellFixture::settle();
    auto* name = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(name);
    QString named = name->text();
    press(Qt::Key_End);
    for (Qt::Key letter : {Qt::Key_Q, Qt::Key_K, Qt::Key_1})
        press(letter, Qt::AltModifier);
    QCOMPARE(name->text(), named);
    QVERIFY(!QApplication::activePopupWidget());

    runMenuEntry(Qt::Key_U, Qt::Key_T);  // Utilities > Details
    auto* details = qobject_cast<QTextEdit*>(QApplication::focusWidget());
    QVERIFY(details);
    QVERIFY(qobject_cast<DetailsWindow*>(shell.frame->activeChild()));
    QString text = details->toPlainText();
    press(Qt::Key_End, Qt::ControlModifier);
    for (Qt::Key letter : {Qt::Key_D, Qt::Key_Q, Qt::Key_K})
        press(letter, Qt::AltModifier);
    QCOMPARE(details->toPlainText(), text);
    QVERIFY(!QApplication::activePopupWidget());
    // A letter of a menu still opens it.
    press(Qt::Key_F, Qt::AltModifier);
    auto* file = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(file);
    QCOMPARE(file->title(), QStringLiteral("&File"));
    press(Qt::Key_Escape);
    (void)sheet;
}

// In Select Item, Alt+F presses Find... (not the frame's File menu); once it closes, the list
// window's list has the keyboard again, also after a menu of the frame was opened from it.
void KeyboardReachTest::aDialogsLettersComeFirstAndItsOpenerGetsTheFocusBack() {
    ShellFixture shell;
    FileInfo* sheet = sheetOf(openSample(kCharacter));
    ListWindowChild* skills = openList(sheet, "Skills");
    QVERIFY(skills);
    skills->listWidget()->setFocus();
    press(Qt::Key_Insert);
    ShellFixture::settle();
    SelectItemDialog* select = selectItemWindow();
    QVERIFY(select);
    QTRY_COMPARE(QApplication::activeWindow(), select);
    QCOMPARE(QApplication::focusWidget(), select->itemList());

    QString shown;
    whenModalShows([&](QDialog* dialog) {
        shown = dialog->objectName();
        dialog->reject();
    });
    press(Qt::Key_F, Qt::AltModifier);
    QCOMPARE(shown, QStringLiteral("FindDialog"));
    QVERIFY(!QApplication::activePopupWidget());
    activationReturns(select);

    // A letter the window does not carry goes on to the frame's menu bar.
    press(Qt::Key_U, Qt::AltModifier);
    if (QApplication::activePopupWidget())
        press(Qt::Key_Escape);
    QVERIFY(!QApplication::activePopupWidget());
    activationReturns(select);
    QVERIFY(select->isAncestorOf(QApplication::focusWidget()));
    press(Qt::Key_Escape);
    ShellFixture::settle();
    QVERIFY(!selectItemWindow());
    QTRY_COMPARE(QApplication::focusWidget(), skills->listWidget());
    QCOMPARE(shell.frame->activeChild(), skills);
    press(Qt::Key_End);
    QCOMPARE(skills->listWidget()->currentRow(), skills->listWidget()->count() - 1);
}

// No two visible controls of the item edit dialog (options hidden and shown) or of Select Item
// carry one letter; a tenth window in the Window menu takes no "1" from the first.
void KeyboardReachTest::eachLetterOfAWindowReachesItsControl() {
    ShellFixture shell;
    FileInfo* sheet = sheetOf(openSample(kCharacter));
    ListWindowChild* skills = openList(sheet, "Skills");
    QVERIFY(skills);
    QListWidget* rows = skills->listWidget();
    rows->setFocus();
    rows->setCurrentRow(0);
    QStringList hidden, shown;
    bool optionsShown = false;
    whenModalShows([&](QDialog* dialog) {
        hidden = mnemonicsOf(dialog);
        // Alt+O is Options, not Notes.
        press(Qt::Key_O, Qt::AltModifier);
        QWidget* options = controlWithId<QWidget>(dialog, 200);
        optionsShown = options && options->isVisible();
        shown = mnemonicsOf(dialog);
        dialog->reject();
    });
    press(Qt::Key_F2);
    ShellFixture::settle();
    QVERIFY(!hidden.isEmpty());
    QVERIFY2(sharedOf(hidden).isEmpty(), qPrintable(sharedOf(hidden).join(' ')));
    QVERIFY(optionsShown);
    QVERIFY2(sharedOf(shown).isEmpty(), qPrintable(sharedOf(shown).join(' ')));

    press(Qt::Key_Insert);
    ShellFixture::settle();
    SelectItemDialog* select = selectItemWindow();
    QVERIFY(select);
    QVERIFY2(sharedOf(mnemonicsOf(select)).isEmpty(), qPrintable(sharedOf(mnemonicsOf(select)).join(' ')));
    press(Qt::Key_Escape);
    ShellFixture::settle();

    // Ten windows of the sheet: its five lists, its three dialogs, the notes and the details.
    for (const char* list : {"Advantages", "Disadvantages", "Spells", "Equipment"})
        openList(sheet, list);
    skills->onCommand(CmdOpenAll);
    QVERIFY(openDetailsWindow(sheet));
    ShellFixture::settle();
    QCOMPARE(shell.children().size(), 10);
    raiseChildWindow(skills);
    skills->listWidget()->setFocus();
    press(Qt::Key_W, Qt::AltModifier);
    auto* windows = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(windows);
    QStringList numbered;
    for (QAction* action : windows->actions())
        if (action->property("mdiEntry").toBool() && !action->isSeparator())
            numbered << action->text();
    press(Qt::Key_Escape);
    QVERIFY(numbered.size() >= 10);
    QVERIFY(numbered[0].startsWith(QStringLiteral("&1 ")));
    QVERIFY(numbered[8].startsWith(QStringLiteral("&9 ")));
    QVERIFY2(QKeySequence::mnemonic(numbered[9]).isEmpty(), qPrintable(numbered[9]));
}

// From the notes and from the details: the Name Finder's Paste, reached by its letter (which the
// Primary Attributes list shares), puts the chosen name at the window's caret as a paste does (the
// sheet is marked modified), and the sheet keeps it.
void KeyboardReachTest::theNameFinderPastesIntoTheNotesAndTheDetails() {
    struct Case {
        const char* window;
        Qt::Key entry;  // of the Utilities menu
        std::function<QWidget*(MdiChild*)> edit;
        std::function<QString(MdiChild*, FileInfo*)> kept;
    };
    const Case cases[] = {
        {"notes", Qt::Key_N,
         [](MdiChild* child) -> QWidget* {
             auto* notes = qobject_cast<NotesWindow*>(child);
             return notes ? notes->edit() : nullptr;
         },
         [](MdiChild* child, FileInfo* sheet) {
             qobject_cast<NotesWindow*>(child)->saveNotesText();
             return QString::fromStdString(sheet->notes);
         }},
        {"details", Qt::Key_T,
         [](MdiChild* child) -> QWidget* {
             auto* details = qobject_cast<DetailsWindow*>(child);
             return details ? details->edit() : nullptr;
         },
         [](MdiChild* child, FileInfo* sheet) {
             qobject_cast<DetailsWindow*>(child)->keepText();
             return QString::fromStdString(rtfToPlainText(sheet->details).value_or("unreadable"));
         }},
    };
    for (const Case& test : cases) {
        ShellFixture shell;
        FileInfo* sheet = sheetOf(openSample(kCharacter));
        ShellFixture::settle();
        runMenuEntry(Qt::Key_U, test.entry);
        MdiChild* window = shell.frame->activeChild();
        QWidget* edit = window ? test.edit(window) : nullptr;
        QVERIFY2(edit, test.window);
        QCOMPARE(QApplication::focusWidget(), edit);
        auto text = [edit] {
            if (auto* plain = qobject_cast<QPlainTextEdit*>(edit))
                return plain->toPlainText();
            return qobject_cast<QTextEdit*>(edit)->toPlainText();
        };
        if (auto* plain = qobject_cast<QPlainTextEdit*>(edit))
            plain->clear();
        else
            qobject_cast<QTextEdit*>(edit)->clear();
        QTest::keyClicks(edit, "Friend:  waves");
        for (int i = 0; i < 6; ++i)
            press(Qt::Key_Left);  // the caret before " waves"
        QCOMPARE(text(), QStringLiteral("Friend:  waves"));
        // The paste alone says the sheet changed.
        test.kept(window, sheet);
        sheet->flags &= ~SheetModified;
        QString chosen;
        int presses = 0;
        bool closed = false;
        whenModalShows([&](QDialog* dialog) {
            press(Qt::Key_F, Qt::AltModifier);  // Find: the first name is chosen
            auto* names = controlWithId<QListWidget>(dialog, 107);
            if (names && names->currentItem())
                chosen = names->currentItem()->text();
            while (dialog->isVisible() && presses < 3) {
                press(Qt::Key_P, Qt::AltModifier);
                ++presses;
            }
            closed = !dialog->isVisible();
            if (!closed)
                dialog->reject();
        });
        press(Qt::Key_U, Qt::AltModifier);
        press(Qt::Key_F);  // Name Finder...
        ShellFixture::settle();
        QVERIFY2(closed, test.window);
        QVERIFY(presses <= 2);
        QVERIFY(!chosen.isEmpty());
        const QString pasted = QStringLiteral("Friend: ") + chosen + QStringLiteral(" waves");
        QCOMPARE(text(), pasted);
        QVERIFY2(isModified(sheet), test.window);
        QCOMPARE(test.kept(window, sheet), pasted);
    }
}

// For every window kind, each key written beside an entry of the menus it shows is the key of that
// entry's command in the keys the window uses; Ctrl+F12 in the details window reloads the sheet's
// script as the entry beside it does.
void KeyboardReachTest::everyKeyShownBesideAMenuEntryWorks() {
    ShellFixture shell;
    QTemporaryDir folder;
    struct Kind {
        const char* name;
        std::function<MdiChild*()> open;
    };
    FileInfo* sheet = nullptr;
    const Kind kinds[] = {
        {"frame", [] { return nullptr; }},
        {"sheet", [&]() -> MdiChild* {
             SheetWindow* window = openSample("dravik.cst");
             sheet = window ? window->sheet() : nullptr;
             return window;
         }},
        {"list", [&]() -> MdiChild* { return openList(sheet, "Skills"); }},
        {"notes", [&]() -> MdiChild* {
             return sheet && openNotesWindow(sheet) ? qobject_cast<NotesWindow*>(shell.frame->activeChild()) : nullptr;
         }},
        {"details", [&]() -> MdiChild* { return sheet && openDetailsWindow(sheet) ? detailsWindowOf(sheet) : nullptr; }},
        {"text file", [&]() -> MdiChild* {
             MdiChild* made = nullptr;
             QString path = copySample("dravik_stature.scp", folder);
             openDocument(nullptr, path.toStdString(), "dravik_stature.scp", &made, true);
             return made;
         }},
        {"print template", [&]() -> MdiChild* {
             MdiChild* made = nullptr;
             QString path = copySample("dravik.prt", folder);
             openDocument(nullptr, path.toStdString(), "dravik.prt", &made, false);
             return made;
         }},
    };
    for (const Kind& kind : kinds) {
        MdiChild* window = kind.open();
        ShellFixture::settle();
        if (window) {
            QVERIFY2(shell.frame->activeChild() == window, kind.name);
        }
        int checked = 0;
        std::function<void(QMenu*)> walk = [&](QMenu* menu) {
            shell.frame->updateMenu(menu);
            for (QAction* action : menu->actions()) {
                if (action->menu()) {
                    walk(action->menu());
                    continue;
                }
                qsizetype tab = action->text().indexOf(QLatin1Char('\t'));
                // A grey entry's key does nothing, as the entry does.
                if (tab < 0 || !action->data().isValid() || !action->isEnabled())
                    continue;
                QKeySequence shown = QKeySequence::fromString(action->text().mid(tab + 1), QKeySequence::NativeText);
                QVERIFY2(shown.count() == 1, qPrintable(action->text()));
                int command = findAccelerator(shellState().currentTable, shown[0]);
                if (command == 0 && window)
                    command = scriptKeyCommand(window->sheet(), shown[0]);
                QVERIFY2(command == action->data().toInt(),
                         qPrintable(QStringLiteral("%1: %2 runs %3").arg(kind.name, action->text()).arg(command)));
                ++checked;
            }
        };
        for (QMenu* menu : shell.frame->barMenus())
            walk(menu);
        QVERIFY2(checked > 0, kind.name);
    }

    // Ctrl+F12 in the details window: the load script counts the skills again.
    QVERIFY(sheet);
    auto* details = qobject_cast<DetailsWindow*>(detailsWindowOf(sheet));
    QVERIFY(details);
    raiseChildWindow(details);
    ShellFixture::settle();
    QCOMPARE(shell.frame->activeChild(), details);
    Definition* entries = definitionNamed(sheet, "SkillEntries");
    QVERIFY(entries);
    entries->text = "stale";
    details->edit()->setFocus();
    press(Qt::Key_F12, Qt::ControlModifier);
    ShellFixture::settle();
    entries = definitionNamed(sheet, "SkillEntries");
    QVERIFY(entries && entries->text != "stale");
}

// 99999999999 typed as a spell's level: the message names the field and the cause and blames no
// formula of the data; the level stays as it was.
void KeyboardReachTest::aLevelTooLargeIsRefusedAsTyped() {
    ShellFixture shell;
    FileInfo* sheet = sheetOf(openSample(kCharacter));
    ListWindowChild* skills = openList(sheet, "Skills");
    QVERIFY(skills);
    QListWidget* rows = skills->listWidget();
    rows->setFocus();
    int row = -1;
    for (int r = 0; r < rows->count() && row < 0; ++r)
        if (ListItem* item = widgetRowItem(rows, r); item && !item->checkExpression.empty() && !item->isSublist())
            row = r;
    QVERIFY(row >= 0);
    rows->setCurrentRow(row);
    ListItem* item = widgetRowItem(rows, row);
    std::string level = item->levelText;
    QString field = QString::fromStdString(findList(sheet, "Skills")->levelPrompt.str());
    QString typedBack;
    whenModalShows([&](QDialog* dialog) {
        auto* edit = controlWithId<QLineEdit>(dialog, 102);
        QVERIFY(edit);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, "99999999999");
        press(Qt::Key_T, Qt::AltModifier);  // Try It
        typedBack = edit->text();
        dialog->reject();
    });
    press(Qt::Key_F2);
    ShellFixture::settle();
    QVERIFY(!shell.host.messages.empty());
    QCOMPARE(QString::fromStdString(shell.host.messages.back().caption), QStringLiteral("Uninterpretable Value"));
    QString said = QString::fromStdString(shell.host.lastText());
    QVERIFY2(said.contains(QStringLiteral("for %1 (99999999999)").arg(field.isEmpty() ? "Level" : field)), qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("Number too large")), qPrintable(said));
    for (const MessageRequest& message : shell.host.messages)
        QVERIFY2(!QString::fromStdString(message.text).contains(QStringLiteral("formula")), message.text.c_str());
    QCOMPARE(typedBack.toStdString(), level);
    QCOMPARE(item->levelText, level);
}

// Alt+F6 brings the keyboard to the shortcuts panel: the arrows move, Left and Right close and open
// a menu entry, Enter runs one, and Alt+F6 (or Esc) goes back to the window.
void KeyboardReachTest::theShortcutsPanelTakesTheKeyboard() {
    ShellFixture shell;
    SheetWindow* window = openSample(kCharacter);
    sheetOf(window);
    ShellFixture::settle();
    ShortcutPanel* panel = shell.frame->furniture()->shortcutPanel();
    QVERIFY(panel && panel->isVisible());
    QWidget* name = QApplication::focusWidget();
    QVERIFY(name && window->isAncestorOf(name));
    QListWidget* list = panel->list();
    auto rowText = [&](int row) { return list->item(row) ? list->item(row)->text() : QString(); };
    auto rowOf = [&](const char* text) {
        for (int row = 0; row < list->count(); ++row)
            if (rowText(row) == QLatin1String(text))
                return row;
        return -1;
    };
    press(Qt::Key_F6, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), list);
    QCOMPARE(list->currentRow(), 0);
    int character = rowOf("Character");
    QVERIFY(character > 0);
    for (int row = 0; row < character; ++row)
        press(Qt::Key_Down);
    QCOMPARE(list->currentRow(), character);
    int count = list->count();
    press(Qt::Key_Left);  // closes the menu
    QVERIFY(list->count() < count);
    press(Qt::Key_Right);  // opens it again
    QCOMPARE(list->count(), count);
    press(Qt::Key_Right);  // to its first entry
    QCOMPARE(rowText(list->currentRow()), QStringLiteral("Notes"));
    press(Qt::Key_Left);  // back to the menu
    QCOMPARE(list->currentRow(), character);
    press(Qt::Key_Down);
    saveScreenshot(shell.frame.get(), QStringLiteral("shortcuts_panel_keyboard"));
    press(Qt::Key_Return);
    ShellFixture::settle();
    QVERIFY(qobject_cast<NotesWindow*>(shell.frame->activeChild()));

    press(Qt::Key_F6, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), list);
    press(Qt::Key_Escape);
    QVERIFY(QApplication::focusWidget() != list);
    QVERIFY(shell.frame->activeChild()->isAncestorOf(QApplication::focusWidget()));
}

// Tab reaches the sheet's picture; Enter, Space, the menu key and Shift+F10 open its menu, Ctrl+V
// pastes and Del deletes. Shift+F10 and the menu key open the context menu of a list field, a list
// window's list, Select Item's list and the details text.
void KeyboardReachTest::pictureFieldsAndContextMenusByKeys() {
    ShellFixture shell;
    SheetWindow* window = openSample(kCharacter);
    FileInfo* sheet = sheetOf(window);
    ShellFixture::settle();
    QList<PicturePane*> panes = picturePanesOf(window);
    QVERIFY(!panes.isEmpty());
    PicturePane* pane = panes.front();
    for (int tab = 0; tab < 40 && QApplication::focusWidget() != pane; ++tab)
        press(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), pane);
    saveScreenshot(window, QStringLiteral("picture_field_focused"));

    for (auto [key, modifiers] : {std::pair{Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Space, Qt::NoModifier},
                                  {Qt::Key_Menu, Qt::NoModifier}, {Qt::Key_F10, Qt::ShiftModifier}}) {
        QString menu;
        QStringList entries;
        whenPopupShows(menu, entries);
        press(key, modifiers);
        QCOMPARE(menu, QStringLiteral("PicturePopup"));
        for (const char* entry : {"&Paste Picture", "&Copy Picture", "&Delete Picture", "&Read File...", "Picture &Library..."})
            QVERIFY2(entries.contains(QString::fromLatin1(entry)), entry);
        activationReturns(shell.frame.get());
        QCOMPARE(QApplication::focusWidget(), pane);
    }
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QApplication::clipboard()->setImage(image);
    QVERIFY(clipboardHasBitmap());
    press(Qt::Key_V, Qt::ControlModifier);
    QVERIFY(pane->field()->picture.holdsPicture());
    press(Qt::Key_Delete);
    QVERIFY(!pane->field()->picture.holdsPicture());

    struct Case {
        const char* where;
        std::function<QWidget*()> focus;
        const char* menu;  // its object name, or an entry it shows
    };
    ListWindowChild* skills = nullptr;
    const Case cases[] = {
        {"a list field", [&]() -> QWidget* {
             for (QListWidget* rows : window->findChildren<QListWidget*>())
                 if (ListView::of(rows))
                     return rows;
             return nullptr;
         },
         "&Modify..."},
        {"a list window", [&]() -> QWidget* {
             skills = openList(sheet, "Skills");
             return skills ? skills->listWidget() : nullptr;
         },
         "&Modify..."},
        {"Select Item", [&]() -> QWidget* {
             press(Qt::Key_Insert);
             ShellFixture::settle();
             return selectItemWindow() ? selectItemWindow()->itemList() : nullptr;
         },
         "Find..."},
        {"the details text", [&]() -> QWidget* {
             if (selectItemWindow())
                 closeSelectItem();
             auto* details = openDetailsWindow(sheet) ? qobject_cast<DetailsWindow*>(detailsWindowOf(sheet)) : nullptr;
             return details ? details->edit() : nullptr;
         },
         "RichedTools"},
    };
    for (const Case& c : cases) {
        QWidget* target = c.focus();
        QVERIFY2(target, c.where);
        ShellFixture::settle();
        target->activateWindow();
        target->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), target);
        for (Qt::Key key : {Qt::Key_F10, Qt::Key_Menu}) {
            QString menu;
            QStringList entries;
            whenPopupShows(menu, entries);
            press(key, key == Qt::Key_F10 ? Qt::ShiftModifier : Qt::NoModifier);
            QVERIFY2(menu == QLatin1String(c.menu) || entries.contains(QString::fromLatin1(c.menu)), c.where);
            activationReturns(target->window());
            QCOMPARE(QApplication::focusWidget(), target);
        }
    }
}

QTEST_MAIN(KeyboardReachTest)
#include "keyboard_reach_test.moc"
