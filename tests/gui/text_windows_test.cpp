// The text windows offscreen: text files keep their bytes, encoding and line ends; searching,
// replacing, going to a line and the line-mode clipboard; the details window shows a sheet's rich
// text formatted, leaves it byte for byte when nothing was edited, and its controls change it.
#include <QtTest>

#include <QClipboard>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextLayout>
#include <QTextBlock>
#include <QTextList>
#include <QToolBar>
#include <QXmlStreamReader>
#include <zlib.h>

#include "base/registry_settings.h"
#include "files/recent_files.h"
#include "gui/dialogs/paragraph_format_dialog.h"
#include "gui/dialogs/text_search_dialogs.h"
#include "gui/shell/frame_furniture.h"
#include "gui/shell/new_file_dialog.h"
#include "gui/print/paint/details_printer.h"
#include "gui/print/paint/pdf_printing.h"
#include "gui/print/paint/rich_text_document.h"
#include "gui/windows/details_window.h"
#include "gui/windows/text_file_window.h"
#include "richtext/plain_text_writer.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"
#include "sheet/sheet_dump.h"
#include "sheet/sheet_reader.h"
#include "pdf_support.h"
#include "screenshot_support.h"
#include "font_dialog_support.h"
#include "shell_test_support.h"

using namespace scrivan;
using namespace scrivan::test;

namespace {

QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString writeFile(const QTemporaryDir& folder, const char* name, const QByteArray& bytes) {
    QString path = folder.filePath(QString::fromLatin1(name));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

TextFileWindow* openText(const QString& path) {
    MdiChild* made = nullptr;
    openDocument(nullptr, path.toStdString(), QFileInfo(path).fileName().toStdString(), &made, true);
    for (MdiChild* child : mdiChildren())
        if (auto* window = qobject_cast<TextFileWindow*>(child); window && window->path() == path.toStdString())
            return window;
    return nullptr;
}

void placeCaret(QTextEdit* edit, int position, int anchor = -1) {
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(anchor < 0 ? position : anchor);
    if (anchor >= 0)
        cursor.setPosition(position, QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
}

// Types the text as key presses that carry it (QTest's own key clicks take Latin-1 letters only);
// a surrogate pair goes in as one press.
void typeText(QWidget* widget, const QString& text) {
    for (uint code : text.toUcs4()) {
        QString one = QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, one);
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, one);
        QApplication::sendEvent(widget, &release);
    }
}

RichTextModel modelOf(const std::string& rtf) {
    RichTextModel model;
    readRtf(rtf, model);
    return model;
}

// A block as it shows: its text, paragraph format, bullets and runs of faces, sizes and effects.
QStringList blockSummary(const QTextBlock& block) {
    ParagraphFormat paragraph = fromBlockFormat(block.blockFormat());
    QStringList summary{block.text(),
                        QStringLiteral("left %1 right %2 first %3 before %4 after %5 spacing %6 align %7 tabs %8")
                            .arg(paragraph.leftIndent).arg(paragraph.rightIndent).arg(paragraph.firstIndent)
                            .arg(paragraph.spaceBefore).arg(paragraph.spaceAfter).arg(paragraph.lineSpacing)
                            .arg(paragraph.alignment).arg(paragraph.tabCount)};
    if (QTextList* list = block.textList())
        summary << QStringLiteral("list %1 indent %2").arg(list->format().style()).arg(list->format().indent());
    QString last;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        QTextCharFormat format = it.fragment().charFormat();
        QString run = QStringLiteral("%1 %2 %3%4%5").arg(format.fontFamilies().toStringList().join(QLatin1Char('|')))
                          .arg(format.fontPointSize()).arg(format.fontWeight() > QFont::Normal ? "b" : "")
                          .arg(format.fontItalic() ? "i" : "").arg(format.fontUnderline() ? "u" : "");
        if (format.hasProperty(QTextFormat::ForegroundBrush))
            run += QLatin1Char(' ') + format.foreground().color().name();
        if (run != last)
            summary << run;
        last = run;
    }
    return summary;
}

QList<QStringList> documentSummary(const QTextDocument& document) {
    QList<QStringList> blocks;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        blocks << blockSummary(block);
    return blocks;
}

double wordX(const QList<PdfWord>& words, const QString& text) {
    for (const PdfWord& word : words)
        if (word.text == text)
            return word.left;
    return -1000;
}

// The named member of a zip archive, inflated; empty when it is not there. The archives read here
// carry each member's sizes in its local header.
QByteArray zipMember(const QByteArray& zip, const QByteArray& name) {
    auto byte = [&zip](qsizetype at) { return static_cast<uint32_t>(static_cast<uint8_t>(zip[at])); };
    auto u16 = [&](qsizetype at) { return byte(at) | byte(at + 1) << 8; };
    auto u32 = [&](qsizetype at) { return u16(at) | u16(at + 2) << 16; };
    for (qsizetype at = 0; at + 30 <= zip.size() && zip.mid(at, 4) == QByteArray("PK\x03\x04", 4);) {
        qsizetype packed = u32(at + 18), size = u32(at + 22), nameLength = u16(at + 26);
        qsizetype data = at + 30 + nameLength + u16(at + 28);
        if (data + packed > zip.size())
            return {};
        if (zip.mid(at + 30, nameLength) != name) {
            at = data + packed;
            continue;
        }
        if (u16(at + 8) == 0)
            return zip.mid(data, size);
        QByteArray out(size, '\0');
        z_stream stream{};
        inflateInit2(&stream, -MAX_WBITS);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.constData() + data));
        stream.avail_in = static_cast<uInt>(packed);
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(size);
        int result = inflate(&stream, Z_FINISH);
        inflateEnd(&stream);
        return result == Z_STREAM_END ? out : QByteArray();
    }
    return {};
}

// The texts of the OpenDocument's list items, each with the name of the element that holds it.
QStringList odfListItems(const QByteArray& content) {
    QStringList items;
    QStringList open;
    QXmlStreamReader xml(content);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.qualifiedName() == QLatin1String("text:list-item"))
                items << open.value(open.size() - 1) + QLatin1Char(':');
            open << xml.qualifiedName().toString();
        } else if (xml.isEndElement()) {
            open.removeLast();
        } else if (xml.isCharacters() && !xml.isWhitespace() && !items.isEmpty() &&
                   open.contains(QLatin1String("text:list-item"))) {
            items.last() += xml.text();
        }
    }
    return xml.hasError() ? QStringList{xml.errorString()} : items;
}

QByteArray richTextFixture(const char* name) {
    return readBytes(QStringLiteral(SCRIVAN_FIXTURES "/richtext/") + QString::fromLatin1(name));
}

// The blocks whose text starts so, in the document.
QList<QTextBlock> blocksStarting(const QTextDocument& document, const QString& start) {
    QList<QTextBlock> found;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        if (block.text().startsWith(start))
            found << block;
    return found;
}

QColor colourOf(const QTextDocument& document, const QString& word) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().text().contains(word))
                return it.fragment().charFormat().hasProperty(QTextFormat::ForegroundBrush)
                           ? it.fragment().charFormat().foreground().color()
                           : QColor();
    return QColor();
}

}  // namespace

class TextWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void fileNewMakesUntitledTextWindows();
    void textFilesSaveUnchangedByteForByte();
    void editedTextKeepsEncodingAndLineEnds();
    void filesOfAnUnknownFormAreRewrittenOnlyWhenTheUserAgrees();
    void searchReplaceAndGotoLine();
    void lineModeClipboardCopiesWholeLines();
    void closingAsksToSaveAChangedFile();
    void saveAsWritesNoPathLongerThanTheProgramOpens();
    void aTextOverTheLimitShortensButDoesNotGrow();
    void whatGoesInPastTheLimitIsCutAloneAndTheLimitCountsCharacters();
    void detailsShowFormattedAndCloseUnchanged();
    void detailsEditsSaveThroughTheSheet();
    void detailsControls();
    void detailsShowTheirOwnTipAndStatusHelp();
    void detailsParagraphOverSeveralChangesOnlyWhatWasChanged();
    void detailsFontChangesOnlyWhatWasChosen();
    void detailsFontOverDifferingRunsChangesOnlyTheFieldWorked();
    void paragraphOkKeepsTheLengthsNotTypedInto();
    void textWindowFontKeepsWhatWasNotChanged();
    void detailsCopyCarriesRichTextAndListsKeepTheirBullets();
    void detailsPasteShowsWhatIsSaved();
    void detailsPasteKeepsCodePagesNotesAndListNumbers();
    void detailsDrawPrintAndCopyTheListNumbersTheyKeep();
    void copiedMarkdownNumbersAsTheWindowDoes();
    void printedDetailsPutEachLineOnOnePage();
    void detailsCutShortShowAsFarAsTheyGo();
    void aOneLineFieldTakesOneLine();
    void bridgeRoundTripsTheModel();
    void tabStopsStandWhereTheTextPutsThem();
    void pastedHtmlKeepsIndentsInEveryUnit();
    void printedDetailsFollowTheWindow();
    void listNumbersWiderThanTheirIndentShowWhole();
    void screenshots();
};

// File New makes empty text windows of no file: "Untitled", then "Untitled %d" with the count that
// new sheets share; Save asks for a name; closing one that has no file adds no recent file.
// (First here: the untitled names count from the program's start.)
void TextWindowsTest::fileNewMakesUntitledTextWindows() {
    ShellFixture shell;
    QTemporaryDir folder;
    auto fileNew = [&shell](int button) {
        whenModalShows([button](QDialog* dialog) { qobject_cast<DialogObject*>(dialog)->dispatchCommand(button); });
        newFile(shell.frame.get());
        ShellFixture::settle();
        return shell.frame->activeChild();
    };
    auto* first = qobject_cast<TextFileWindow*>(fileNew(NewFileDialog::TextFileButtonId));
    auto* second = qobject_cast<TextFileWindow*>(fileNew(NewFileDialog::TextFileButtonId));
    QVERIFY(first && second);
    QCOMPARE(first->windowTitle(), QStringLiteral("Untitled"));
    QCOMPARE(second->windowTitle(), QStringLiteral("Untitled 1"));
    QVERIFY(first->untitled() && first->path().empty() && first->edit()->toPlainText().isEmpty());
    MdiChild* sheet = fileNew(1);
    QVERIFY(sheet && sheet->sheet());
    QCOMPARE(sheet->sheet()->name.str(), std::string("Untitled 2"));
    second->resize(520, 300);
    second->edit()->setPlainText(QStringLiteral("Harbour fees\nLamp oil"));
    ShellFixture::settle();
    saveScreenshot(second, QStringLiteral("text_file_untitled"));

    // Save asks for the name; the window then is that file's.
    recentFiles().clear();
    QString saved = folder.filePath(QStringLiteral("ledger.txt"));
    shell.host.queueFileChoice({{saved.toStdString()}, 0, 0});
    QVERIFY(second->onCommand(CmdSave));
    QCOMPARE(readBytes(saved), QByteArray("Harbour fees\nLamp oil"));
    QCOMPARE(second->windowTitle(), QStringLiteral("ledger.txt"));
    QVERIFY(!second->untitled());

    // Closing an untitled window, changed (the question names it, No) or not, adds no recent file.
    first->edit()->setPlainText(QStringLiteral("scratch"));
    shell.host.queueAnswer(ResultNo);
    QVERIFY(first->closeIfAgreed());
    QCOMPARE(shell.host.lastText(), std::string("File 'Untitled' has been changed.\n\nSave Changes?"));
    auto* third = qobject_cast<TextFileWindow*>(fileNew(NewFileDialog::TextFileButtonId));
    QVERIFY(third);
    QCOMPARE(third->windowTitle(), QStringLiteral("Untitled 3"));
    QVERIFY(third->closeIfAgreed());
    ShellFixture::settle();
    QCOMPARE(recentFiles().count(), 0);
    QVERIFY(second->closeIfAgreed());
    QCOMPARE(QString::fromStdString(recentFiles().at(0)), saved);
}

// A path of more than 259 characters (whatever its bytes) is "Names too long" for Save As, as it is
// when opened: nothing is written and the window stays the file's. One of 259 is saved and opens.
void TextWindowsTest::saveAsWritesNoPathLongerThanTheProgramOpens() {
    ShellFixture shell;
    QTemporaryDir folder;
    QString path = writeFile(folder, "notes.txt", "plain text line\nsecond\n");
    TextFileWindow* window = openText(path);
    QVERIFY(window);
    const QString part = QString(60, QChar(0x017E));  // 120 bytes: a name holds at most 255
    QString deep = folder.filePath(part + QLatin1Char('/') + part + QLatin1Char('/') + part);
    QVERIFY(QDir().mkpath(deep));
    auto named = [&](qsizetype length) {
        return deep + QLatin1Char('/') + QString(length - deep.size() - 5, QChar(0x017E)) + QStringLiteral(".txt");
    };
    const QString tooLong = named(260), longest = named(259);
    QCOMPARE(tooLong.size(), 260);
    shell.host.queueFileChoice({{tooLong.toStdString()}, 0, 0});
    QVERIFY(!window->save(true));
    QCOMPARE(shell.host.lastText(), std::string("Names too long"));
    QVERIFY(!QFileInfo::exists(tooLong));
    QCOMPARE(QString::fromStdString(window->path()), path);
    QCOMPARE(window->windowTitle(), QStringLiteral("notes.txt"));

    shell.host.messages.clear();
    shell.host.queueFileChoice({{longest.toStdString()}, 0, 0});
    QVERIFY(window->save(true));
    QVERIFY(shell.host.messages.empty());
    QCOMPARE(readBytes(longest), QByteArray("plain text line\nsecond\n"));
    QCOMPARE(window->windowTitle(), QFileInfo(longest).fileName());
    window->destroyWindow();
    TextFileWindow* again = openText(longest);
    QVERIFY(again);
    QVERIFY(shell.host.messages.empty());
    again->destroyWindow();
}

void TextWindowsTest::textFilesSaveUnchangedByteForByte() {
    ShellFixture shell;
    QTemporaryDir folder;
    const QByteArray files[] = {
        QByteArray("@bold\r\nCaf\xE9 \x96 \x93quoted\x94\r\n\tindented\r\n"),       // Windows-1252, CR LF
        QByteArray("first line\nsecond \xC3\xA9\xE2\x82\xAC\nno end"),              // UTF-8, LF
        QByteArray("\xEF\xBB\xBFmarked\r\nlone\rcr\r\n"),                            // a byte-order mark, a lone CR
    };
    int n = 0;
    for (const QByteArray& bytes : files) {
        QString path = writeFile(folder, qPrintable(QStringLiteral("f%1.txt").arg(n++)), bytes);
        TextFileWindow* window = openText(path);
        QVERIFY(window);
        QVERIFY(!window->isModified());
        QCOMPARE(window->windowTitle(), QFileInfo(path).fileName());
        QVERIFY(window->save(false));
        QCOMPARE(readBytes(path), bytes);
        window->destroyWindow();
    }
    QCOMPARE(decodeTextFileForm(files[0].toStdString()).form.encoding, TextEncoding::Windows1252);
    // A file that cannot be read leaves no window and says so.
    std::string missing = folder.filePath(QStringLiteral("missing.txt")).toStdString();
    QVERIFY(!TextFileWindow::open(missing, "missing.txt"));
    QCOMPARE(shell.host.messages.back().caption, std::string("Can't Open File"));
    QCOMPARE(shell.host.messages.back().text, "The file " + missing + " cannot be opened.");
}

void TextWindowsTest::editedTextKeepsEncodingAndLineEnds() {
    ShellFixture shell;
    QTemporaryDir folder;
    QString crlf = writeFile(folder, "old.flt", QByteArray("Caf\xE9\r\nline two\r\n"));
    TextFileWindow* window = openText(crlf);
    QVERIFY(window);
    placeCaret(window->edit(), 0);
    window->edit()->textCursor().insertText(QStringLiteral("\u2014 "));
    QVERIFY(window->isModified());
    QVERIFY(window->save(false));
    QCOMPARE(readBytes(crlf), QByteArray("\x97 Caf\xE9\r\nline two\r\n"));
    QVERIFY(!window->isModified());

    QString lf = writeFile(folder, "new.txt", QByteArray("one\ntwo\n"));
    TextFileWindow* utf8 = openText(lf);
    QVERIFY(utf8);
    placeCaret(utf8->edit(), 3);
    utf8->edit()->textCursor().insertText(QStringLiteral(" \u03B1"));
    QVERIFY(utf8->save(false));
    QCOMPARE(readBytes(lf), QByteArray("one \xCE\xB1\ntwo\n"));

    // Mixed line ends: the lines left as they were keep theirs.
    QString mixed = writeFile(folder, "mixed.txt", QByteArray("one\r\ntwo\rthree\nfour\r\n"));
    TextFileWindow* both = openText(mixed);
    QVERIFY(both);
    placeCaret(both->edit(), both->edit()->document()->characterCount() - 1);
    both->edit()->textCursor().insertText(QStringLiteral("five"));
    QVERIFY(both->save(false));
    QCOMPARE(readBytes(mixed), QByteArray("one\r\ntwo\rthree\nfour\r\nfive"));
    placeCaret(both->edit(), 0);
    both->edit()->textCursor().insertText(QStringLiteral("zero\n"));  // after a save, from the bytes saved
    QVERIFY(both->save(false));
    QCOMPARE(readBytes(mixed), QByteArray("zero\r\none\r\ntwo\rthree\nfour\r\nfive"));

    // UTF-16 in either byte order, with its mark or without, shows as text and comes back in its own
    // encoding; a file of CR line ends keeps CR; an edited line keeps its own end. A UTF-8 file with
    // a stray byte shows its UTF-8 as UTF-8 and keeps the byte; separator characters and a UTF-16
    // unit without its pair stay as they were. A letter is typed at the start of line 2.
    auto utf16 = [](const QString& text, bool bigEndian, bool mark = true) {
        QByteArray bytes = !mark ? QByteArray() : bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
        for (QChar c : text) {
            char high = static_cast<char>(c.unicode() >> 8), low = static_cast<char>(c.unicode() & 0xFF);
            bytes += bigEndian ? QByteArray{&high, 1} + QByteArray{&low, 1} : QByteArray{&low, 1} + QByteArray{&high, 1};
        }
        return bytes;
    };
    const QString lines = QStringLiteral("Line one: caf\u00E9 na\u00EFve\r\nLine two\r\n");
    const QString typed = QStringLiteral("Line one: caf\u00E9 na\u00EFve\r\nXLine two\r\n");
    const QString languages = QStringLiteral("Linia pierwsza: za\u017C\u00F3\u0142\u0107 \u03B1\u03B8\r\n"
                                             "\u041F\u0440\u0438 \u65E5\u672C \U0001F600\r\nend\r\n");
    const QString languagesTyped = QStringLiteral("Linia pierwsza: za\u017C\u00F3\u0142\u0107 \u03B1\u03B8\r\n"
                                                  "X\u041F\u0440\u0438 \u65E5\u672C \U0001F600\r\nend\r\n");
    auto noCr = [](QString text) { return text.remove(QLatin1Char('\r')); };
    const QByteArray stray("Line one: za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87\nLine two: caf\xE9\n"
                           "Line three: \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\n");
    const QByteArray lone("\xFF\xFE" "L\0i\0n\0e\0\r\0\n\0" "=\xD8" "a\0\r\0\n\0" "e\0n\0d\0", 28);
    struct Case { const char* name; QByteArray bytes; QString shown; QString letter; QByteArray saved; } cases[] = {
        {"utf16le.txt", utf16(lines, false), QStringLiteral("Line one: caf\u00E9 na\u00EFve\nLine two\n"), "X",
         utf16(typed, false)},
        {"utf16be.txt", utf16(lines, true), QStringLiteral("Line one: caf\u00E9 na\u00EFve\nLine two\n"), "X",
         utf16(typed, true)},
        {"utf16le_nobom_crlf.txt", utf16(languages, false, false), noCr(languages), "X", utf16(languagesTyped, false, false)},
        {"utf16be_nobom_lf.txt", utf16(noCr(languages), true, false), noCr(languages), "X",
         utf16(noCr(languagesTyped), true, false)},
        {"cr_only.txt", "Line one\rLine two\rLast line\r", QStringLiteral("Line one\nLine two\nLast line\n"), "X",
         "Line one\rXLine two\rLast line\r"},
        {"mixed_ends.txt", "Line one\r\nLine two\nLine three\rLast line\r\n",
         QStringLiteral("Line one\nLine two\nLine three\nLast line\n"), "X", "Line one\r\nXLine two\nLine three\rLast line\r\n"},
        {"utf8_stray_byte.txt", stray,
         QStringLiteral("Line one: za\u017C\u00F3\u0142\u0107\nLine two: caf\u00E9\nLine three: \u65E5\u672C\u8A9E\n"),
         QStringLiteral("\u0141"),
         "Line one: za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87\n\xC5\x81Line two: caf\xE9\nLine three: \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\n"},
        {"utf8_separators.txt", "Line one\nTwo\xE2\x80\xA8words\xE2\x80\xA9here\x0B\xC2\x85\x0C\xEF\xB7\x90!\nLine three\n",
         QStringLiteral("Line one\nTwo\nwords\nhere\u000B\u0085\u000C\n!\nLine three\n"), "X",
         "Line one\nXTwo\xE2\x80\xA8words\xE2\x80\xA9here\x0B\xC2\x85\x0C\xEF\xB7\x90!\nLine three\n"},
        {"utf16le_lone_surrogate.txt", lone, QStringLiteral("Line\n\uFFFDa\nend"), "X",
         QByteArray("\xFF\xFE" "L\0i\0n\0e\0\r\0\n\0" "X\0=\xD8" "a\0\r\0\n\0" "e\0n\0d\0", 30)},
    };
    for (const Case& c : cases) {
        TextFileWindow* window = openText(writeFile(folder, c.name, c.bytes));
        QVERIFY2(window, c.name);
        QCOMPARE(window->edit()->toPlainText(), c.shown);
        placeCaret(window->edit(), window->edit()->document()->findBlockByNumber(1).position());
        typeText(window->edit(), c.letter);
        QVERIFY(window->save(false));
        QCOMPARE(readBytes(folder.filePath(QString::fromLatin1(c.name))), c.saved);
        QVERIFY2(shell.host.messages.empty(), c.name);  // nothing to say: the file keeps its encoding
        window->destroyWindow();
    }
}

// Files another program wrote without a mark of their form: UTF-16 without a NUL byte is read and
// written as UTF-16; UTF-8 joined with Latin-1 keeps the Latin-1 bytes; a file in another 8-bit
// code page is written only when the user agrees, and Cancel keeps the file and the text typed.
void TextWindowsTest::filesOfAnUnknownFormAreRewrittenOnlyWhenTheUserAgrees() {
    ShellFixture shell;
    QTemporaryDir folder;
    auto fixture = [](const char* name) {
        return readBytes(QStringLiteral(SCRIVAN_FIXTURES "/text_files/") + QLatin1String(name));
    };
    auto typeAtLine = [](TextFileWindow* window, int line, const QString& letter) {
        placeCaret(window->edit(), window->edit()->document()->findBlockByNumber(line).position());
        typeText(window->edit(), letter);
    };

    const QByteArray cjk = fixture("utf16le_cjk_thai_no_nul.txt");
    QString cjkPath = writeFile(folder, "cjk.txt", cjk);
    TextFileWindow* wide = openText(cjkPath);
    QVERIFY(wide);
    QCOMPARE(wide->edit()->toPlainText(), QStringLiteral("\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8\u4E2D\u6587"
                                                         "\uD55C\uAD6D\uC5B4\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22"));
    typeAtLine(wide, 0, QStringLiteral("X\u0158"));
    QVERIFY(wide->save(false));
    QCOMPARE(readBytes(cjkPath), QByteArray("X\0\x58\x01", 4) + cjk);
    QVERIFY(shell.host.messages.empty());
    wide->destroyWindow();

    const QByteArray joined = fixture("utf8_joined_latin1.txt");
    QString joinedPath = writeFile(folder, "joined.txt", joined);
    TextFileWindow* both = openText(joinedPath);
    QVERIFY(both);
    QVERIFY(both->edit()->toPlainText().startsWith(QStringLiteral("Zeile eins: Gr\u00FC\u00DFe\nLigne deux: caf\u00E9")));
    typeAtLine(both, 1, QStringLiteral("\u0159"));
    QVERIFY(both->save(false));
    QByteArray joinedTyped = joined;
    QCOMPARE(readBytes(joinedPath), joinedTyped.insert(joined.indexOf("Ligne"), "\xC5\x99"));
    QVERIFY(shell.host.messages.empty());
    both->destroyWindow();

    // Even-sized files a letter is typed into: Thai in UTF-16 without a NUL byte (every byte ASCII)
    // takes it as a unit, Windows-1252 words and Russian in Windows-1251 as a byte, without a
    // question; the reading is not said above the text.
    struct Plain { const char* name; QByteArray bytes; QByteArray saved; } plain[] = {
        {"thai.txt", QByteArray(" \x0E" "2\x0E)\x0E" "2\x0E" "D\x0E\x17\x0E\"\x0E", 14),
         QByteArray("X\0 \x0E" "2\x0E)\x0E" "2\x0E" "D\x0E\x17\x0E\"\x0E", 16)},
        {"strasse.txt", "Stra\xDF" "e", "XStra\xDF" "e"},
        {"cp1251.txt", "\xCF\xE5\xF0\xE2\xE0\xFF \xF1\xF2\xF0\xEE\xEA\xE0", "X\xCF\xE5\xF0\xE2\xE0\xFF \xF1\xF2\xF0\xEE\xEA\xE0"},
    };
    for (const Plain& file : plain) {
        QString path = writeFile(folder, file.name, file.bytes);
        TextFileWindow* window = openText(path);
        QVERIFY(window);
        QVERIFY(window->formNote()->isHidden());
        typeAtLine(window, 0, QStringLiteral("X"));
        QVERIFY(window->save(false));
        QCOMPARE(readBytes(path), file.saved);
        QVERIFY(shell.host.messages.empty());
        window->destroyWindow();
    }

    // Where the bytes do not tell the form, the window says what it read them as, and the first
    // save of an edit asks (Cancel keeps the file byte for byte), a save without an edit before it
    // or not: Chinese in GBK and Hebrew in Windows-1255, no words of Windows-1252; two or three
    // characters of UTF-16 without a mark, which read as 8-bit text too.
    struct Unsure { const char* name; QByteArray bytes; const char* note; const char* question; } unsureFiles[] = {
        {"gbk.txt", "\xBD\xC7\xC9\xAB\xBF\xA8\xC6\xAC", "Read as Windows-1252: its bytes do not tell",
         "gbk.txt may be in another encoding than Windows-1252, the form it was read in. Save it in Windows-1252, "
         "writing the characters you typed as that code page has them?"},
        {"hebrew.txt", "\xF9\xE5\xF8\xE4 \xF8\xE0\xF9\xE5\xF0\xE4\n\xE3\xE2 \xF1\xF7\xF8\xEF\n",
         "Read as Windows-1252: its bytes do not tell", "hebrew.txt may be in another encoding than Windows-1252"},
        {"nihon.txt", "\xE5\x65\x2C\x67", "Read as Windows-1252: the file may as well be UTF-16",
         "nihon.txt may be UTF-16 text without a byte-order mark, which cannot be told from the Windows-1252 the "
         "window shows. Save it in UTF-8, writing the whole text as the window shows it?"},
        {"dragon.txt", "\x3D\xD8\x09\xDC", "Read as Windows-1252: the file may as well be UTF-16",
         "dragon.txt may be UTF-16 text without a byte-order mark"},
        {"deva.txt", "\x28\x09\x2E\x09", "Read as UTF-8: the file may as well be UTF-16",
         "deva.txt may be UTF-16 text without a byte-order mark, which cannot be told from the UTF-8 the window"},
    };
    for (const Unsure& file : unsureFiles) {
        QString path = writeFile(folder, file.name, file.bytes);
        TextFileWindow* window = openText(path);
        QVERIFY(window);
        QVERIFY2(window->formNote()->isVisibleTo(window), file.name);
        QVERIFY2(window->formNote()->text().startsWith(QLatin1String(file.note)), qPrintable(window->formNote()->text()));
        QVERIFY(window->save(false));  // unchanged: no question, the same bytes, still a guess
        QVERIFY(shell.host.messages.empty());
        QCOMPARE(readBytes(path), file.bytes);
        QVERIFY(window->formNote()->isVisibleTo(window));
        typeAtLine(window, 0, QStringLiteral("X"));
        shell.host.queueAnswer(ResultCancel);
        QVERIFY(!window->save(false));
        QCOMPARE(shell.host.messages.size(), size_t{1});
        QVERIFY2(shell.host.messages.back().text.starts_with(file.question), shell.host.messages.back().text.c_str());
        QCOMPARE(readBytes(path), file.bytes);
        shell.host.messages.clear();
        window->destroyWindow();
    }

    // Ideographs and Hangul in UTF-16 without a NUL byte cannot be told from Windows-1252: a byte
    // typed among them would shift every unit, so the user may have the whole text in UTF-8 or Cancel.
    const QByteArray mixed("\xE5\x65\x2C\x67\x9E\x8A\x5C\xD5\x6D\xAD\xB4\xC5", 12);
    QString mixedPath = writeFile(folder, "mixed.txt", mixed);
    TextFileWindow* unsure = openText(mixedPath);
    QVERIFY(unsure);
    typeAtLine(unsure, 0, QStringLiteral("X"));
    shell.host.queueAnswer(ResultCancel);
    QVERIFY(!unsure->save(false));
    QCOMPARE(shell.host.messages.size(), size_t{1});
    QCOMPARE(QString::fromStdString(shell.host.messages.back().text),
             QStringLiteral("mixed.txt may be UTF-16 text without a byte-order mark, which cannot be told from the "
                            "Windows-1252 the window shows. Save it in UTF-8, writing the whole text as the window "
                            "shows it?"));
    QCOMPARE(readBytes(mixedPath), mixed);
    shell.host.queueAnswer(ResultOk);
    QVERIFY(unsure->save(false));
    QCOMPARE(readBytes(mixedPath), QStringLiteral("X\u00E5e,g\u017E\u0160\\\u00D5m\u00AD\u00B4\u00C5").toUtf8());
    QCOMPARE(unsure->form().encoding, TextEncoding::Utf8);
    unsure->destroyWindow();
    shell.host.messages.clear();

    // Czech in Windows-1250 holds bytes Windows-1252 lacks: even a letter it has is written only
    // when the user agrees. A letter it lacks asks to go over to UTF-8.
    const QByteArray czech = fixture("czech_1250.txt");
    QString czechPath = writeFile(folder, "czech.txt", czech);
    TextFileWindow* guessed = openText(czechPath);
    QVERIFY(guessed);
    typeAtLine(guessed, 1, QStringLiteral("X"));
    shell.host.queueAnswer(ResultCancel);
    QVERIFY(!guessed->save(false));
    QCOMPARE(shell.host.messages.size(), size_t{1});
    QCOMPARE(shell.host.messages.back().style & MsgButtonMask, int{MsgOkCancel});
    QCOMPARE(QString::fromStdString(shell.host.messages.back().text),
             QStringLiteral("czech.txt may be in another encoding than Windows-1252, the form it was read in. Save it "
                            "in Windows-1252, writing the characters you typed as that code page has them?"));
    QCOMPARE(readBytes(czechPath), czech);
    QVERIFY(guessed->isModified());
    QVERIFY(guessed->edit()->document()->findBlockByNumber(1).text().startsWith(QLatin1Char('X')));
    shell.host.queueAnswer(ResultOk);
    QVERIFY(guessed->save(false));
    QByteArray czechTyped = czech;
    QCOMPARE(readBytes(czechPath), czechTyped.insert(czech.indexOf("\r\n") + 2, 'X'));
    typeAtLine(guessed, 2, QStringLiteral("\u0159"));  // agreed once: the next save asks no more for the form
    shell.host.queueAnswer(ResultCancel);
    QVERIFY(!guessed->save(false));
    QCOMPARE(shell.host.messages.size(), size_t{3});
    QCOMPARE(QString::fromStdString(shell.host.messages.back().text),
             QStringLiteral("The text holds characters that Windows-1252 cannot store. Save czech.txt in UTF-8, "
                            "rewriting the file's other characters as they are shown?"));
    QCOMPARE(readBytes(czechPath), czechTyped);
    guessed->destroyWindow();

    // Russian in KOI8-R reads as KOI8-R: a Cyrillic letter goes in as its byte there, without a
    // question. A letter the code page lacks typed: Cancel keeps the file, closing asks again and
    // Cancel keeps the window; OK writes UTF-8.
    QByteArray russian = fixture("russian_koi8r.txt");
    QString russianPath = writeFile(folder, "russian.txt", russian);
    TextFileWindow* cyrillic = openText(russianPath);
    QVERIFY(cyrillic);
    QCOMPARE(cyrillic->form().encoding, TextEncoding::Koi8R);
    QVERIFY(cyrillic->edit()->toPlainText().startsWith(QStringLiteral("\u041F\u0435\u0440\u0432\u0430\u044F ")));
    QVERIFY(cyrillic->formNote()->isHidden());
    shell.host.messages.clear();
    typeAtLine(cyrillic, 2, QStringLiteral("\u0416"));
    QVERIFY(cyrillic->save(false));
    QVERIFY(shell.host.messages.empty());
    QByteArray russianTyped = russian;
    russianTyped.insert(russian.lastIndexOf('\n', russian.size() - 2) + 1, '\xF6');
    QCOMPARE(readBytes(russianPath), russianTyped);
    russian = russianTyped;
    typeAtLine(cyrillic, 1, QStringLiteral("\u00E9"));
    shell.host.queueAnswer(ResultCancel);
    QVERIFY(!cyrillic->save(false));
    QCOMPARE(QString::fromStdString(shell.host.messages.back().text),
             QStringLiteral("The text holds characters that KOI8-R cannot store. Save russian.txt in UTF-8, "
                            "rewriting the file's other characters as they are shown?"));
    QCOMPARE(readBytes(russianPath), russian);
    shell.host.queueAnswer(ResultYes);
    shell.host.queueAnswer(ResultCancel);
    QVERIFY(!cyrillic->closeIfAgreed());
    QCOMPARE(readBytes(russianPath), russian);
    QVERIFY(cyrillic->edit()->document()->findBlockByNumber(1).text().startsWith(QChar(0xE9)));
    shell.host.queueAnswer(ResultOk);
    QVERIFY(cyrillic->save(false));
    QVERIFY(readBytes(russianPath).contains("\n\xC3\xA9\xD0\x92"));
    cyrillic->destroyWindow();
}

void TextWindowsTest::searchReplaceAndGotoLine() {
    ShellFixture shell;
    QTemporaryDir folder;
    QString path = writeFile(folder, "words.txt", QByteArray("concatenate\na cat.\nCat\nbanana\n"));
    TextFileWindow* window = openText(path);
    QVERIFY(window);
    QTextEdit* edit = window->edit();

    placeCaret(edit, 0);
    QVERIFY(window->find(QStringLiteral("cat"), FindWholeWord));
    QCOMPARE(edit->textCursor().selectionStart(), 14);  // not inside "concatenate"
    QVERIFY(window->find(QStringLiteral("cat"), FindWholeWord));  // Cat, without case
    QCOMPARE(edit->textCursor().selectionStart(), 19);
    QVERIFY(window->find(QStringLiteral("cat"), FindWholeWord | FindMatchCase));  // wraps to the top
    QCOMPARE(edit->textCursor().selectionStart(), 14);
    QVERIFY(!window->find(QStringLiteral("cat"), FindMatchCase | FindWholeWord));  // the only match is selected
    QCOMPARE(edit->textCursor().selectionStart(), 14);
    QVERIFY(!window->find(QStringLiteral("dog"), 0));

    // Replace All of a by aa from the start of banana: baanaanaa, each a once, then once more from
    // the top to where it began.
    findState().text = QStringLiteral("a");
    placeCaret(edit, 23);
    QCOMPARE(window->replace(QStringLiteral("a"), QStringLiteral("aa"), 0, true), 8);
    QCOMPARE(edit->toPlainText(), QStringLiteral("concaatenaate\naa caat.\nCaat\nbaanaanaa\n"));
    QCOMPARE(QString::fromStdString(shell.host.messages.back().caption), QStringLiteral("Replacement Complete"));
    QCOMPARE(QString::fromStdString(shell.host.messages.back().text), QStringLiteral("8 replacement(s) were made."));
    QVERIFY(window->isModified());
    edit->undo();
    QCOMPARE(edit->toPlainText(), QStringLiteral("concatenate\na cat.\nCat\nbanana\n"));

    // One replacement replaces the selected match and selects the next.
    placeCaret(edit, 25, 24);
    QCOMPARE(window->replace(QStringLiteral("a"), QStringLiteral("o"), 0, false), 1);
    QCOMPARE(edit->toPlainText().mid(23), QStringLiteral("bonana\n"));
    QCOMPARE(edit->textCursor().selectedText(), QStringLiteral("a"));
    QCOMPARE(edit->textCursor().selectionStart(), 26);

    placeCaret(edit, 15);
    QCOMPARE(window->selectionLine(), 2u);
    window->gotoLine(4);
    QCOMPARE(edit->textCursor().position(), 23);
    window->gotoLine(99);
    QVERIFY(edit->textCursor().atEnd());
    placeCaret(edit, 16);
    window->gotoLine(0);  // the caret's own line
    QCOMPARE(edit->textCursor().position(), 12);

    // Through the Goto Line dialog, and the Search dialog kept open for two searches.
    whenModalShows([](QDialog* dialog) {
        auto* line = dialog->findChild<QLineEdit*>();
        QCOMPARE(line->text(), QStringLiteral("2"));
        line->setText(QStringLiteral("3"));
        static_cast<DialogObject*>(dialog)->dispatchCommand(1);
    });
    window->onCommand(CmdGotoLine);
    QCOMPARE(edit->textCursor().position(), 19);
    whenModalShows([](QDialog* dialog) {
        auto* search = static_cast<DialogObject*>(dialog);
        search->findChild<QLineEdit*>()->setText(QStringLiteral("na"));
        search->dispatchCommand(SearchFind);
        search->dispatchCommand(SearchFind);
        search->dispatchCommand(SearchClose);
    });
    window->onCommand(CmdSearch);
    QCOMPARE(findState().text, QStringLiteral("na"));
    QCOMPARE(edit->textCursor().selectionStart(), 27);
    window->onCommand(CmdSearchAgain);  // F3 wraps to the first
    QCOMPARE(edit->textCursor().selectionStart(), 7);

    placeCaret(edit, 1);
    window->onCommand(CmdDeleteLine);
    QCOMPARE(edit->toPlainText(), QStringLiteral("a cat.\nCat\nbonana\n"));
}

void TextWindowsTest::lineModeClipboardCopiesWholeLines() {
    ShellFixture shell;
    QTemporaryDir folder;
    QByteArray longLine(70000, 'x');
    longLine[0] = 'L';
    QString path = writeFile(folder, "long.txt", "one\n" + longLine + "\nthree\nfour");
    TextFileWindow* window = openText(path);
    QVERIFY(window);
    QTextEdit* edit = window->edit();

    placeCaret(edit, 10);  // inside the long line, nothing selected
    window->copy();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data->hasFormat(QString::fromLatin1(LineModeMimeType)));
    QCOMPARE(data->data(QString::fromLatin1(LineModeMimeType)), longLine + "\r\n");
    QCOMPARE(data->text().size(), longLine.size() + 2);

    // Pasted in the middle of line 3: it becomes line 4, the caret at the same column of it.
    int lineThree = edit->document()->findBlockByNumber(2).position();
    placeCaret(edit, lineThree + 2);
    window->paste();
    QCOMPARE(edit->document()->findBlockByNumber(3).text().toLatin1(), longLine);
    QCOMPARE(edit->document()->findBlockByNumber(4).text(), QStringLiteral("four"));
    QCOMPARE(edit->textCursor().position(), edit->document()->findBlockByNumber(3).position() + 2);
    QVERIFY(window->isModified());

    // On the last line, which has no line end, the pasted line comes below it and does not join it.
    placeCaret(edit, edit->document()->characterCount() - 1);
    window->copy();  // "four"
    window->paste();
    QVERIFY(edit->toPlainText().endsWith(QStringLiteral("four\nfour")));

    // An empty last line copies as a line end alone; text from elsewhere replaces the selection.
    QString empty = writeFile(folder, "empty.txt", "a\n");
    TextFileWindow* second = openText(empty);
    placeCaret(second->edit(), 2);
    second->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("\r\n"));
    QGuiApplication::clipboard()->setText(QStringLiteral("plain"));
    placeCaret(second->edit(), 1, 0);
    second->paste();
    QCOMPARE(second->edit()->toPlainText(), QStringLiteral("plain\n"));
}

void TextWindowsTest::closingAsksToSaveAChangedFile() {
    ShellFixture shell;
    QTemporaryDir folder;
    QString path = writeFile(folder, "ask.txt", "text\n");
    TextFileWindow* window = openText(path);
    placeCaret(window->edit(), 0);
    window->edit()->textCursor().insertText(QStringLiteral("more "));
    shell.host.queueAnswer(ResultCancel);
    QVERIFY(!window->closeIfAgreed());
    QCOMPARE(QString::fromStdString(shell.host.messages.back().text),
             QStringLiteral("File '%1' has been changed.\n\nSave Changes?").arg(path));
    shell.host.queueAnswer(ResultYes);
    QVERIFY(window->closeIfAgreed());
    QCOMPARE(readBytes(path), QByteArray("more text\n"));
    QCOMPARE(QString::fromStdString(recentFiles().at(0)), path);  // closed, it is the first recent file
}

void TextWindowsTest::aTextOverTheLimitShortensButDoesNotGrow() {
    ShellFixture shell;
    QTemporaryDir folder;
    QByteArray line(999, 'x');
    QString path = writeFile(folder, "big.txt", (line + '\n').repeated(1001));  // 1,001,000 characters
    TextFileWindow* window = openText(path);
    QVERIFY(window);
    QTextEdit* edit = window->edit();
    auto length = [edit] { return edit->document()->characterCount() - 1; };
    QCOMPARE(length(), 1001000);
    placeCaret(edit, 200, 0);
    edit->textCursor().removeSelectedText();
    ShellFixture::settle();
    QCOMPARE(length(), 1000800);
    QVERIFY(window->isModified());
    placeCaret(edit, 10);
    edit->textCursor().insertText(QStringLiteral("more"));
    ShellFixture::settle();
    QCOMPARE(length(), 1000800);  // still past the limit: taken back
    QVERIFY(edit->toPlainText().startsWith(QString(QLatin1Char('x')).repeated(20)));
    // The user is told once why, with the limit; the next keystrokes are refused without a word.
    const std::string overLimit = "The text of big.txt is longer than the editor takes (1,000,000 characters): it "
                                  "can be shortened, but nothing can be added to it.";
    QCOMPARE(shell.host.messages.size(), size_t(1));
    QCOMPARE(shell.host.lastText(), overLimit);
    for (const char* typed : {"a", "b"}) {
        edit->textCursor().insertText(QString::fromLatin1(typed));
        ShellFixture::settle();
    }
    QCOMPARE(length(), 1000800);
    QCOMPARE(shell.host.messages.size(), size_t(1));
    placeCaret(edit, 1000, 0);
    edit->textCursor().removeSelectedText();
    ShellFixture::settle();
    QCOMPARE(length(), 999800);
    edit->undo();  // Undo takes the text back to its length past the limit, and Redo forward again
    ShellFixture::settle();
    QCOMPARE(length(), 1000800);
    edit->redo();
    ShellFixture::settle();
    QCOMPARE(length(), 999800);
    QCOMPARE(shell.host.messages.size(), size_t(1));
    edit->textCursor().insertText(QStringLiteral("fits"));  // under the limit again: kept
    ShellFixture::settle();
    QCOMPARE(length(), 999804);
    QCOMPARE(shell.host.messages.size(), size_t(1));

    // A paste larger than the room left puts in what fits, and says that the rest did not.
    shell.host.messages.clear();
    placeCaret(edit, 5);
    QGuiApplication::clipboard()->setText(QString(300, QLatin1Char('y')));
    edit->paste();
    ShellFixture::settle();
    QCOMPARE(length(), 1000000);
    QCOMPARE(edit->toPlainText().left(202), QStringLiteral("fitsx") + QString(196, QLatin1Char('y')) + QLatin1Char('x'));
    QCOMPARE(shell.host.messages.size(), size_t(1));
    QCOMPARE(shell.host.lastText(), std::string("Insufficient memory."));
    edit->undo();  // one undo takes the whole cut-short paste back
    ShellFixture::settle();
    QCOMPARE(length(), 999804);
    QCOMPARE(edit->toPlainText().left(6), QStringLiteral("fitsxx"));
}

// What a change puts in past the limit is cut from what it put in alone, wherever it went in: the
// text that was there stays whole. The limit counts characters, a surrogate pair as one; keys typed
// up to the limit stay when the next is refused, and replacing every match stops before the text
// would grow past it.
void TextWindowsTest::whatGoesInPastTheLimitIsCutAloneAndTheLimitCountsCharacters() {
    ShellFixture shell;
    QTemporaryDir folder;
    constexpr int Max = 1000000;
    const QString line = QString(998, QLatin1Char('x')) + QLatin1Char('\n');
    const QString base = line.repeated(1001) + QStringLiteral("ABCDEFGHI").left(Max - 1 - 999 * 1001);  // Max - 1
    QCOMPARE(base.size(), Max - 1);
    TextFileWindow* window = openText(writeFile(folder, "near.txt", QByteArray("text\n")));
    QVERIFY(window);
    QTextEdit* edit = window->edit();
    const QString face = QStringLiteral("\U0001F600");
    struct Case {
        const char* name;
        int at;
        QString pasted;
        QString expected;
    };
    const Case cases[] = {
        {"the start", 0, QStringLiteral("XYZ"), QLatin1Char('X') + base},
        {"a line's start", 999, QStringLiteral("XYZ"), base.left(999) + QLatin1Char('X') + base.mid(999)},
        {"a line's middle", 1500, QStringLiteral("X\nY"), base.left(1500) + QLatin1Char('X') + base.mid(1500)},
        {"the end", Max - 1, QStringLiteral("XYZ"), base + QLatin1Char('X')},
        {"a pair in the last room", Max - 1, face + face, base + face},
        {"a pair at the start", 0, face + QStringLiteral("Z"), face + base},
    };
    for (const Case& c : cases) {
        edit->setPlainText(base);
        ShellFixture::settle();
        placeCaret(edit, c.at);
        QGuiApplication::clipboard()->setText(c.pasted);
        edit->paste();
        ShellFixture::settle();
        QString now = edit->toPlainText();
        QVERIFY2(now == c.expected, qPrintable(QStringLiteral("%1: %2 units, from %3 on: %4")
                                                   .arg(QLatin1String(c.name))
                                                   .arg(now.size())
                                                   .arg(c.at)
                                                   .arg(now.mid(std::max(0, c.at - 3), 12))));
    }

    // Typed up to the limit, the keys stay; the one past it alone is refused.
    edit->setPlainText(base.left(Max - 2));
    ShellFixture::settle();
    placeCaret(edit, 10);
    typeText(edit, QStringLiteral("abc"));
    ShellFixture::settle();
    QCOMPARE(edit->toPlainText(), base.left(10) + QStringLiteral("ab") + base.mid(10, Max - 12));
    QTest::keyClick(edit, Qt::Key_Return);  // a line end is a character too
    ShellFixture::settle();
    QCOMPARE(edit->toPlainText(), base.left(10) + QStringLiteral("ab") + base.mid(10, Max - 12));
    edit->undo();  // the refused keys left nothing to undo: Undo takes back what was typed
    ShellFixture::settle();
    QCOMPARE(edit->toPlainText(), base.left(Max - 2));

    // Every match replaced: as many as fit, the text between them whole.
    edit->setPlainText(base.left(Max - 2));
    ShellFixture::settle();
    placeCaret(edit, 0);
    shell.host.messages.clear();
    QCOMPARE(window->replace(QStringLiteral("xxx"), QStringLiteral("xxxx"), 0, true), 2);
    ShellFixture::settle();
    QCOMPARE(edit->toPlainText(), QString(8, QLatin1Char('x')) + base.mid(6, Max - 2 - 6));
    QVERIFY(!shell.host.messages.empty());
    QCOMPARE(shell.host.lastText(), std::string("Insufficient memory."));
}

// The Details window, active, shows the tip and status help of a window typed into (as the notes
// window does), not the sheet window's.
void TextWindowsTest::detailsShowTheirOwnTipAndStatusHelp() {
    ShellFixture shell;
    SheetWindow* sheetWindow = openSample("Examples/Dravik/osric_fenmoor.chr");
    QVERIFY(sheetWindow);
    FrameFurniture& furniture = *shell.frame->furniture();
    QVERIFY(shell.frame->onCommand(CmdShowTipsWindow));
    QVERIFY(furniture.tipsWindow());
    QCOMPARE(furniture.statusBar()->shownId(), 272);
    QVERIFY(shell.frame->onCommand(CmdDetails));
    QVERIFY(detailsWindowOf(sheetWindow->sheet()));
    QCoreApplication::processEvents();
    QCOMPARE(furniture.tipsWindow()->tip(), QStringLiteral("Use the keyboard to enter notes about your character."));
    QCOMPARE(furniture.tipHelpContext(), 111);
    QCOMPARE(furniture.statusBar()->shownId(), 59);
    QCOMPARE(furniture.statusBar()->text(), QStringLiteral("Press F1 for help."));
}

void TextWindowsTest::detailsShowFormattedAndCloseUnchanged() {
    ShellFixture shell;
    SheetWindow* sheetWindow = openSample("Examples/Dravik/osric_fenmoor.chr");
    QVERIFY(sheetWindow);
    FileInfo* sheet = sheetWindow->sheet();
    const std::string stored = sheet->details;
    QVERIFY(!stored.empty());
    QVERIFY(shell.frame->onCommand(CmdDetails));
    auto* details = qobject_cast<DetailsWindow*>(detailsWindowOf(sheet));
    QVERIFY(details);
    QCOMPARE(details->windowTitle(), QString::fromStdString(sheet->name.str() + ": Details"));
    QVERIFY(sheet->flags & SheetDetailsOpen);
    QCOMPARE(shell.frame->shownMenu(), ChildMenu::RichEdit);

    QTextDocument* document = details->edit()->document();
    QVERIFY(document->toPlainText().startsWith(QStringLiteral("Osric Fenmoor\n")));
    QVERIFY(document->toPlainText().contains(QStringLiteral("caf\u00E9 of the Two Lamps")));
    QTextBlock title = document->firstBlock();
    QTextCharFormat titleFormat = title.begin().fragment().charFormat();
    QVERIFY(titleFormat.fontWeight() > QFont::Normal);
    QCOMPARE(titleFormat.fontPointSize(), 14.0);
    QCOMPARE(titleFormat.fontFamilies().toStringList().value(0), QStringLiteral("Arial"));
    int bulleted = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        bulleted += block.textList() != nullptr;
    QCOMPARE(bulleted, 2);
    QCOMPARE(document->lastBlock().previous().blockFormat().alignment() & Qt::AlignRight, Qt::AlignRight);

    // A second Details command raises the same window; closing unedited leaves the bytes.
    QVERIFY(shell.frame->onCommand(CmdDetails));
    QCOMPARE(detailsWindowOf(sheet), static_cast<MdiChild*>(details));
    QVERIFY(!details->changed());
    QVERIFY(details->closeIfAgreed());
    ShellFixture::settle();
    QCOMPARE(sheet->details, stored);
    QVERIFY(!(sheet->flags & SheetDetailsOpen));
    QVERIFY(!detailsWindowOf(sheet));
}

void TextWindowsTest::detailsEditsSaveThroughTheSheet() {
    ShellFixture shell;
    QTemporaryDir folder;
    QString path = copySample("Examples/Dravik/tamsin_reedwater.chr", folder);
    SheetWindow* sheetWindow = openPath(path);
    QVERIFY(sheetWindow);
    FileInfo* sheet = sheetWindow->sheet();
    markModified(sheet, 0);
    const RichTextModel original = modelOf(sheet->details);
    QVERIFY(openDetailsWindow(sheet));
    auto* details = qobject_cast<DetailsWindow*>(detailsWindowOf(sheet));
    // Opened without a kept placement, the window shows every button of its bar.
    ShellFixture::settle();
    for (QAction* action : details->formatBar()->actions())
        if (QWidget* button = details->formatBar()->widgetForAction(action); button && !action->isSeparator())
            QVERIFY2(button->isVisible(), qPrintable(action->toolTip()));
    QTextEdit* edit = details->edit();
    placeCaret(edit, 0);
    edit->textCursor().insertText(QStringLiteral("Added \u00BD "));
    QVERIFY(details->changed());
    QVERIFY(isModified(sheet));

    // Saving keeps the text first; the sheet read again holds the edit, the rest as before.
    QVERIFY(sheetWindow->onCommand(CmdSave));
    auto reread = loadSheetFile(path.toStdString());
    QVERIFY(reread);
    QCOMPARE(QString::fromStdString(modelOf(reread->details).text),
             QString::fromStdString("Added \xC2\xBD " + original.text));

    // Emptied, the sheet keeps no details.
    edit->selectAll();
    details->onCommand(CmdClear);
    QVERIFY(details->closeIfAgreed());
    QVERIFY(sheet->details.empty());
}

void TextWindowsTest::detailsControls() {
    ShellFixture shell;
    SheetWindow* sheetWindow = openSample("Examples/Dravik/wenna_ash.chr");
    QVERIFY(sheetWindow);
    FileInfo* sheet = sheetWindow->sheet();
    sheet->details = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\qj plain words\\par second\\par}";
    QVERIFY(openDetailsWindow(sheet));
    auto* details = qobject_cast<DetailsWindow*>(detailsWindowOf(sheet));
    QTextEdit* edit = details->edit();

    // A justified paragraph shows Align Left pressed and Left in the paragraph dialog; OK there
    // keeps it justified, and Left chosen makes it left-aligned.
    placeCaret(edit, 2);
    details->syncFormatBar();
    QVERIFY(details->formatBar()->findChild<QAction*>(QStringLiteral("cmd1255"))->isChecked());
    QVERIFY(details->commandState(CmdAlignLeft).checked);
    markModified(sheet, 0);
    for (bool choose : {false, true}) {
        whenModalShows([choose](QDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Paragraph Format"));
            auto* alignment = qobject_cast<QComboBox*>(static_cast<DialogObject*>(dialog)->getItem(100));
            QCOMPARE(alignment->currentText(), QStringLiteral("Left"));
            if (choose)
                emit alignment->activated(alignment->currentIndex());
            static_cast<DialogObject*>(dialog)->dispatchCommand(1);
        });
        details->onCommand(CmdParagraph);
        QCOMPARE(fromBlockFormat(edit->textCursor().blockFormat()).alignment,
                 choose ? int32_t{ParagraphLeft} : int32_t{ParagraphJustified});
        QCOMPARE(isModified(sheet), choose);
    }

    // Bold on a selection, centring, bullets, and the indents as the edit control keeps them.
    placeCaret(edit, 5, 0);
    details->onCommand(CmdBold);
    QVERIFY(edit->currentCharFormat().fontWeight() > QFont::Normal);
    QVERIFY(details->commandState(CmdBold).checked && !details->commandState(CmdPlain).checked);
    details->onCommand(CmdAlignCentre);
    QVERIFY(details->formatBar()->findChild<QAction*>(QStringLiteral("cmd1256"))->isChecked());
    details->onCommand(CmdBullets);
    QVERIFY(edit->textCursor().currentList());
    QVERIFY(details->formatBar()->findChild<QAction*>(QStringLiteral("cmd1504"))->isChecked());
    details->onCommand(CmdFirstLineIndent);  // offset 0 becomes -360: start indent 360
    ParagraphFormat paragraph = fromBlockFormat(edit->textCursor().blockFormat());
    QCOMPARE(paragraph.leftIndent, 0);
    QCOMPARE(paragraph.firstIndent, 360);
    details->onCommand(CmdIncreaseIndent);
    paragraph = fromBlockFormat(edit->textCursor().blockFormat());
    QCOMPARE(paragraph.leftIndent, 360);
    QCOMPARE(paragraph.firstIndent, 360);

    // Typed into the size box and confirmed with Enter: a size not listed applies, 0 or a word
    // changes nothing and shows the size again, a listed size applies; the face box the same.
    QComboBox* size = nullptr;
    for (QComboBox* box : details->formatBar()->findChildren<QComboBox*>())
        if (box->property("ctlId").toInt() == CmdFontSize)
            size = box;
    QVERIFY(size);
    auto type = [](QComboBox* box, const QString& text) {
        box->lineEdit()->clear();
        QTest::keyClicks(box->lineEdit(), text);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    };
    const std::pair<const char*, double> sizes[] = {{"13", 13}, {"0", 13}, {"big", 13}, {"18", 18}};
    for (const auto& [typed, points] : sizes) {
        placeCaret(edit, 5, 0);
        type(size, QString::fromLatin1(typed));
        QCOMPARE(edit->currentCharFormat().fontPointSize(), points);
        QCOMPARE(size->currentText(), QString::number(points));
    }
    auto* face = details->formatBar()->findChild<QFontComboBox*>();
    placeCaret(edit, 5, 0);
    type(face, QStringLiteral("Courier New"));
    QCOMPARE(edit->currentCharFormat().fontFamilies().toStringList().value(0), QStringLiteral("Courier New"));

    // Lengths typed beyond the integer range, or no number at all, leave the second paragraph's indents
    // integers: the first line at the limit, the left edge where the offset from it can reach.
    placeCaret(edit, edit->document()->findBlockByNumber(1).position());
    whenModalShows([](QDialog* dialog) {
        auto* object = static_cast<DialogObject*>(dialog);
        qobject_cast<QLineEdit*>(object->getItem(104))->setText(QStringLiteral("-1e30"));  // left
        qobject_cast<QLineEdit*>(object->getItem(105))->setText(QStringLiteral("1e30"));   // first line
        qobject_cast<QLineEdit*>(object->getItem(107))->setText(QStringLiteral("nan"));    // right
        object->dispatchCommand(1);
    });
    details->onCommand(CmdParagraph);
    paragraph = fromBlockFormat(edit->textCursor().blockFormat());
    QCOMPARE(paragraph.leftIndent, 0);
    QCOMPARE(paragraph.firstIndent, 2147483647);
    QCOMPARE(paragraph.rightIndent, 0);
    // The indent commands and the dialog read and move such lengths within the range too.
    details->onCommand(CmdIncreaseIndent);
    paragraph = fromBlockFormat(edit->textCursor().blockFormat());
    QCOMPARE(paragraph.leftIndent, 360);
    QCOMPARE(paragraph.firstIndent, 2147483647);
    details->onCommand(CmdFirstLineIndent);
    paragraph = fromBlockFormat(edit->textCursor().blockFormat());
    QCOMPARE(paragraph.firstIndent, 2147483647);
    QTextBlockFormat least;
    least.setTextIndent(-1e30);
    edit->textCursor().mergeBlockFormat(least);
    whenModalShows([](QDialog* dialog) { static_cast<DialogObject*>(dialog)->dispatchCommand(1); });
    details->onCommand(CmdParagraph);
    paragraph = fromBlockFormat(edit->textCursor().blockFormat());
    QVERIFY(paragraph.firstIndent < -2147483000);  // the dialog's own units round it

    QVERIFY(details->closeIfAgreed());
    RichTextModel model = modelOf(sheet->details);
    QCOMPARE(model.text, std::string("plain words\r\nsecond\r\n"));
    QVERIFY(model.runs.front().format.bold);
    QCOMPARE(model.runs.front().format.size, 36);
    QCOMPARE(model.findFont(model.runs.front().format.font)->face, std::string("Courier New"));
    QCOMPARE(model.paragraphs.front().format.alignment, int32_t{ParagraphCentred});
    QCOMPARE(model.paragraphs.front().format.bullet, 1);
    QCOMPARE(model.paragraphs.front().format.leftIndent, 360);
    QVERIFY(model.paragraphs.size() == 1 || model.paragraphs[1].format.bullet == 0);
}

// Paragraph... over paragraphs that differ: the fields they differ in show blank, and OK gives each
// paragraph only what was changed there; the hanging indent, the space before and the justification
// stay where they were.
void TextWindowsTest::detailsParagraphOverSeveralChangesOnlyWhatWasChanged() {
    ShellFixture shell;
    SheetWindow* sheetWindow = openSample("Examples/Dravik/wenna_ash.chr");
    QVERIFY(sheetWindow);
    FileInfo* sheet = sheetWindow->sheet();
    sheet->details = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\pard\\fi-360\\li360 hanging\\par"
                     "\\pard\\li360\\sb120 spaced\\par\\pard\\qj justified\\par}";
    QVERIFY(openDetailsWindow(sheet));
    auto* details = qobject_cast<DetailsWindow*>(detailsWindowOf(sheet));
    QTextEdit* edit = details->edit();
    placeCaret(edit, edit->document()->characterCount() - 1, 0);
    markModified(sheet, 0);
    QString right;
    whenModalShows([&right](QDialog* dialog) {
        auto* object = static_cast<DialogObject*>(dialog);
        auto text = [object](int id) { return qobject_cast<QLineEdit*>(object->getItem(id))->text(); };
        QVERIFY(text(104).isEmpty() && text(105).isEmpty() && text(102).isEmpty());  // left, first line, before
        QVERIFY(!text(103).isEmpty() && !text(107).isEmpty());                       // after, right: alike
        QCOMPARE(qobject_cast<QComboBox*>(object->getItem(100))->currentIndex(), -1);
        QCOMPARE(qobject_cast<QCheckBox*>(object->getItem(101))->checkState(), Qt::Unchecked);
        qobject_cast<QLineEdit*>(object->getItem(107))->setText(QStringLiteral("1"));
        object->dispatchCommand(1);
    });
    details->onCommand(CmdParagraph);
    QTextDocument* document = edit->document();
    auto format = [document](int block) { return fromBlockFormat(document->findBlockByNumber(block).blockFormat()); };
    const int32_t rightIndent = format(0).rightIndent;
    QVERIFY(rightIndent > 0);
    QCOMPARE(format(0).leftIndent, 360);
    QCOMPARE(format(0).firstIndent, -360);
    QCOMPARE(format(1).leftIndent, 360);
    QCOMPARE(format(1).spaceBefore, 120);
    QCOMPARE(format(2).alignment, int32_t{ParagraphJustified});
    for (int block : {1, 2})
        QCOMPARE(format(block).rightIndent, rightIndent);
    QVERIFY(isModified(sheet));
}

// Copy offers the selection as Rich Text Format, from the program's own writer, and as an
// OpenDocument whose bullet paragraphs (indented ones too) stand inside lists.
// Format > Font... starts at the text's own face, even one that is not installed, and OK changes
// only what was changed there: nothing, the size alone, or the face alone.
void TextWindowsTest::detailsFontChangesOnlyWhatWasChosen() {
    ShellFixture shell;
    SheetWindow* sheetWindow = openSample("Examples/Dravik/wenna_ash.chr");
    QVERIFY(sheetWindow);
    FileInfo* sheet = sheetWindow->sheet();
    sheet->details = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\fs24 Odo keeps \\b the\\b0  ferry.\\par}";
    QVERIFY(openDetailsWindow(sheet));
    auto* details = qobject_cast<DetailsWindow*>(detailsWindowOf(sheet));
    QTextEdit* edit = details->edit();
    QVERIFY(!QFontDatabase::hasFamily(QStringLiteral("Times New Roman")));
    // Face, size and boldness of each character.
    auto runs = [edit] {
        QStringList seen;
        for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                QTextCharFormat f = it.fragment().charFormat();
                seen << QStringLiteral("%1 %2 %3%4")
                            .arg(f.fontFamilies().toStringList().value(0))
                            .arg(f.fontPointSize())
                            .arg(f.fontWeight() > QFont::Normal ? QStringLiteral("bold ") : QString())
                            .arg(it.fragment().text());
            }
        return seen;
    };
    const QStringList before = runs();
    QCOMPARE(before, (QStringList{"Times New Roman 12 Odo keeps ", "Times New Roman 12 bold the",
                                  "Times New Roman 12  ferry."}));
    struct Case {
        std::function<void(QFontDialog*)> change;
        QStringList after;
    } cases[] = {
        {[](QFontDialog*) {}, before},
        {[](QFontDialog* fonts) { typeFontSize(fonts, 14); },
         {"Times New Roman 14 Odo keeps ", "Times New Roman 14 bold the", "Times New Roman 14  ferry."}},
        {[](QFontDialog* fonts) { QVERIFY(clickFontFace(fonts, QStringLiteral("DejaVu Sans"))); },
         {"DejaVu Sans 14 Odo keeps ", "DejaVu Sans 14 bold the", "DejaVu Sans 14  ferry."}},
    };
    bool first = true;
    for (const Case& c : cases) {
        edit->selectAll();
        QString shownFace;
        whenModalShows([&](QDialog* dialog) {
            auto* fonts = qobject_cast<QFontDialog*>(dialog);
            if (!fonts)
                fonts = dialog->findChild<QFontDialog*>();
            QVERIFY(fonts);
            // The face field names the text's face.
            for (QLineEdit* line : fonts->findChildren<QLineEdit*>())
                if (line->isReadOnly() && line->text().contains(QLatin1String("Times")))
                    shownFace = line->text();
            if (first)
                saveScreenshot(dialog, QStringLiteral("details_font"));
            c.change(fonts);
            dialog->accept();
        });
        details->onCommand(CmdCharFont);
        if (first)
            QCOMPARE(shownFace, QStringLiteral("Times New Roman"));
        QCOMPARE(runs(), c.after);
        if (first)
            QVERIFY(!details->changed());
        first = false;
    }
    QVERIFY(details->closeIfAgreed());
}

// Over runs that differ in size and slant, the font dialog gives each run exactly the one field
// worked: an effect, the face or the size; never the blank size field's value nor the style the
// dialog fills in after a click on a face.
void TextWindowsTest::detailsFontOverDifferingRunsChangesOnlyTheFieldWorked() {
    ShellFixture shell;
    SheetWindow* sheetWindow = openSample("Examples/Dravik/wenna_ash.chr");
    QVERIFY(sheetWindow);
    FileInfo* sheet = sheetWindow->sheet();
    const std::string rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\fs24 Odo keeps \\i\\fs20 the\\i0\\fs28  ferry.\\par}";
    auto runs = [](QTextEdit* edit) {
        QStringList seen;
        for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                QTextCharFormat f = it.fragment().charFormat();
                seen << QStringLiteral("%1 %2%3%4%5")
                            .arg(f.fontFamilies().toStringList().value(0))
                            .arg(f.fontPointSize())
                            .arg(f.fontItalic() ? QStringLiteral(" italic") : QString())
                            .arg(f.fontUnderline() ? QStringLiteral(" underline") : QString())
                            .arg(f.fontStrikeOut() ? QStringLiteral(" strikeout") : QString());
            }
        return seen;
    };
    struct Case {
        const char* what;
        std::function<void(QFontDialog*)> work;
        QStringList after;
    };
    const Case cases[] = {
        {"underline", [](QFontDialog* fonts) { clickFontEffect(fonts, true); },
         {"Liberation Serif 12 underline", "Liberation Serif 10 italic underline", "Liberation Serif 14 underline"}},
        {"strikeout", [](QFontDialog* fonts) { clickFontEffect(fonts, false); },
         {"Liberation Serif 12 strikeout", "Liberation Serif 10 italic strikeout", "Liberation Serif 14 strikeout"}},
        {"face", [](QFontDialog* fonts) { QVERIFY(clickFontFace(fonts, QStringLiteral("DejaVu Sans"))); },
         {"DejaVu Sans 12", "DejaVu Sans 10 italic", "DejaVu Sans 14"}},
        {"size", [](QFontDialog* fonts) { typeFontSize(fonts, 16); },
         {"Liberation Serif 16", "Liberation Serif 16 italic", "Liberation Serif 16"}},
    };
    for (const Case& c : cases) {
        sheet->details = rtf;
        QVERIFY(openDetailsWindow(sheet));
        auto* details = qobject_cast<DetailsWindow*>(detailsWindowOf(sheet));
        QTextEdit* edit = details->edit();
        QCOMPARE(runs(edit), (QStringList{"Liberation Serif 12", "Liberation Serif 10 italic", "Liberation Serif 14"}));
        edit->selectAll();
        whenModalShows([&c](QDialog* dialog) {
            auto* fonts = qobject_cast<QFontDialog*>(dialog);
            QVERIFY(fonts);
            c.work(fonts);
            dialog->accept();
        });
        details->onCommand(CmdCharFont);
        QVERIFY2(runs(edit) == c.after, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.what), runs(edit).join(", "))));
        QVERIFY(details->closeIfAgreed());
        ShellFixture::settle();
    }
}

// The paragraph dialog's lengths come back as they were after an OK with nothing typed, in either
// unit, though they are no whole hundredth of it; a stepped one is read.
void TextWindowsTest::paragraphOkKeepsTheLengthsNotTypedInto() {
    ShellFixture shell;
    ParagraphFields start;
    start.startIndent = 245;
    start.offset = 55;
    start.rightIndent = 302;
    start.spaceBefore = 239;
    start.spaceAfter = 301;
    for (int unit : {0, 1}) {
        ParagraphFormatDialog dialog(shell.frame.get(), start, unit);
        whenModalShows([](QDialog* shown) { static_cast<DialogObject*>(shown)->dispatchCommand(1); });
        QCOMPARE(dialog.doModal(), 1);
        const ParagraphFields& read = dialog.fields();
        QCOMPARE((QList<int>{read.startIndent, read.offset, read.rightIndent, read.spaceBefore, read.spaceAfter}),
                 (QList<int>{245, 55, 302, 239, 301}));
    }
}

// The text windows' Font... keeps the face, size and pitch it starts at unless they are changed
// there, also a face this machine lacks.
void TextWindowsTest::textWindowFontKeepsWhatWasNotChanged() {
    ShellFixture shell;
    {
        auto key = openProgramKey();
        writeRegistryString(key.get(), "TextEditFont", "FaceName", "Courier New");
        writeRegistryInt(key.get(), "TextEditFont", "PointSize", 210);
        writeRegistryInt(key.get(), "TextEditFont", "PitchAndFamily", 49);
        writeRegistryInt(key.get(), "TextEditFont", "CharStyle", 10);  // italic and strikeout
        writeRegistryInt(key.get(), "TextEditFont", "Charset", 238);
    }
    whenModalShows([](QDialog* dialog) { qobject_cast<DialogObject*>(dialog)->dispatchCommand(NewFileDialog::TextFileButtonId); });
    newFile(shell.frame.get());
    ShellFixture::settle();
    auto* window = qobject_cast<TextFileWindow*>(shell.frame->activeChild());
    QVERIFY(window);
    auto stored = [] {
        auto key = openProgramKey();
        return QStringLiteral("%1 %2 %3 %4 %5")
            .arg(QString::fromStdString(readRegistryString(key.get(), "TextEditFont", "FaceName", "")))
            .arg(readRegistryInt(key.get(), "TextEditFont", "PointSize", 0))
            .arg(readRegistryInt(key.get(), "TextEditFont", "PitchAndFamily", 0))
            .arg(readRegistryInt(key.get(), "TextEditFont", "CharStyle", 0))
            .arg(readRegistryInt(key.get(), "TextEditFont", "Charset", 0));
    };
    QVERIFY(window->edit()->font().strikeOut() && window->edit()->font().italic());
    for (auto [size, after] : {std::pair{0, "Courier New 210 49 10 238"}, {12, "Courier New 240 49 10 238"}}) {
        whenModalShows([size = size](QDialog* dialog) {
            auto* fonts = qobject_cast<QFontDialog*>(dialog);
            QVERIFY(fonts);
            if (size)
                typeFontSize(fonts, size);
            dialog->accept();
        });
        window->onCommand(CmdTextFont);
        QCOMPARE(stored(), QString::fromLatin1(after));
        QCOMPARE(window->edit()->font().family(), QStringLiteral("Courier New"));
        QVERIFY(window->edit()->font().strikeOut());
    }
}

void TextWindowsTest::detailsCopyCarriesRichTextAndListsKeepTheirBullets() {
    ShellFixture shell;
    SheetWindow* sheetWindow = openSample("Examples/Dravik/wenna_ash.chr");
    QVERIFY(sheetWindow);
    QVERIFY(openDetailsWindow(sheetWindow->sheet()));
    auto* details = qobject_cast<DetailsWindow*>(detailsWindowOf(sheetWindow->sheet()));
    QTextEdit* edit = details->edit();
    QStringList bullets;
    for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next())
        if (block.textList())
            bullets << QStringLiteral("text:list:") + block.text();
    QCOMPARE(bullets.size(), qsizetype(3));

    edit->selectAll();
    QVERIFY(details->onCommand(CmdCopy));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data->hasText() && data->hasHtml());
    RichTextModel copied;
    QCOMPARE(readRtf(data->data(QStringLiteral("text/rtf")).toStdString(), copied), int(RtfOk));
    RichTextModel shown = documentToModel(*edit->document());
    QCOMPARE(QString::fromStdString(copied.text), QString::fromStdString(shown.text));
    auto effects = [](const RichTextModel& model) {
        QStringList list;
        for (const ParagraphEntry& entry : model.paragraphs)
            list << QStringLiteral("p%1 bullet %2 left %3").arg(entry.start).arg(entry.format.bullet).arg(entry.format.leftIndent);
        for (const TextRun& run : model.runs) {
            const FontEntry* font = model.findFont(run.format.font);
            list << QStringLiteral("r%1 b%2 i%3 u%4 %5 %6")
                        .arg(run.start)
                        .arg(int(run.format.bold))
                        .arg(int(run.format.italic))
                        .arg(int(run.format.underline))
                        .arg(run.format.size)
                        .arg(font ? QString::fromStdString(font->face) : QStringLiteral("none"));
        }
        return list;
    };
    QCOMPARE(effects(copied), effects(shown));
    QCOMPARE(data->data(QStringLiteral("application/rtf")), data->data(QStringLiteral("text/rtf")));

    QByteArray content = zipMember(data->data(QStringLiteral("application/vnd.oasis.opendocument.text")), "content.xml");
    QVERIFY(!content.isEmpty());
    QCOMPARE(odfListItems(content), bullets);
    // The window's own document keeps its lists as they were.
    for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next())
        if (QTextList* list = block.textList())
            QCOMPARE(list->format().indent(), 0);
    QVERIFY(!details->changed());
}

// Rich text pasted as a word processor offers it goes in as the details keep it: saved and read
// again, the window shows what it showed after the paste. RTF (the word processor's, and the
// program's own under its registered name) is read as RTF before HTML; HTML alone as HTML.
void TextWindowsTest::detailsPasteShowsWhatIsSaved() {
    ShellFixture shell;
    QTemporaryDir folder;
    QString path = copySample("Examples/Dravik/wenna_ash.chr", folder);
    SheetWindow* sheetWindow = openPath(path);
    QVERIFY(sheetWindow);
    FileInfo* sheet = sheetWindow->sheet();
    QVERIFY(openDetailsWindow(sheet));
    auto* details = qobject_cast<DetailsWindow*>(detailsWindowOf(sheet));
    QTextEdit* edit = details->edit();
    const QByteArray rtf = richTextFixture("writer_table.rtf"), html = richTextFixture("writer_table.html");
    QVERIFY(!rtf.isEmpty() && !html.isEmpty());
    const QString plain = QStringLiteral("Before the table.\nCell A1\nCell B1\n");
    enum Offer { RtfAlone, AllThree, HtmlAndText, OwnRtf };
    for (Offer offer : {RtfAlone, AllThree, HtmlAndText, OwnRtf}) {
        auto* data = new QMimeData;
        if (offer == RtfAlone || offer == AllThree)
            data->setData(QStringLiteral("text/rtf"), rtf);
        if (offer == AllThree || offer == HtmlAndText)
            data->setHtml(QString::fromUtf8(html));
        if (offer != RtfAlone)
            data->setText(plain);
        if (offer == OwnRtf)
            data->setData(QStringLiteral("application/x-qt-windows-mime;value=\"Rich Text Format\""),
                          "{\\rtf1\\ansi{\\colortbl;\\red0\\green0\\blue255;}\\b Name:\\b0  \\cf1 Wenna\\cf0\\tab Ash\\par}");
        QGuiApplication::clipboard()->setMimeData(data);
        edit->selectAll();
        details->onCommand(CmdClear);
        QVERIFY2(details->commandState(CmdPaste).enabled, qPrintable(QString::number(offer)));
        QVERIFY(details->onCommand(CmdPaste));
        const QTextDocument& shown = *edit->document();
        if (offer == OwnRtf) {
            QCOMPARE(shown.toPlainText(), QStringLiteral("Name: Wenna\tAsh\n"));
            QVERIFY(shown.firstBlock().begin().fragment().charFormat().fontWeight() > QFont::Normal);
            QCOMPARE(colourOf(shown, QStringLiteral("Wenna")), QColor(0, 0, 255));
        } else {
            // The table's rows are lines of tab-separated cells (HTML's cells end in the blank of
            // the line end after them), the paragraph after it its own.
            auto cells = [&shown](const QString& first) {
                QStringList cells = blocksStarting(shown, first).value(0).text().split(QLatin1Char('\t'));
                for (QString& cell : cells)
                    cell = cell.trimmed();
                return cells;
            };
            QCOMPARE(cells(QStringLiteral("Cell A1")), QStringList({QStringLiteral("Cell A1"), QStringLiteral("Cell B1")}));
            QCOMPARE(cells(QStringLiteral("Cell A2")), QStringList({QStringLiteral("Cell A2"), QStringLiteral("Cell B2")}));
            QTextBlock after = blocksStarting(shown, QStringLiteral("After")).value(0);
            QCOMPARE(after.text(), QStringLiteral("After the table."));
            QVERIFY(after.previous().text().startsWith(QStringLiteral("Cell A2")));  // no empty line between
            QVERIFY(shown.toRawText().contains(QStringLiteral("nb\u00A0sp, soft")));
            QCOMPARE(colourOf(shown, QStringLiteral("red")), QColor(255, 0, 0));
            // The word processor's list of numbers and points is a numbered list, from its RTF and its HTML.
            QList<QTextBlock> items = blocksStarting(shown, QStringLiteral("number"));
            QCOMPARE(items.size(), qsizetype(2));
            QVERIFY(items[0].textList() && items[0].textList() == items[1].textList());
            QCOMPARE(items[0].textList()->format().style(), QTextListFormat::ListDecimal);
            if (offer == HtmlAndText) {
                details->resize(560, 420);
                ShellFixture::settle();
                saveScreenshot(details, QStringLiteral("details_window_pasted"));
            }
        }
        const QList<QStringList> pasted = documentSummary(shown);
        QVERIFY(sheetWindow->onCommand(CmdSave));
        auto reread = loadSheetFile(path.toStdString());
        QVERIFY(reread);
        QTextDocument saved;
        QVERIFY(rtfToDocument(reread->details, saved));
        QCOMPARE(documentSummary(saved), pasted);
    }
    QVERIFY(details->closeIfAgreed());
}

// What other programs put on the clipboard is pasted whole and saved so: RTF in another code page
// beside its plain text, a word processor's notes, comments and text boxes, and HTML lists with
// their start, a nested list and a second list.
void TextWindowsTest::detailsPasteKeepsCodePagesNotesAndListNumbers() {
    ShellFixture shell;
    QTemporaryDir folder;
    QString path = copySample("Examples/Dravik/wenna_ash.chr", folder);
    SheetWindow* sheetWindow = openPath(path);
    QVERIFY(sheetWindow);
    FileInfo* sheet = sheetWindow->sheet();
    QVERIFY(openDetailsWindow(sheet));
    auto* details = qobject_cast<DetailsWindow*>(detailsWindowOf(sheet));
    QTextEdit* edit = details->edit();
    struct Offer {
        QByteArray rtf, html;
        QString text;
        QString expected;  // the saved details as plain text, numbers and marks included
    };
    const QByteArray notesRtf = richTextFixture("notes.rtf"), notesHtml = richTextFixture("notes.html");
    QVERIFY(!notesRtf.isEmpty() && !notesHtml.isEmpty());
    const Offer offers[] = {
        // As a rich-edit control on a Polish system offers it, its RTF ending in a NUL.
        {QByteArray("{\\rtf1\\ansi\\ansicpg1250\\deff0\\nouicompat\\deflang1045{\\fonttbl{\\f0\\fnil\\fcharset238 Calibri;}}\r\n"
                    "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang21 "
                    "Za\\'bf\\'f3\\'b3\\'e6 g\\'ea\\'9cl\\'b9 ja\\'9f\\'f1, \\'a3\\'f3d\\'9f\\par\r\n}\r\n") + QByteArray(1, '\0'),
         {}, QStringLiteral("Zażółć gęślą jaźń, Łódź\r\n"), QStringLiteral("Zażółć gęślą jaźń, Łódź\r\n")},
        // RTF in a code page without a table gives way to the plain text beside it.
        {QByteArray("{\\rtf1\\ansi\\ansicpg866 \\'8f\\'e0\\'a8\\'a2\\'a5\\'e2\\par}"), {}, QStringLiteral("Привет\n"),
         QStringLiteral("Привет\r\n")},
        {notesRtf, notesHtml, QStringLiteral("BODY1: The ranger1 travelsi north.\n"),
         QStringLiteral("BODY1: The ranger[1] travels[i] north.\r\nBODY2: with a comment[Comment 1] here.\r\n"
                        "BODY3: a text box follows [Text box 1] after box.\r\nBODY4: bookmark, hidden: end.\r\n"
                        "[1]\tFOOTNOTE: born in Gdańsk.\r\n[i]\tENDNOTE: see the map.\r\n"
                        "[Comment 1] COMMENT: check this.\r\n[Text box 1] TEXTBOX: the boxed words\r\n")},
        // A start beyond the range, and a tag broken over lines.
        {{}, "<meta charset=\"utf-8\"><ol\nstart=\"99999999999\"><li>far</li></ol><ol start=\"-7\"><li>low</li></ol>",
         QStringLiteral("far\nlow\n"), QStringLiteral("2147483647.\tfar\r\n-7.\tlow")},
        // Empty items, which the edit control's reader makes no paragraph of (one that holds only
        // a nested list among them): the other items keep their marks and numbers.
        {{}, "<meta charset=\"utf-8\"><ol type=\"a\"><li>alpha</li><li></li><li>gamma</li><li> <p></p> </li></ol>"
             "<ol><li><ol type=\"i\"><li>inner</li></ol></li><li>second</li></ol>",
         QStringLiteral("alpha\n"), QStringLiteral("a.\talpha\r\nc.\tgamma\r\ni.\tinner\r\n2.\tsecond")},
        // Letters, Roman numbers and the other marks the model does not number are the items' text
        // (the type of a list or an item, its style's list-style-type); a "value" starts a list of
        // its own there, as word processors write a restart; symbol fonts show their characters.
        {{}, "<meta charset=\"utf-8\"><ol start=\"3\"><li>third</li><li>fourth<ul><li>inner bullet</li><li>inner "
             "<b>bold</b> bullet</li></ul></li><li>fifth</li></ol><ol type=\"a\"><li>alpha</li><li>beta"
             "<ol type=\"I\" start=\"4\"><li>roman IV</li><li type=\"i\">roman v</li></ol></li></ol>"
             "<ol style=\"margin: 0; list-style-type: upper-alpha\"><li value=\"3\">capital C</li></ol>"
             "<ol><li>one</li><li>two</li><li value=\"1\">one again</li><li>two again</li><li value=\"7\">seven</li></ol>"
             "<ul style=\"list-style: none inside\"><li>unmarked</li></ul><ol style=\"list-style-type:lower-greek\">"
             "<li>greek</li><li value=\"27\">far</li></ol><ol style=\"list-style-type: decimal-leading-zero\"><li>zero</li></ol>"
             "<p><span style=\"font-family: Wingdings\">\xc3\x98\xef\x83\xbc</span> <font face=\"Symbol\">a\xc2\xb7\xc2\xb4\xc3\x98</font></p>",
         QStringLiteral("third\nfourth\n"),
         QStringLiteral("3.\tthird\r\n4.\tfourth\r\n\t\u2022\tinner bullet\r\n\t\u2022\tinner bold bullet\r\n"
                        "5.\tfifth\r\na.\talpha\r\nb.\tbeta\r\nIV.\troman IV\r\nv.\troman v\r\nC.\tcapital C\r\n"
                        "1.\tone\r\n2.\ttwo\r\n1.\tone again\r\n2.\ttwo again\r\n7.\tseven\r\nunmarked\r\n"
                        "\u03B1.\tgreek\r\n\u03B1\u03B3.\tfar\r\n01.\tzero\r\n\u27A2\u2714 \u03B1\u2022\u00D7\u00AC")},
    };
    for (const Offer& offer : offers) {
        auto* data = new QMimeData;
        if (!offer.rtf.isEmpty())
            data->setData(QStringLiteral("text/rtf"), offer.rtf);
        if (!offer.html.isEmpty())
            data->setHtml(QString::fromUtf8(offer.html));
        data->setText(offer.text);
        QGuiApplication::clipboard()->setMimeData(data);
        edit->selectAll();
        details->onCommand(CmdClear);
        QVERIFY(details->onCommand(CmdPaste));
        QVERIFY(sheetWindow->onCommand(CmdSave));
        auto reread = loadSheetFile(path.toStdString());
        QVERIFY(reread);
        RichTextModel saved = modelOf(reread->details);
        QCOMPARE(QString::fromStdString(writePlainText(saved)), offer.expected);
        QCOMPARE(QString::fromStdString(writePlainText(documentToModel(*edit->document()))), offer.expected);
    }
    details->resize(560, 720);
    placeCaret(edit, 0);
    ShellFixture::settle();
    saveScreenshot(details, QStringLiteral("details_window_html_list_marks"));
    // The window numbers the items of the first list on after the nested one; the restarted list
    // is a list of its own; a letter item is no list item, its text as deep in as its list's.
    QList<QTextBlock> third = blocksStarting(*edit->document(), QStringLiteral("third"));
    QList<QTextBlock> fifth = blocksStarting(*edit->document(), QStringLiteral("fifth"));
    QList<QTextBlock> again = blocksStarting(*edit->document(), QStringLiteral("one again"));
    QList<QTextBlock> alpha = blocksStarting(*edit->document(), QStringLiteral("a.\talpha"));
    QVERIFY(!third.isEmpty() && !fifth.isEmpty() && !again.isEmpty() && !alpha.isEmpty() && third[0].textList());
    QCOMPARE(fifth[0].textList(), third[0].textList());
    QCOMPARE(third[0].textList()->itemNumber(fifth[0]), 2);
    QVERIFY(again[0].textList() && again[0].textList() != again[0].previous().textList());
    QCOMPARE(again[0].textList()->itemNumber(again[0]), 0);
    QVERIFY(!alpha[0].textList());
    QTextBlock roman = alpha[0].next().next();
    QVERIFY(roman.text().startsWith(QStringLiteral("IV.\t")));
    QVERIFY(roman.blockFormat().leftMargin() > alpha[0].blockFormat().leftMargin());
    // Copied, the HTML starts the first list at 3 and numbers its fifth item on in it, and starts
    // the list restarted at 7 there; the RTF has the numbers too.
    edit->selectAll();
    QVERIFY(details->onCommand(CmdCopy));
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    QTextDocument html;
    html.setHtml(copied->html());
    keepHtmlListMarks(copied->html(), html);
    QCOMPARE(QString::fromStdString(writePlainText(documentToModel(html))), offers[std::size(offers) - 1].expected);
    QCOMPARE(copied->html().count(QStringLiteral(" start=")), 2);
    QCOMPARE(QString::fromStdString(writePlainText(modelOf(copied->data(QStringLiteral("text/rtf")).toStdString()))),
             offers[std::size(offers) - 1].expected);
    QVERIFY(details->closeIfAgreed());
}

// Lists that start at 7, 3 and 12 are drawn so in the window and on paper, and copied so as text;
// a list's numbers take the colour of their item, not that of the paragraph before.
void TextWindowsTest::detailsDrawPrintAndCopyTheListNumbersTheyKeep() {
    ShellFixture shell;
    QTemporaryDir folder;
    QString path = copySample("Examples/Dravik/wenna_ash.chr", folder);
    SheetWindow* sheetWindow = openPath(path);
    QVERIFY(sheetWindow);
    FileInfo* sheet = sheetWindow->sheet();
    QVERIFY(openDetailsWindow(sheet));
    auto* details = qobject_cast<DetailsWindow*>(detailsWindowOf(sheet));
    QTextEdit* edit = details->edit();
    const QByteArray html = richTextFixture("browser_lists.html");
    QVERIFY(!html.isEmpty());
    auto* offer = new QMimeData;
    offer->setHtml(QString::fromUtf8(html));
    offer->setText(QStringLiteral("Before the list: tu\u010Dn\u011B kurz\u00EDva ye\u015Fil\nseventh: sedm\u00FD\n"));
    QGuiApplication::clipboard()->setMimeData(offer);
    edit->selectAll();
    details->onCommand(CmdClear);
    QVERIFY(details->onCommand(CmdPaste));
    details->resize(640, 520);
    placeCaret(edit, 0);
    ShellFixture::settle();
    saveScreenshot(details, QStringLiteral("details_window_list_from_7"));

    // Where the layout puts an item's mark: before its first line, a blank's width away.
    const QTextDocument& shown = *edit->document();
    QImage image = edit->viewport()->grab().toImage();
    QPoint scrolled(edit->horizontalScrollBar()->value(), edit->verticalScrollBar()->value());
    struct Place {
        QRectF line;  // the first line, in the viewport
        QFontMetricsF metrics;
    };
    auto placeOf = [&](const QString& start) {
        QTextBlock block = blocksStarting(shown, start).value(0);
        QRectF bounds = shown.documentLayout()->blockBoundingRect(block);
        QRectF line = block.layout()->lineAt(0).naturalTextRect().translated(bounds.topLeft() - scrolled);
        return Place{line, QFontMetricsF(block.charFormat().font().resolve(shown.defaultFont()), edit->viewport())};
    };
    auto inked = [&](int x, const QRectF& line) {
        for (int y = qFloor(line.top()); y <= qCeil(line.bottom()); ++y)
            for (int dx = -1; dx <= 1; ++dx)
                if (image.rect().contains(x + dx, y) && qGray(image.pixel(x + dx, y)) < 128)
                    return true;
        return false;
    };
    // "12." reaches further left than "1." would: ink stands in the middle of its first digit.
    Place twelfth = placeOf(QStringLiteral("twelfth"));
    qreal markLeft = twelfth.line.left() - twelfth.metrics.horizontalAdvance(QLatin1Char(' ')) -
                     twelfth.metrics.horizontalAdvance(QStringLiteral("12."));
    qreal firstDigit = markLeft + twelfth.metrics.horizontalAdvance(QStringLiteral("1")) / 2;
    QVERIFY(firstDigit < twelfth.line.left() - twelfth.metrics.horizontalAdvance(QStringLiteral(" 1.")));
    QVERIFY(inked(qRound(firstDigit), twelfth.line));
    // The mark of the list after the green word, and of a list from 1, in the text's colour.
    for (const QString& item : {QStringLiteral("seventh"), QStringLiteral("first again")}) {
        Place place = placeOf(item);
        int right = qFloor(place.line.left()) - 1;
        int left = qFloor(right - place.metrics.horizontalAdvance(QStringLiteral(" 77.")));
        int ink = 0, green = 0;
        for (int x = left; x <= right; ++x)
            for (int y = qFloor(place.line.top()); y <= qCeil(place.line.bottom()); ++y) {
                if (!image.rect().contains(x, y))
                    continue;
                QColor colour = image.pixelColor(x, y);
                ink += qGray(colour.rgb()) < 160;
                green += colour.green() - std::max(colour.red(), colour.blue()) > 50;
            }
        QVERIFY2(ink > 0 && green == 0, qPrintable(QStringLiteral("%1: %2 inked, %3 green").arg(item).arg(ink).arg(green)));
    }
    QCOMPARE(colourOf(shown, QStringLiteral("ye\u015Fil")), QColor(0, 0x80, 0));

    // Two items put before "ninth": it is drawn "11.", its first digit where "9." has no ink.
    auto tensDigit = [&](const Place& place) {
        return qRound(place.line.left() - place.metrics.horizontalAdvance(QStringLiteral(" 11.")) +
                      place.metrics.horizontalAdvance(QStringLiteral("1")) / 2);
    };
    QVERIFY(!inked(tensDigit(placeOf(QStringLiteral("ninth"))), placeOf(QStringLiteral("ninth")).line));
    QTextCursor before(blocksStarting(shown, QStringLiteral("ninth")).value(0));
    before.insertBlock();
    before.insertBlock();
    ShellFixture::settle();
    image = edit->viewport()->grab().toImage();
    Place ninth = placeOf(QStringLiteral("ninth"));
    QVERIFY(inked(tensDigit(ninth), ninth.line));
    edit->document()->undo();
    edit->document()->undo();
    QVERIFY(!blocksStarting(shown, QStringLiteral("ninth")).value(0).previous().text().isEmpty());

    // The copy's text carries the numbers as the window shows them.
    edit->selectAll();
    QVERIFY(details->onCommand(CmdCopy));
    QString text = QGuiApplication::clipboard()->mimeData()->text();
    for (const QString& line : {QStringLiteral("\n7.\tseventh: sedm\u00FD\n8.\teighth: sekizinci"),
                                QStringLiteral("\nc.\tinner c"),
                                QStringLiteral("\n9.\tninth"), QStringLiteral("\n1.\tfirst again"),
                                QStringLiteral("\n12.\ttwelfth: m\u01B0\u1EDDi hai\n")})
        QVERIFY2(text.contains(line), qPrintable(text));
    QVERIFY(!text.contains(QLatin1Char('\r')));
    // Markdown too: each list from its start, a list right after another one set apart from it.
    QString markdown = QString::fromUtf8(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/markdown")));
    for (const QString& line : {QStringLiteral("\n7.  seventh"), QStringLiteral("\n8.  eighth"), QStringLiteral("\n\nc.\tinner c"),
                                QStringLiteral("\n\nd.\tinner d"), QStringLiteral("\n\n9.  ninth"), QStringLiteral("\n1.  first again"),
                                QStringLiteral("\n2.  second again: \u7B2C\u4E8C\n\n<!-- -->\n\n12.  twelfth")})
        QVERIFY2(markdown.contains(line), qPrintable(markdown));

    // A part of the lists copied keeps the numbers its items have in the window.
    QTextBlock eighth = blocksStarting(shown, QStringLiteral("eighth")).value(0);
    QTextBlock second = blocksStarting(shown, QStringLiteral("second again")).value(0);
    placeCaret(edit, second.position() + 3, eighth.position());
    QVERIFY(details->onCommand(CmdCopy));
    text = QGuiApplication::clipboard()->mimeData()->text();
    QVERIFY2(text.startsWith(QStringLiteral("8.\teighth")) && text.contains(QStringLiteral("\nc.\tinner c")) &&
                 text.contains(QStringLiteral("\n9.\tninth")) && text.contains(QStringLiteral("\n1.\tfirst again")) &&
                 text.endsWith(QStringLiteral("\n2.\tsec")),
             qPrintable(text));
    RichTextModel part = modelOf(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/rtf")).toStdString());
    QCOMPARE(QString::fromStdString(writePlainText(part)), QString(text).replace(QLatin1Char('\n'), QLatin1String("\r\n")));
    // Words inside one item are words, in every form.
    placeCaret(edit, eighth.position() + 6, eighth.position());
    QVERIFY(details->onCommand(CmdCopy));
    QCOMPARE(QGuiApplication::clipboard()->mimeData()->text(), QStringLiteral("eighth"));
    part = modelOf(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/rtf")).toStdString());
    QCOMPARE(QString::fromStdString(writePlainText(part)), QStringLiteral("eighth"));

    // On paper, from the window and from the saved sheet.
    if (!popplerInstalled())
        QSKIP("poppler-utils (pdftotext, pdffonts) are not installed");
    QTemporaryDir out;
    for (int round = 0; round < 2; ++round) {
        PdfPrintRequest request;
        request.output = out.filePath(QStringLiteral("lists%1.pdf").arg(round)).toStdString();
        QVERIFY(printSheetToPdf(sheet, request));
        QString printed = poppler("pdftotext", {QString::fromStdString(request.output), QStringLiteral("-")});
        for (const char* item : {"7\\.\\s+seventh", "8\\.\\s+eighth", "c\\.\\s+inner c", "d\\.\\s+inner d", "9\\.\\s+ninth",
                                 "1\\.\\s+first again", "2\\.\\s+second again", "12\\.\\s+twelfth"})
            QVERIFY2(printed.contains(QRegularExpression(QString::fromLatin1(item))), qPrintable(item + (QLatin1Char('\n') + printed)));
        if (round == 0) {
            QVERIFY(sheetWindow->onCommand(CmdSave));
            QVERIFY(details->closeIfAgreed());
        }
    }
}
// The copy's Markdown, read by a CommonMark reader, numbers the lists as the window does: a list
// that goes on after another one, nested lists, and a copy that begins inside a nested item.
void TextWindowsTest::copiedMarkdownNumbersAsTheWindowDoes() {
    QString reader = QStandardPaths::findExecutable(QStringLiteral("cmark"));
    if (reader.isEmpty())
        QSKIP("cmark is not installed");
    ShellFixture shell;
    SheetWindow* sheetWindow = openSample("Examples/Dravik/wenna_ash.chr");
    QVERIFY(sheetWindow);
    FileInfo* sheet = sheetWindow->sheet();
    QVERIFY(openDetailsWindow(sheet));
    auto* details = qobject_cast<DetailsWindow*>(detailsWindowOf(sheet));
    QTextEdit* edit = details->edit();
    // The Markdown of the selection made into the text its HTML reads as.
    auto markdownRead = [&] {
        QVERIFY(details->onCommand(CmdCopy));
        QProcess process;
        process.start(reader, {});
        process.write(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/markdown")));
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(-1));
        QString html = QString::fromUtf8(process.readAllStandardOutput());
        QTextDocument read;
        read.setHtml(html);
        keepHtmlListMarks(html, read);
        QString text = QString::fromStdString(writePlainText(documentToModel(read)));
        QCOMPARE(text.replace(QLatin1String("\r\n"), QLatin1String("\n")).trimmed(),
                 QGuiApplication::clipboard()->mimeData()->text().trimmed());
    };
    const char* tables =
        "{\\*\\listtable{\\list{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}\\fi-360\\li720}"
        "{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'01.;}\\fi-360\\li1440}\\listid1}"
        "{\\list{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}\\fi-360\\li720}\\listid2}}"
        "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}{\\listoverride\\listid2\\ls2}}";
    const std::string rtf = std::string("{\\rtf1") + tables +
        "\\pard Lead\\par"
        "\\pard{\\listtext 4.\\tab}\\ls1\\ilvl0\\fi-360\\li720 four\\par"
        "\\pard{\\listtext 3.\\tab}\\ls1\\ilvl1\\fi-360\\li1440 sub three\\par"
        "\\pard{\\listtext 4.\\tab}\\ls1\\ilvl1\\fi-360\\li1440 sub four\\par"
        "\\pard{\\listtext 5.\\tab}\\ls1\\ilvl0\\fi-360\\li720 five\\par"
        "\\pard{\\listtext 1.\\tab}\\ls2\\ilvl0\\fi-360\\li720 other one\\par"
        "\\pard{\\listtext 6.\\tab}\\ls1\\ilvl0\\fi-360\\li720 six\\par"
        "\\pard{\\listtext 7.\\tab}\\ls1\\ilvl0\\fi-360\\li720 seven\\par"
        "\\pard Tail\\par}";
    auto* offer = new QMimeData;
    offer->setData(QStringLiteral("text/rtf"), QByteArray::fromStdString(rtf));
    QGuiApplication::clipboard()->setMimeData(offer);
    edit->selectAll();
    details->onCommand(CmdClear);
    QVERIFY(details->onCommand(CmdPaste));
    edit->selectAll();
    markdownRead();
    QVERIFY(QGuiApplication::clipboard()->mimeData()->text().contains(QStringLiteral("\n6.\tsix\n7.\tseven")));
    // From inside the nested list, and from inside the list's first item.
    for (const QString& from : {QStringLiteral("ub four"), QStringLiteral("our")}) {
        QTextCursor cursor = edit->document()->find(from);
        placeCaret(edit, edit->document()->characterCount() - 1, cursor.selectionStart());
        markdownRead();
    }
    // Paragraphs that start with a tab or blanks (a word processor's numbered headings) are paragraphs,
    // with lists and without: neither code nor a part of the list item before them.
    auto markdownHtml = [&] {
        QProcess process;
        process.start(reader, {});
        process.write(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/markdown")));
        process.closeWriteChannel();
        process.waitForFinished(-1);
        return QString::fromUtf8(process.readAllStandardOutput());
    };
    const std::string headed = std::string("{\\rtf1") + tables +
        "\\pard\\tab\\b Lists from seven\\b0\\par"
        "\\pard{\\listtext 7.\\tab}\\ls1\\ilvl0\\fi-360\\li720 seventh\\par"
        "\\pard{\\listtext 8.\\tab}\\ls1\\ilvl0\\fi-360\\li720 eighth\\par"
        "\\pard\\tab\\b A heading between\\b0\\par\\pard     five blanks\\par";
    // Text that would start a block of its own, at a paragraph's start, after a line break (which
    // stays a line break) and where the writer breaks a long line; a mark in bold keeps its emphasis.
    const std::string marks =
        "\\pard # not a heading\\par\\pard 2019. A year\\par\\pard ---\\par\\pard - dash\\par"
        "\\pard > quote\\line ## after a break\\line ===\\par\\pard ```\\par\\pard <div> words\\par"
        // A mark in bold after a line break, and marks where the writer breaks a long line.
        "\\pard plain\\line\\b # bold after a break\\b0\\par"
        "\\pard word word word word word word word word word word word word word word word word 1. one\\par"
        "\\pard word word word word word word word word word word word word word word word word - two\\par"
        "\\pard word word word word word word word word word word word word word word word word # three\\par"
        "\\pard word word word word word word word word word word word word word word word word > four\\par"
        // Marks of emphasis, code, links, HTML and escapes in the text are the text.
        "\\pard 2*3*4 and _under_ <b>raw</b> &amp; `tick` [link](x) a\\\\b\\par"
        "\\pard End\\par}";
    for (const std::string& rtfText : {headed + marks, "{\\rtf1\\pard\\tab\\b Alone\\b0\\par\\pard     five blanks\\par" + marks}) {
        offer = new QMimeData;
        offer->setData(QStringLiteral("text/rtf"), QByteArray::fromStdString(rtfText));
        QGuiApplication::clipboard()->setMimeData(offer);
        edit->selectAll();
        details->onCommand(CmdClear);
        QVERIFY(details->onCommand(CmdPaste));
        edit->selectAll();
        QVERIFY(details->onCommand(CmdCopy));
        QString html = markdownHtml();
        QVERIFY2(!html.contains(QStringLiteral("<pre>")) && !html.contains(QStringLiteral("<li>\n<p>")), qPrintable(html));
        QVERIFY2(html.contains(QStringLiteral("<p>five blanks</p>")), qPrintable(html));
        for (const char* text : {"<p># not a heading</p>", "<p>2019. A year</p>", "<p>---</p>", "<p>- dash</p>",
                                 "<p>&gt; quote<br />\n## after a break<br />\n===</p>", "<p>```</p>",
                                 "<p>&lt;div&gt; words</p>", "<p>plain<br />\n<strong># bold after a break</strong></p>",
                                 "word\n1. one</p>", "word\n- two</p>", "word\n# three</p>", "word\n&gt; four</p>",
                                 "<p>2*3*4 and _under_ &lt;b&gt;raw&lt;/b&gt; &amp;amp; `tick` [link](x) a\\b</p>",
                                 "<p>End</p>"})
            QVERIFY2(html.contains(QString::fromUtf8(text)), qPrintable(text + (QLatin1Char('\n') + html)));
        if (rtfText == headed + marks)
            QVERIFY2(html.contains(QStringLiteral("<p><strong>Lists from seven</strong></p>\n<ol start=\"7\">")) &&
                         html.contains(QStringLiteral("</ol>\n<p><strong>A heading between</strong></p>")),
                     qPrintable(html));
        else
            QVERIFY2(html.startsWith(QStringLiteral("<p><strong>Alone</strong></p>")), qPrintable(html));
    }
    details->setModified(false);
    QVERIFY(details->closeIfAgreed());
}

// Details of several pages: each line is printed on one page only, neither under the clip of the
// page before nor of the page after, a paragraph that goes on over a page's end included.
// page before.
void TextWindowsTest::printedDetailsPutEachLineOnOnePage() {
    if (!popplerInstalled())
        QSKIP("poppler-utils (pdftotext, pdffonts) are not installed");
    ShellFixture shell;
    SheetWindow* sheetWindow = openSample("Examples/Dravik/wenna_ash.chr");
    QVERIFY(sheetWindow);
    FileInfo* sheet = sheetWindow->sheet();
    QVERIFY(openDetailsWindow(sheet));
    auto* details = qobject_cast<DetailsWindow*>(detailsWindowOf(sheet));
    QString lines;
    for (int line = 1; line <= 130; ++line)
        lines += QStringLiteral("Line %1 of the details: \u0158\u00E1dek \u0E20\u0E32\u0E29\u0E32 \uD55C\uAD6D\uC5B4\n")
                     .arg(line, 3, 10, QLatin1Char('0'));
    // Paragraphs of several lines, some of which go on over a page's end.
    for (int paragraph = 0; paragraph < 40; ++paragraph) {
        for (int word = 0; word < 40; ++word)
            lines += QStringLiteral("p%1w%2 ").arg(paragraph, 3, 10, QLatin1Char('0')).arg(word, 2, 10, QLatin1Char('0'));
        lines += QLatin1Char('\n');
    }
    auto* offer = new QMimeData;
    offer->setText(lines);
    QGuiApplication::clipboard()->setMimeData(offer);
    details->edit()->selectAll();
    details->onCommand(CmdClear);
    QVERIFY(details->onCommand(CmdPaste));
    QTemporaryDir out;
    PdfPrintRequest request;
    request.output = out.filePath(QStringLiteral("lines.pdf")).toStdString();
    std::optional<int> pages = printSheetToPdf(sheet, request);
    QVERIFY(pages && *pages > 3);
    QString printed = poppler("pdftotext", {QString::fromStdString(request.output), QStringLiteral("-")});
    for (int line = 1; line <= 130; ++line) {
        QString text = QStringLiteral("Line %1 ").arg(line, 3, 10, QLatin1Char('0'));
        QVERIFY2(printed.count(text) == 1, qPrintable(text + QString::number(printed.count(text))));
    }
    for (int paragraph = 0; paragraph < 40; ++paragraph)
        for (int word = 0; word < 40; ++word) {
            QString text = QStringLiteral("p%1w%2").arg(paragraph, 3, 10, QLatin1Char('0')).arg(word, 2, 10, QLatin1Char('0'));
            QVERIFY2(printed.count(text) == 1, qPrintable(text + QLatin1Char(' ') + QString::number(printed.count(text))));
        }
    details->setModified(false);
    QVERIFY(details->closeIfAgreed());
}

// Details cut short (a group left open) show as far as they go, with a warning; unedited they stay
// as they were.
void TextWindowsTest::detailsCutShortShowAsFarAsTheyGo() {
    ShellFixture shell;
    SheetWindow* sheetWindow = openSample("Examples/Dravik/wenna_ash.chr");
    QVERIFY(sheetWindow);
    FileInfo* sheet = sheetWindow->sheet();
    const std::string cut = "{\\rtf1\\ansi Some details that another program cut short, {\\b bold";
    sheet->details = cut;
    shell.host.messages.clear();
    QVERIFY(openDetailsWindow(sheet));
    auto* details = qobject_cast<DetailsWindow*>(detailsWindowOf(sheet));
    QVERIFY(details);
    ShellFixture::settle();
    QCOMPARE(details->edit()->toPlainText(), QStringLiteral("Some details that another program cut short, bold"));
    QCOMPARE(shell.host.messages.size(), size_t(1));
    QCOMPARE(shell.host.lastText(),
             "The details of " + sheet->name.str() +
                 " end before their last group closes: they are cut short or damaged. They are shown as far as "
                 "they go and stay as they are unless you edit them.");
    QVERIFY(details->closeIfAgreed());
    ShellFixture::settle();
    QCOMPARE(sheet->details, cut);
}

// A one-line field takes what is pasted into it as one line: each line end a blank, as it shows,
// and the sheet keeps that.
void TextWindowsTest::aOneLineFieldTakesOneLine() {
    ShellFixture shell;
    QTemporaryDir folder;
    QString path = copySample("Examples/Dravik/wenna_ash.chr", folder);
    SheetWindow* sheetWindow = openPath(path);
    QVERIFY(sheetWindow);
    QLineEdit* name = sheetWindow->findChild<QLineEdit*>(QStringLiteral("CharName"));
    QVERIFY(name);
    name->setFocus(Qt::MouseFocusReason);
    QVERIFY(name->hasFocus());
    QGuiApplication::clipboard()->setText(QStringLiteral("P1 caf\u00E9\r\nP2\r\n"));
    name->selectAll();
    QVERIFY(sheetWindow->onCommand(CmdPaste));  // Edit > Paste
    QCOMPARE(name->text(), QStringLiteral("P1 caf\u00E9 P2 "));
    QCOMPARE(name->cursorPosition(), 11);
    QGuiApplication::clipboard()->setText(QStringLiteral("a\nb\rc"));
    QTest::keySequence(name, QKeySequence::Paste);  // Ctrl+V
    QCOMPARE(name->text(), QStringLiteral("P1 caf\u00E9 P2 a b c"));
    QTest::keyClick(name, Qt::Key_Tab);
    QVERIFY(sheetWindow->onCommand(CmdSave));
    auto reread = loadSheetFile(path.toStdString());
    QVERIFY(reread);
    std::string dump = dumpSheet(*reread);
    QVERIFY2(dump.find("P1 caf\xC3\xA9 P2 a b c") != std::string::npos, dump.c_str());
    QVERIFY(dump.find("P2\\r") == std::string::npos && dump.find("P1 caf\xC3\xA9\\r") == std::string::npos);
}

// A tab stop stands where the text's own reader puts it, measured from the margin as word processors
// measure it, whatever the paragraph's indents: a list mark kept as text (the letters a pasted list
// keeps) has its item's text at the indent, and the stops read back as they came.
void TextWindowsTest::tabStopsStandWhereTheTextPutsThem() {
    struct Case {
        const char* paragraph;
        int index;      // of the character whose left edge is looked at
        int32_t twips;  // where it stands from the margin
    };
    const Case cases[] = {
        {"\\pard\\fi-360\\li1200\\tx1200 a.\\tab take the flint\\par", 3, 1200},
        {"\\pard\\fi-360\\li600\\tx600 IV.\\tab four\\par", 4, 600},
        {"\\pard\\li360\\tx2880 left\\tab right\\par", 5, 2880},
        {"\\pard\\fi720\\tx2160 first\\tab x\\par", 6, 2160},
        {"\\pard\\li360\\tqr\\tx4320 Toll\\tab one groat\\par", 14, 4320},
        // Without stops of its own, at the word processors' default stops, every half inch.
        {"\\pard a\\tab b\\tab c\\par", 4, 1440},
    };
    for (const Case& c : cases) {
        std::string rtf = std::string("{\\rtf1 ") + c.paragraph + "}";
        QTextDocument document;
        document.setDocumentMargin(0);
        QVERIFY(rtfToDocument(rtf, document));
        document.setTextWidth(1000);
        QTextBlock block = document.begin();
        QVERIFY(document.size().width() > 0 && block.layout() && block.layout()->lineCount() == 1);
        qreal x = block.layout()->lineAt(0).cursorToX(c.index);
        QVERIFY2(std::abs(x - c.twips / 15.0) < 1.5, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.paragraph)).arg(x)));
        RichTextModel back = documentToModel(document), given = modelOf(rtf);
        QVERIFY(!back.paragraphs.empty() && back.paragraphs[0].format == given.paragraphs[0].format);
    }
    // The details window has the default stops of the text it shows and prints, before anything
    // is pasted into it too.
    ShellFixture shell;
    SheetWindow* sheetWindow = openSample("Examples/Dravik/wenna_ash.chr");
    QVERIFY(sheetWindow);
    QVERIFY(openDetailsWindow(sheetWindow->sheet()));
    auto* details = qobject_cast<DetailsWindow*>(detailsWindowOf(sheetWindow->sheet()));
    QCOMPARE(details->edit()->document()->defaultTextOption().tabStopDistance(), 720 / TwipsPerPixel);
    details->edit()->selectAll();
    details->onCommand(CmdClear);
    QCOMPARE(details->edit()->document()->defaultTextOption().tabStopDistance(), 720 / TwipsPerPixel);
    details->setModified(false);
    QVERIFY(details->closeIfAgreed());
}

// HTML from word processors gives its indents in inches, centimetres or points (a style sheet's
// class among them, as a list paragraph's, the sheet in comment marks): pasted, each paragraph
// keeps them, its list mark hanging in its first-line indent; font sizes stay as given.
void TextWindowsTest::pastedHtmlKeepsIndentsInEveryUnit() {
    ShellFixture shell;
    SheetWindow* sheetWindow = openSample("Examples/Dravik/wenna_ash.chr");
    QVERIFY(sheetWindow);
    QVERIFY(openDetailsWindow(sheetWindow->sheet()));
    auto* details = qobject_cast<DetailsWindow*>(detailsWindowOf(sheetWindow->sheet()));
    auto* offer = new QMimeData;
    offer->setHtml(QString::fromUtf8(
        "<html><head><meta charset=\"utf-8\"><style><!-- p.MsoListParagraph {margin-left:.5in; font-size:11.0pt} --></style></head><body>"
        "<p class=MsoListParagraph style='text-indent:-.25in'><span style='font-family:Symbol'>Â·</span>"
        "&nbsp;&nbsp; first</p>"
        "<p style='margin-left:1.0in;text-indent:-.25in'>inches</p><p style=\"margin-left: 2.54cm; text-indent: -0.635cm\">centimetres</p>"
        "<p style='margin-left:72pt;text-indent:-18PT;font-size:14pt'>points</p><p style='margin-left:25.4mm'>millimetres</p>"
        "<p style='margin-left:6pc'>picas</p><p style='margin-left:96px'>pixels</p><p>a margin-left:1in in the text</p></body></html>"));
    QGuiApplication::clipboard()->setMimeData(offer);
    details->edit()->selectAll();
    details->onCommand(CmdClear);
    QVERIFY(details->onCommand(CmdPaste));
    RichTextModel pasted = documentToModel(*details->edit()->document());
    const struct {
        int32_t left, first, size;
    } expected[] = {{720, -360, 22}, {1440, -360, 24}, {1440, -360, 24}, {1440, -360, 28}, {1440, 0, 24},
                    {1440, 0, 24}, {1440, 0, 24}, {0, 0, 24}};
    // Each paragraph's start in the text.
    std::vector<size_t> starts{0};
    for (size_t at = pasted.text.find("\r\n"); at != std::string::npos; at = pasted.text.find("\r\n", at + 2))
        starts.push_back(at + 2);
    QVERIFY2(starts.size() == std::size(expected), pasted.text.c_str());
    ParagraphCursor paragraphs(pasted);
    std::vector<RunSpan> spans = runSpans(pasted);
    for (size_t i = 0; i < std::size(expected); ++i) {
        const ParagraphFormat& format = paragraphs.formatAt(static_cast<int32_t>(starts[i]));
        QVERIFY2(std::abs(format.leftIndent - expected[i].left) <= 1 && std::abs(format.firstIndent - expected[i].first) <= 1,
                 qPrintable(QStringLiteral("%1: %2 %3").arg(i).arg(format.leftIndent).arg(format.firstIndent)));
        int32_t size = 0;
        for (const RunSpan& span : spans)
            if (span.begin <= starts[i] + 3 && starts[i] + 3 < span.end)
                size = span.format.size;
        QCOMPARE(size, expected[i].size);
    }
    QVERIFY(QString::fromStdString(pasted.text).contains(QStringLiteral("a margin-left:1in in the text")));
    details->setModified(false);
    QVERIFY(details->closeIfAgreed());
}

void TextWindowsTest::bridgeRoundTripsTheModel() {
    const char* inputs[] = {
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1 Arial;}}\\pard\\qc\\li100\\fi-37\\sa77\\sb13\\keep\\sl480\\slmult1"
        "\\tqr\\tx1000\\tqdec\\tx2001 \\f1\\fs21\\b\\i\\ul A\\tab b\\line c\\par"
        "{\\*\\pn\\pnlvlblt}\\li720 bullet\\par\\pard\\qj \\'e9\\'96 end\\par}",
        "{\\rtf1 one\\par\\par three}",
    };
    for (const char* input : inputs) {
        RichTextModel model = modelOf(input);
        QTextDocument document;
        modelToDocument(model, document);
        RichTextModel back = documentToModel(document);
        QCOMPARE(QString::fromStdString(back.text), QString::fromStdString(model.text));
        QCOMPARE(back.paragraphs.size(), model.paragraphs.size());
        for (size_t i = 0; i < model.paragraphs.size(); ++i) {
            QCOMPARE(back.paragraphs[i].start, model.paragraphs[i].start);
            QVERIFY(back.paragraphs[i].format == model.paragraphs[i].format);
        }
        // The RTF written from the document reads back to what it came from.
        std::string rtf = documentToRtf(document);
        QCOMPARE(QString::fromStdString(modelOf(rtf).text), QString::fromStdString(model.text));
        QCOMPARE(QString::fromStdString(writeRtf(modelOf(rtf))), QString::fromStdString(rtf));
    }

    // Lengths and sizes that a paste or the size box can give beyond the model's integers stop at their limits.
    QTextDocument huge;
    QTextCursor cursor(&huge);
    QTextBlockFormat block;
    block.setLeftMargin(1e12);
    block.setTextIndent(-1e12);
    block.setLineHeight(1e12, QTextBlockFormat::ProportionalHeight);
    block.setTabPositions({QTextOption::Tab(1e12, QTextOption::LeftTab)});
    cursor.setBlockFormat(block);
    QTextCharFormat character;
    character.setFontPointSize(2147483647);
    cursor.insertText(QStringLiteral("big"), character);
    RichTextModel big = documentToModel(huge);
    QCOMPARE(big.paragraphs.front().format.leftIndent, 2147483647);
    QCOMPARE(big.paragraphs.front().format.firstIndent, -2147483647 - 1);
    QCOMPARE(big.paragraphs.front().format.lineSpacing, 2147483647);
    QCOMPARE(big.runs.front().format.size, 2147483647);
}

void TextWindowsTest::printedDetailsFollowTheWindow() {
    ShellFixture shell;
    SheetWindow* sheetWindow = openSample("Examples/Dravik/tamsin_reedwater.chr");
    QVERIFY(sheetWindow);
    FileInfo* sheet = sheetWindow->sheet();
    DetailsPrinter closed(sheet);
    QVERIFY(closed.document());
    QVERIFY(openDetailsWindow(sheet));
    auto* details = qobject_cast<DetailsWindow*>(detailsWindowOf(sheet));
    QTextDocument* shown = details->edit()->document();
    const QList<QStringList> window = documentSummary(*shown);
    QCOMPARE(documentSummary(*closed.document()), window);
    DetailsPrinter open(sheet);
    QCOMPARE(documentSummary(*open.document()), window);
    QVERIFY(std::any_of(window.begin(), window.end(), [](const QStringList& block) {
        return block.contains(QStringLiteral("Times New Roman|Liberation Serif 12 "));
    }));

    // Edited in the window and not yet kept, the details print as the window shows them, bullets too.
    placeCaret(details->edit(), 0);
    details->edit()->textCursor().insertText(QStringLiteral("Edited "));
    DetailsPrinter edited(sheet);
    QCOMPARE(documentSummary(*edited.document()), documentSummary(*shown));
    int bullets = 0;
    for (QTextBlock block = edited.document()->begin(); block.isValid(); block = block.next())
        bullets += block.textList() != nullptr;
    QCOMPARE(bullets, 3);

    // On paper, with the window open and without it: the quote's indent is half an inch and the body's Times New Roman prints in the metric-compatible serif.
    if (!popplerInstalled())
        QSKIP("poppler-utils (pdftotext, pdffonts) are not installed");
    QTemporaryDir out;
    QList<PdfWord> pages[2];
    for (int round = 0; round < 2; ++round) {
        PdfPrintRequest request;
        request.output = out.filePath(QStringLiteral("details%1.pdf").arg(round)).toStdString();
        QCOMPARE(printSheetToPdf(sheet, request), std::optional<int>(3));
        QString pdf = QString::fromStdString(request.output);
        pages[round] = pdfWords(pdf, 3);
        double body = wordX(pages[round], QStringLiteral("Duties,"));
        QVERIFY2(std::abs(wordX(pages[round], QStringLiteral("\u201CA")) - body - 36) < 0.5,
                 qPrintable(QStringLiteral("quote at %1, body at %2").arg(wordX(pages[round], QStringLiteral("\u201CA"))).arg(body)));
        // A bulleted line starts at its first-line indent (a quarter inch), its bullet drawn before it.
        double trim = wordX(pages[round], QStringLiteral("trim"));
        QVERIFY2(std::abs(trim - body - 18) < 0.5, qPrintable(QString::number(trim - body)));
        QString fonts = poppler("pdffonts", {QStringLiteral("-f"), QStringLiteral("3"), QStringLiteral("-l"),
                                             QStringLiteral("3"), pdf});
        QVERIFY2(fonts.contains(QStringLiteral("LiberationSerif-Italic")) && !fonts.contains(QStringLiteral("DejaVuSans ")),
                 qPrintable(fonts));
        if (round == 0)
            QVERIFY(details->closeIfAgreed());  // the edit kept in the sheet, the window gone
    }
    QCOMPARE(pages[1].size(), pages[0].size());
    for (qsizetype i = 0; i < pages[0].size(); ++i)
        QCOMPARE(pages[1][i].left, pages[0][i].left);
}

// A list number wider than the room its indent leaves ("100." in a word processor's quarter inch)
// moves its item's first line on and shows whole, in the window and on paper, as does a first line
// that would start left of the margin; one that grows so
// with an edit gets its room within that edit's undo step; the indents saved are those given.
void TextWindowsTest::listNumbersWiderThanTheirIndentShowWhole() {
    ShellFixture shell;
    QTemporaryDir folder;
    QString path = copySample("Examples/Dravik/wenna_ash.chr", folder);
    SheetWindow* sheetWindow = openPath(path);
    QVERIFY(sheetWindow);
    FileInfo* sheet = sheetWindow->sheet();
    QVERIFY(openDetailsWindow(sheet));
    auto* details = qobject_cast<DetailsWindow*>(detailsWindowOf(sheet));
    QTextEdit* edit = details->edit();
    const std::string rtf =
        "{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc0\\levelstartat98{\\leveltext\\'02\\'00.;}\\fi-360\\li720}\\listid1}"
        "{\\list{\\listlevel\\levelnfc0\\levelstartat100{\\leveltext\\'02\\'00.;}\\fi-360\\li720}\\listid2}}"
        "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}{\\listoverride\\listid2\\ls2}}"
        "\\pard Plain words\\par"
        "\\pard{\\listtext 98.\\tab}\\ls1\\fi-360\\li720 ninety-eighth\\par"
        "\\pard{\\listtext 99.\\tab}\\ls1\\fi-360\\li720 ninety-ninth\\par"
        "\\pard{\\listtext 100.\\tab}\\ls2\\fi-360\\li720 hundredth\\par"
        "\\pard{\\listtext 101.\\tab}\\ls2\\fi-360\\li720 hundred and first\\par"
        // A paragraph whose first line hangs past the margin (a word processor's mark as text).
        "\\pard\\fi-360 \\'95\\tab hangs out\\par\\pard End\\par}";
    auto* offer = new QMimeData;
    offer->setData(QStringLiteral("text/rtf"), QByteArray::fromStdString(rtf));
    QGuiApplication::clipboard()->setMimeData(offer);
    edit->selectAll();
    details->onCommand(CmdClear);
    QVERIFY(details->onCommand(CmdPaste));
    details->resize(640, 420);
    placeCaret(edit, 0);
    ShellFixture::settle();
    saveScreenshot(details, QStringLiteral("details_window_wide_numbers"));

    const QTextDocument& shown = *edit->document();
    // The first line's place in the viewport, and whether the mark's number is drawn whole before
    // it: ink in the middle of its first digit, none at the viewport's edge.
    auto drawnWhole = [&](const QString& start, const QString& number) {
        QImage image = edit->viewport()->grab().toImage();
        QTextBlock block = blocksStarting(shown, start).value(0);
        QPointF scrolled(edit->horizontalScrollBar()->value(), edit->verticalScrollBar()->value());
        QRectF line = block.layout()->lineAt(0).naturalTextRect().translated(
            shown.documentLayout()->blockBoundingRect(block).topLeft() - scrolled);
        QFontMetricsF metrics(block.charFormat().font().resolve(shown.defaultFont()), edit->viewport());
        qreal left = line.left() - metrics.horizontalAdvance(QLatin1Char(' ')) - metrics.horizontalAdvance(number);
        auto inked = [&](int x0, int x1) {
            for (int y = qFloor(line.top()); y <= qCeil(line.bottom()); ++y)
                for (int x = x0; x <= x1; ++x)
                    if (image.rect().contains(x, y) && qGray(image.pixel(x, y)) < 128)
                        return true;
            return false;
        };
        int digit = qRound(left + metrics.horizontalAdvance(number.left(1)) / 2);
        return left >= 0 && inked(digit - 1, digit + 1) && !inked(0, 1);
    };
    QVERIFY(drawnWhole(QStringLiteral("hundredth"), QStringLiteral("100.")));
    QVERIFY(drawnWhole(QStringLiteral("hundred and first"), QStringLiteral("101.")));
    QVERIFY(drawnWhole(QStringLiteral("ninety-ninth"), QStringLiteral("99.")));
    // A first line that would start left of the margin starts at it.
    QTextBlock outside = blocksStarting(shown, QStringLiteral("\u2022\thangs")).value(0);
    QVERIFY(outside.isValid());
    QVERIFY(shown.documentLayout()->blockBoundingRect(outside).left() + outside.layout()->lineAt(0).x() >= 0);
    // Only the first line moves: a "100." item's next lines stay at its indent.
    QTextBlock hundredth = blocksStarting(shown, QStringLiteral("hundredth")).value(0);
    QCOMPARE(hundredth.blockFormat().leftMargin(), 48.0);
    QVERIFY(hundredth.blockFormat().textIndent() > -24.0);

    // An item put before "ninety-ninth" makes it "100.": it moves on with the edit, and back with its undo.
    QTextBlock ninetyNinth = blocksStarting(shown, QStringLiteral("ninety-ninth")).value(0);
    const qreal before = ninetyNinth.blockFormat().textIndent();
    const int blocks = shown.blockCount();
    placeCaret(edit, ninetyNinth.position());
    QTest::keyClick(edit, Qt::Key_Return);
    ShellFixture::settle();
    QCOMPARE(shown.blockCount(), blocks + 1);
    QVERIFY(blocksStarting(shown, QStringLiteral("ninety-ninth")).value(0).blockFormat().textIndent() > before);
    QVERIFY(drawnWhole(QStringLiteral("ninety-ninth"), QStringLiteral("100.")));
    edit->document()->undo();
    ShellFixture::settle();
    QCOMPARE(shown.blockCount(), blocks);
    QCOMPARE(blocksStarting(shown, QStringLiteral("ninety-ninth")).value(0).blockFormat().textIndent(), before);
    QVERIFY(drawnWhole(QStringLiteral("ninety-ninth"), QStringLiteral("99.")));
    edit->document()->redo();
    ShellFixture::settle();
    QCOMPARE(shown.blockCount(), blocks + 1);
    QVERIFY(drawnWhole(QStringLiteral("ninety-ninth"), QStringLiteral("100.")));

    // Kept and copied as given: the hanging quarter inch.
    edit->selectAll();
    QVERIFY(details->onCommand(CmdCopy));
    QString copiedHtml = QGuiApplication::clipboard()->mimeData()->html();
    QRegularExpression hanging(QStringLiteral("text-indent:\\s*(-?[0-9.]+)px"));
    int hangs = 0;
    for (QRegularExpressionMatchIterator it = hanging.globalMatch(copiedHtml); it.hasNext();) {
        QString indent = it.next().captured(1);
        QVERIFY2(indent == QLatin1String("-24") || indent == QLatin1String("0"), qPrintable(copiedHtml));
        hangs += indent == QLatin1String("-24");
    }
    int items = 0;
    for (QTextBlock block = shown.begin(); block.isValid(); block = block.next())
        items += block.textList() != nullptr;
    QCOMPARE(hangs, items + 1);  // and the paragraph that hangs out
    RichTextModel kept = documentToModel(shown);
    ParagraphCursor paragraphs(kept);
    size_t at = kept.text.find("hundredth");
    QCOMPARE(paragraphs.formatAt(static_cast<int32_t>(at)).firstIndent, -360);
    QCOMPARE(paragraphs.formatAt(static_cast<int32_t>(at)).leftIndent, 720);
    QCOMPARE(paragraphs.formatAt(static_cast<int32_t>(kept.text.find("hangs out"))).firstIndent, -360);

    // On paper every number starts at or right of the text's edge.
    if (!popplerInstalled())
        QSKIP("poppler-utils (pdftotext, pdffonts) are not installed");
    QTemporaryDir out;
    PdfPrintRequest request;
    request.output = out.filePath(QStringLiteral("wide.pdf")).toStdString();
    QVERIFY(printSheetToPdf(sheet, request));
    QString pdf = QString::fromStdString(request.output);
    QList<PdfWord> words;
    for (int page = 1; words.isEmpty() || wordX(words, QStringLiteral("Plain")) < 0; ++page) {
        QVERIFY(page < 10);
        words = pdfWords(pdf, page);
    }
    double edge = wordX(words, QStringLiteral("Plain"));
    for (const QString& number : {QStringLiteral("98."), QStringLiteral("99."), QStringLiteral("100."), QStringLiteral("101."),
                                  QStringLiteral("\u2022")}) {
        double x = wordX(words, number);
        QVERIFY2(x >= edge - 0.5, qPrintable(QStringLiteral("%1 at %2, the text's edge at %3").arg(number).arg(x).arg(edge)));
    }
    details->setModified(false);
    QVERIFY(details->closeIfAgreed());
}

void TextWindowsTest::screenshots() {
    ShellFixture shell;
    SheetWindow* sheetWindow = openSample("Examples/Dravik/tamsin_reedwater.chr");
    QVERIFY(sheetWindow);
    QVERIFY(openDetailsWindow(sheetWindow->sheet()));
    auto* details = qobject_cast<DetailsWindow*>(detailsWindowOf(sheetWindow->sheet()));
    details->resize(details->width(), 420);
    placeCaret(details->edit(), 3);
    ShellFixture::settle();
    saveScreenshot(details, QStringLiteral("details_window"));

    QTemporaryDir folder;
    QString path = writeFile(folder, "dravik_notes.flt",
                             "; A filter of the sample\r\n@font \"Courier New\" 10\r\n@bold\r\nName: @CharName\r\n"
                             "@plain\r\n\tHomeland: @Homeland\r\n");
    TextFileWindow* text = openText(path);
    QVERIFY(text);
    text->resize(520, 300);
    ShellFixture::settle();
    saveScreenshot(text, QStringLiteral("text_file_window"));

    // A file whose form the bytes do not tell: the line above the text says what it was read as.
    QString guessedPath = writeFile(folder, "hebrew_notes.txt",
                                    "\xF9\xE5\xF8\xE4 \xF8\xE0\xF9\xE5\xF0\xE4\r\n\xE3\xE2 \xF1\xF7\xF8\xEF\r\n");
    TextFileWindow* guessed = openText(guessedPath);
    QVERIFY(guessed && guessed->formNote()->isVisibleTo(guessed));
    guessed->resize(520, 300);
    ShellFixture::settle();
    saveScreenshot(guessed, QStringLiteral("text_file_window_guessed"));
    guessed->destroyWindow();

    findState().text = QStringLiteral("Homeland");
    whenModalShows([](QDialog* dialog) {
        saveScreenshot(dialog, QStringLiteral("find_dialog"));
        static_cast<DialogObject*>(dialog)->dispatchCommand(SearchClose);
    });
    text->onCommand(CmdSearch);
}

QTEST_MAIN(TextWindowsTest)
#include "text_windows_test.moc"
