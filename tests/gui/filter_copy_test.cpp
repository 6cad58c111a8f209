// Edit > Filter Copy: the output goes on the clipboard in the formats its "@clipformat" declares,
// read back through QClipboard as a pasting program reads them (the "HTML Format" offsets), and the
// run works in the temporary folder.
#include <QtTest>

#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <algorithm>

#include "base/registry_settings.h"
#include "files/files.h"
#include "files/paths.h"
#include "filters/filter_record.h"
#include "gui/dialogs/filter_commands.h"
#include "gui/platform/command_ids.h"
#include "gui/platform/filter_clipboard.h"
#include "shell_test_support.h"

using namespace scrivan;
using namespace scrivan::test;

namespace {

const QString HtmlFormat = clipboardFormatMimeType("HTML Format");
const QString RtfFormat = clipboardFormatMimeType("Rich Text Format");

// The fragment of an "HTML Format" block as a pasting office suite takes it: the bytes from
// StartFragment up to EndFragment, the offsets read from the header.
QByteArray pastedFragment(const QByteArray& block) {
    auto offset = [&block](const char* name) {
        qsizetype at = block.indexOf(name);
        return at < 0 ? -1 : block.mid(at + qsizetype(qstrlen(name)) + 1, block.indexOf('\r', at) - at - qsizetype(qstrlen(name)) - 1).toLongLong();
    };
    qsizetype start = offset("StartFragment"), end = offset("EndFragment");
    if (start < 0 || end < start || offset("EndHTML") != block.size())
        return QByteArray("(bad offsets)");
    return block.mid(start, end - start);
}

QStringList formatsOnClipboard() {
    QStringList formats = QGuiApplication::clipboard()->mimeData()->formats();
    formats.sort();
    return formats;
}

QByteArray clipboardData(const QString& format) { return QGuiApplication::clipboard()->mimeData()->data(format); }

// A start on a copy of the sample in the folder, for a test that writes into the source directory.
ShellSetup sourceCopy(const QTemporaryDir& folder) {
    ShellSetup setup;
    setup.sourceDirectory = folder.filePath(QStringLiteral("sample"));
    copyFolder(QStringLiteral(SCRIVAN_SAMPLE_DIR), setup.sourceDirectory);
    return setup;
}

// A filter file of the test written into the folder; the sheet names it by its full path.
QString writeFilter(const QTemporaryDir& folder, const char* name, const QByteArray& text) {
    QString path = folder.filePath(QString::fromLatin1(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(text);
    return path;
}

}  // namespace

class FilterCopyTest : public QObject {
    Q_OBJECT
private slots:
    void theClipFormatDecidesThePlacement() {
        ShellFixture shell;
        struct Case {
            const char* clipFormat;
            QByteArray output;
            QStringList formats;  // sorted
            QString text;         // the plain text on the clipboard
        };
        const QString textHtml = QStringLiteral("text/html"), plain = QStringLiteral("text/plain");
        const QStringList rtfTypes{RtfFormat, QStringLiteral("application/rtf"), QStringLiteral("text/rtf")};
        const std::vector<Case> cases = {
            {"", "Just text\r\n", {plain}, "Just text\r\n"},
            {"", "@bold\r\nName\r\n", QStringList(rtfTypes) << plain, "Name\r\n"},
            {"Rich Text Format", "{\\rtf1 Bold {\\b x}\\par}", QStringList(rtfTypes) << plain, "Bold x\r\n"},
            {"rich text format", "{\\rtf1 y}", QStringList(rtfTypes) << plain, "y"},
            {"html format", "<body>z</body>", {clipboardFormatMimeType("html format")}, ""},
            {"BBCode", "[b]x[/b]", {clipboardFormatMimeType("BBCode")}, ""},
        };
        for (const Case& c : cases) {
            Filter filter;
            filter.clipFormat = c.clipFormat;
            QVERIFY(putFilterOutputOnClipboard(nullptr, filter, c.output.toStdString()));
            QStringList expected = c.formats;
            expected.sort();
            QCOMPARE(formatsOnClipboard(), expected);
            QCOMPARE(QGuiApplication::clipboard()->text(), c.text);
            if (!c.formats.contains(plain))
                QCOMPARE(clipboardData(c.formats.front()), c.output);
            if (QByteArray(c.clipFormat).toLower() == "rich text format")
                QCOMPARE(clipboardData(RtfFormat), c.output);
        }
        QVERIFY(shell.host.messages.empty());
    }

    void anHtmlPasteReadsTheFragmentByItsOffsets() {
        ShellFixture shell;
        Filter filter;
        filter.clipFormat = "HTML Format";
        std::string output = "<html><body>\r\nAb caf\xE9\r\n</body></html>";
        QVERIFY(putFilterOutputOnClipboard(nullptr, filter, output));
        QByteArray block = clipboardData(HtmlFormat);
        QVERIFY(block.startsWith("Version:0.9\r\n"));
        QCOMPARE(pastedFragment(block), QByteArray("Ab caf\xC3\xA9\r\n"));
        QVERIFY(clipboardData(QStringLiteral("text/html")).startsWith("<html><body>"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8("<html><body>\r\nAb café\r\n</body></html>"));

        // Without a body the message is shown and only the text goes on; while the message is up
        // the clipboard still holds what it held.
        QGuiApplication::clipboard()->setText(QStringLiteral("held before"));
        QString heldDuringMessage;
        shell.host.whileMessageOpen = [&](const MessageRequest&) { heldDuringMessage = QGuiApplication::clipboard()->text(); };
        QVERIFY(putFilterOutputOnClipboard(nullptr, filter, "<p>no body</p>"));
        shell.host.whileMessageOpen = nullptr;
        QCOMPARE(shell.host.lastText(), std::string("HTML is not properly formatted. <body> or </body> missing."));
        QCOMPARE(heldDuringMessage, QStringLiteral("held before"));
        QCOMPARE(formatsOnClipboard(), QStringList{"text/plain"});
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("<p>no body</p>"));
    }

    // The sample's RTF export goes on as rich text (its plain text as text, not the RTF source),
    // 7-bit as word processors read it; the sample's HTML page goes on as HTML.
    void theSampleExportAndPageGoOnAsRichTextAndHtml() {
        // The export writes the portrait into the source directory's scratch folder: a copy's.
        QTemporaryDir source;
        ShellFixture shell(sourceCopy(source));
        {
            auto key = openProgramKey();
            writeSetting(key.get(), setting::AskForFilters, 0);
        }
        SheetWindow* window = openSample("Examples/Dravik/wenna_ash.chr");
        QVERIFY(window);
        window->sheet()->filter = "dravik_export.flt";
        QVERIFY(shell.frame->onCommand(CmdFilterCopy));
        QStringList formats = formatsOnClipboard();
        for (const QString& format : {RtfFormat, QStringLiteral("text/rtf"), QStringLiteral("application/rtf")})
            QVERIFY2(formats.contains(format), qPrintable(formats.join(QLatin1Char(' '))));
        QByteArray rtf = clipboardData(QStringLiteral("text/rtf"));
        QVERIFY(rtf.startsWith("{\\rtf1"));
        QVERIFY(std::all_of(rtf.begin(), rtf.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
        QString text = QGuiApplication::clipboard()->text();
        QVERIFY2(text.contains(QLatin1String("Wenna Ash")), qPrintable(text.left(200)));
        QVERIFY(!text.contains(QLatin1String("\\rtf")) && !text.contains(QLatin1String("pngblip")));

        window->sheet()->filter = "dravik_page.flt";
        QVERIFY(shell.frame->onCommand(CmdFilterCopy));
        QVERIFY(formatsOnClipboard().contains(HtmlFormat));
        QVERIFY(clipboardData(QStringLiteral("text/html")).contains("<h1>Wenna Ash</h1>"));
        QVERIFY(pastedFragment(clipboardData(HtmlFormat)).contains("<h1>Wenna Ash</h1>"));
        QVERIFY2(shell.host.messages.empty(), shell.host.messages.empty() ? "" : shell.host.messages[0].text.c_str());
    }

    void filterCopyRunsTheSheetsFilterInTheTemporaryFolder() {
        // The filter goes into the source directory and writes into its scratch folder: a copy's.
        QTemporaryDir source;
        ShellFixture shell(sourceCopy(source));
        {
            auto key = openProgramKey();
            writeSetting(key.get(), setting::AskForFilters, 0);
        }
        QTemporaryDir folder;
        SheetWindow* window = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(window);
        QString filterPath = writeFilter(folder, "copy.flt",
                                         "@gamesystem Dravik\n@clipformat HTML Format\n<html><body>\n"
                                         "<b>%@Lantern Sheet.CharName%</b>\n"
                                         "@writepicture Lantern Sheet.Portrait, png, binary, 'copied.png'\n</body></html>\n");
        QVERIFY(!filterPath.isEmpty());
        // A sheet names its filter inside the data folder.
        QString inData = QDir(QString::fromStdString(sourceDirectory())).filePath(QStringLiteral("filter_copy_test.flt"));
        QFile::remove(inData);
        QVERIFY(QFile::copy(filterPath, inData));
        window->sheet()->filter = "filter_copy_test.flt";
        std::string before = currentDirectory();
        QGuiApplication::clipboard()->setText(QStringLiteral("old"));

        QVERIFY(shell.frame->onCommand(CmdFilterCopy));
        QCOMPARE(pastedFragment(clipboardData(HtmlFormat)), QByteArray("<b>Osric Fenmoor</b>\r\n"));
        QCOMPARE(currentDirectory(), before);
        QVERIFY(shell.host.messages.empty());
        QVERIFY(QFileInfo(QDir(QString::fromStdString(getTempFolder())).filePath("copied.png")).isFile());
        QFile::remove(QDir(QString::fromStdString(getTempFolder())).filePath("copied.png"));
        QFile::remove(inData);

        // A sheet without a copy filter asks for one first; Cancel leaves the clipboard alone.
        window->sheet()->filter = std::string();
        QGuiApplication::clipboard()->setText(QStringLiteral("old"));
        QString asked;
        whenModalShows([&asked](QDialog* dialog) {
            asked = dialog->objectName();
            dialog->reject();
        });
        QVERIFY(shell.frame->onCommand(CmdFilterCopy));
        QCOMPARE(asked, QStringLiteral("GetFiltersDlg"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("old"));
    }
};

QTEST_MAIN(FilterCopyTest)
#include "filter_copy_test.moc"
