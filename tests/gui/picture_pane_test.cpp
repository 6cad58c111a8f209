// Picture fields and the picture library, offscreen: the sample portrait drawn in its pane; the
// pane's paste, copy, delete, read and save with every kind; the library's search by keyword and
// synonym, its assignment to a field, a description edited and written back, and the library
// opened without a field. The pictures are made by the test, each under 1 KB.
#include <QtTest>

#include <QBuffer>
#include <QClipboard>
#include <QFileDialog>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPainter>

#include "base/message_style.h"
#include "base/registry_settings.h"
#include "gui/platform/gif_writer.h"
#include "gui/platform/picture_clipboard.h"
#include "gui/platform/picture_image.h"
#include "gui/media/picture_library.h"
#include "gui/media/picture_pane.h"
#include "gui/platform/command_ids.h"
#include "gui/print/paint/painter_canvas.h"
#include "media/picture_headers.h"
#include "media/pictures.h"
#include "screenshot_support.h"
#include "script/script_host.h"
#include "shell_test_support.h"

using namespace scrivan;
using namespace scrivan::test;

namespace {

// An 8 x 8 picture: a red square on blue.
QImage smallImage() {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(QColor(30, 60, 200));
    // The temporary painter is destroyed at the end of this statement, so painting is finished
    // before the image is returned. The square covers x and y from 2 to 5. The tests probe pixel
    // (3, 3), which is inside it and one pixel from its edge.
    QPainter(&image).fillRect(2, 2, 4, 4, QColor(220, 40, 30));
    return image;
}

// Encodes the small picture as the bytes of a file. GIF takes its own road through writeGif
// because Qt reads GIF but does not write it; when that writer fails, the result is empty.
QByteArray fileBytes(const char* format) {
    QByteArray data;
    if (qstrcmp(format, "GIF") == 0) {
        std::vector<uint8_t> bytes;
        if (writeGif(smallImage(), bytes) == ImagingOk)
            data = QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
        return data;
    }
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    smallImage().save(&buffer, format);
    return data;
}

// The name may hold folders, as in "Library/heron.png", so the parent path is made first. The
// QFile closes when the function returns, so the caller gets a path whose contents are already on
// disk.
QString writeFile(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes) {
    QString path = folder.filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// Builds the answer that a test queues for a file dialog. It has to be queued before the command
// that opens the dialog, since the command takes it while it runs. The filter index counts from 0
// and matters when saving, where it stands for BMP, JPEG, PNG or GIF in that order.
FileChoice chosen(const QString& path, int filterIndex = 0) {
    FileChoice choice;
    choice.paths.push_back(path.toStdString());
    choice.filterIndex = filterIndex;
    return choice;
}

// Makes a deep copy of the bytes, so a value taken before a command can still be compared after
// the pane's picture has been replaced.
QByteArray rawOf(const Picture& picture) {
    return QByteArray(reinterpret_cast<const char*>(picture.raw.data()), static_cast<qsizetype>(picture.raw.size()));
}

// The JPEG with an Exif block saying the orientation (1 to 8) put in front of its first segment.
QByteArray withOrientation(const QByteArray& jpeg, int orientation) {
    // The literal contains zero bytes, so its length has to be given; without the 24 the array
    // would end after "Exif". The number after it is little-endian, so the orientation goes first
    // as one byte and its zero bytes follow.
    QByteArray exif("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 24);
    exif += static_cast<char>(orientation);
    exif += QByteArray(3 + 4, '\0');  // the rest of the value, no next directory
    QByteArray segment("\xFF\xE1");
    // A JPEG segment's length is big-endian and counts its own two bytes but not the marker. Here
    // the block is 24 + 1 + 7 = 32 bytes, so the length is 34: a high byte of 0 and a low byte of
    // 34.
    segment += static_cast<char>((exif.size() + 2) >> 8);
    segment += static_cast<char>((exif.size() + 2) & 0xFF);
    // The first two bytes are the start marker, which must stay in front. Everything else in the
    // JPEG, its JFIF segment included, follows the new segment unchanged.
    return jpeg.left(2) + segment + exif + jpeg.mid(2);
}

// A library of four pictures and a description file.
struct Library {
    // The members below are constructed before this body runs, so the temporary folder already
    // exists here. moon.jpg lies outside the Library subfolder and has no line in the description
    // file, so its name never appears among the expected keywords or rows.
    Library() {
        writeFile(folder, QStringLiteral("Library/heron.png"), fileBytes("PNG"));
        writeFile(folder, QStringLiteral("Library/skiff.bmp"), fileBytes("BMP"));
        writeFile(folder, QStringLiteral("Library/lantern.gif"), fileBytes("GIF"));
        writeFile(folder, QStringLiteral("moon.jpg"), fileBytes("JPEG"));
        // File names are relative to the library folder and use forward slashes. The synonym line
        // joins "boat" to "skiff" and "punt", which lets a search find skiff.bmp although its own
        // keywords are just skiff and river.
        description = writeFile(folder, QStringLiteral("test.pdsc"),
                                "[Synonyms]\r\nboat: skiff punt\r\n\r\n[Files]\r\n"
                                "Library/heron.png: heron marsh\r\n"
                                "Library/skiff.bmp: skiff river\r\n"
                                "Library/lantern.gif: lantern night\r\n");
        setLibraryFolder(folder.path().toStdString());
    }
    // Deletes the pictures and the description file when the Library goes out of scope, so a test
    // must read the written description back while its Library is still alive.
    QTemporaryDir folder;
    QString description;
};

// Gives null when the id belongs to something other than a list. The callers use the result
// without a check, so the id must name a list control.
QListWidget* listOf(DialogObject* dialog, int id) { return qobject_cast<QListWidget*>(dialog->getItem(id)); }
QString textOf(DialogObject* dialog, int id) { return dialog->getItemText(id); }

// Returns copies of the row texts from top to bottom. Tests fill a variable outside the dialog's
// action with them and compare it once the dialog is gone.
QStringList rowsOf(QListWidget* list) {
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    return rows;
}

// Runs the action on the Picture Search dialog once it shows.
void whenSearchShows(std::function<void(PictureSearch*)> action) {
    // Must be called before the dialog is opened, because opening it blocks until it closes. The
    // action is captured by value since it runs after this function has returned. An unexpected
    // dialog is rejected, so the test goes on and fails at its later checks instead of waiting.
    // The action itself has to bring about the closing, by a command such as 1 or 2 or by a choice
    // under Browse.
    whenModalShows([action](QDialog* dialog) {
        auto* search = qobject_cast<PictureSearch*>(dialog);
        if (!search) {
            dialog->reject();
            return;
        }
        action(search);
    });
}

// Sends real key events instead of setting the text, so the dialog reacts as it does to a user,
// for example by moving through the keyword list. Clearing first means a second call replaces the
// query and does not add to it.
void typeQuery(PictureSearch* search, const char* text) {
    auto* query = qobject_cast<QLineEdit*>(search->getItem(PsQuery));
    query->setFocus();
    query->clear();
    QTest::keyClicks(query, QString::fromLatin1(text));
}

}  // namespace

// Qt Test runs each private slot as a test of its own. The class has no data members, and the
// tests that need a sheet or the frame build a ShellFixture first, so nothing passes between them
// through the class. The clipboard is shared by the whole program, however, so a test that depends
// on it sets or clears it first. QVERIFY and QCOMPARE return just from the function they stand in;
// inside a dialog's lambda they end the lambda, not the test.
class PicturePaneTest : public QObject {
    Q_OBJECT
private slots:
    void theSamplePortraitShowsInItsPane() {
        ShellFixture shell;
        SheetWindow* sheet = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(sheet);
        auto* pane = controlNamed<PicturePane>(sheet, "Portrait");
        QVERIFY(pane);
        QVERIFY(pane->field());
        const Picture& portrait = pane->field()->picture;
        QCOMPARE(portrait.kind, static_cast<int32_t>(PicturePng));
        QCOMPARE(portrait.width, 40);
        QCOMPARE(portrait.height, 48);
        QImage shown = pane->grab().toImage();
        QRect client = pane->contentsRect();
        // Computes the rectangle the picture should occupy inside the pane, relative to the
        // contents rectangle. The probe below maps a picture point into it, multiplying before
        // dividing to keep integer precision: in a box 80 wide, picture column 20 of 40 lands at
        // 80 * 20 / 40 = 40.
        PictureBox box = fitPictureBox(40, 48, client.width(), client.height(), false, true);
        // The middle of the face, a flat colour of the drawing, lies where the face is drawn.
        QPoint face(client.left() + box.x + box.width * 20 / 40, client.top() + box.y + box.height * 21 / 48);
        // The grabbed image is measured in device pixels while the point is in widget units, so
        // the point is scaled by the device pixel ratio. At a ratio of 2 the unscaled point would
        // hit another part of the drawing.
        QCOMPARE(QColor(shown.pixel(face * shown.devicePixelRatio())), QColor(200, 170, 140));
        saveScreenshot(sheet, QStringLiteral("portrait_field"));
    }

    void copyDeleteAndPasteGiveTheSameBytesBack() {
        ShellFixture shell;
        SheetWindow* sheet = openSample("Examples/Dravik/osric_fenmoor.chr");
        auto* pane = controlNamed<PicturePane>(sheet, "Portrait");
        QVERIFY(pane);
        QByteArray original = rawOf(pane->field()->picture);
        QVERIFY(pane->onCommand(CmdCopyPicture));
        const QMimeData* data = QApplication::clipboard()->mimeData();
        QVERIFY(data->hasImage());
        // Copying puts the untouched file bytes under a private type beside the ordinary image.
        // Those bytes let the paste at the end give back an identical picture; the image alone
        // would come back as a bitmap.
        QCOMPARE(data->data(pictureMimeType("QRPNG")), original);
        QVERIFY(!isModified(sheet->sheet()));

        QVERIFY(pane->onCommand(CmdDeletePicture));
        QVERIFY(!pane->field()->picture.holdsPicture());
        QVERIFY(isModified(sheet->sheet()));
        QVERIFY(!pane->commandEnabled(CmdCopyPicture));
        QVERIFY(!pane->commandEnabled(CmdSavePictureAs));
        // Clears the mark left by the first delete, so that the next check sees just what a delete
        // on an empty field does.
        markModified(sheet->sheet(), 0);
        QVERIFY(pane->onCommand(CmdDeletePicture));  // nothing to delete: nothing changes
        QVERIFY(!isModified(sheet->sheet()));

        // Deleting the field's picture leaves the clipboard alone, so the earlier copy can still
        // be pasted.
        QVERIFY(pane->commandEnabled(CmdPastePicture));
        QVERIFY(pane->onCommand(CmdPastePicture));
        QCOMPARE(rawOf(pane->field()->picture), original);
        QVERIFY(isModified(sheet->sheet()));
    }

    void pasteNeedsABitmapAndAFailedPasteKeepsThePicture() {
        ShellFixture shell;
        SheetWindow* sheet = openSample("Examples/Dravik/osric_fenmoor.chr");
        auto* pane = controlNamed<PicturePane>(sheet, "Portrait");
        QByteArray original = rawOf(pane->field()->picture);
        auto* privateOnly = new QMimeData;
        privateOnly->setData(pictureMimeType("QRJPEG"), fileBytes("JPEG"));
        // The clipboard takes ownership of the mime data, so the test does not delete it. The
        // private bytes alone do not enable Paste; there must also be an image, or a file under a
        // public type such as image/jpeg.
        QApplication::clipboard()->setMimeData(privateOnly);
        QVERIFY(!pane->commandEnabled(CmdPastePicture));

        auto* broken = new QMimeData;
        broken->setData(pictureMimeType("QRPNG"), QByteArray("\x89PNG\r\n\x1a\n-broken-"));
        // The valid image is what enables Paste. The paste itself goes to the private bytes first,
        // and when these cannot be read it reports an error and does not fall back on the image.
        // Broken bytes under a public type behave differently: there the image is used.
        broken->setImageData(smallImage());
        QApplication::clipboard()->setMimeData(broken);
        QVERIFY(pane->commandEnabled(CmdPastePicture));
        // The command returns true although the paste fails. The result says that the command was
        // handled, so failure has to be checked through the message, the kept bytes and the
        // modified mark.
        QVERIFY(pane->onCommand(CmdPastePicture));
        QCOMPARE(QString::fromStdString(shell.host.lastText()), QStringLiteral("Unable to get image from clipboard"));
        QCOMPARE(rawOf(pane->field()->picture), original);
        QVERIFY(!isModified(sheet->sheet()));

        QApplication::clipboard()->setImage(smallImage());  // a plain image becomes a packed bitmap
        QVERIFY(pane->onCommand(CmdPastePicture));
        QCOMPARE(pane->field()->picture.kind, static_cast<int32_t>(PictureBmp));
        QCOMPARE(pane->field()->picture.width, 8);
        QCOMPARE(decodePicture(pane->field()->picture).pixelColor(3, 3), QColor(220, 40, 30));
    }

    void theMenuOffersWhatTheFieldAllows() {
        ShellFixture shell;
        SheetWindow* sheet = openSample("Examples/Dravik/osric_fenmoor.chr");
        auto* pane = controlNamed<PicturePane>(sheet, "Portrait");
        // An empty clipboard makes the state of the Paste entry predictable: it is listed in the
        // menu but missing from the enabled entries.
        QApplication::clipboard()->clear();
        // The menu comes back with its entries already enabled or disabled for the present field
        // and clipboard. It belongs to the caller, which deletes it at the end of the test.
        QMenu* menu = pane->createMenu();
        QStringList texts;
        QStringList enabled;
        for (QAction* action : menu->actions()) {
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
            if (!action->isSeparator() && action->isEnabled())
                enabled << action->text();
        }
        QCOMPARE(texts, (QStringList{"&Paste Picture", "&Copy Picture", "&Delete Picture", "-", "&Read File...",
                                     "Picture &Library...", "-", "&Save Picture As..."}));
        QCOMPARE(enabled, (QStringList{"&Copy Picture", "&Delete Picture", "&Read File...", "Picture &Library...",
                                       "&Save Picture As..."}));
        // popup returns at once, whereas exec would wait for a choice. The events are then
        // processed so that the menu is painted before the screenshot.
        menu->popup(pane->mapToGlobal(pane->rect().center()));
        QCoreApplication::processEvents();
        saveScreenshot(menu, QStringLiteral("picture_pane_menu"));
        menu->close();
        delete menu;
    }

    void readsAndSavesEveryKind() {
        ShellFixture shell;
        SheetWindow* sheet = openSample("Examples/Dravik/osric_fenmoor.chr");
        auto* pane = controlNamed<PicturePane>(sheet, "Portrait");
        QTemporaryDir folder;
        struct Kind {
            const char* format;
            const char* name;
            int kind;
            int saveFilter;  // BMP, JPEG, PNG, GIF
        } kinds[] = {{"BMP", "a.bmp", PictureBmp, 0}, {"JPEG", "a.jpg", PictureJpeg, 1},
                     {"PNG", "a.png", PicturePng, 2}, {"GIF", "a.gif", PictureGif, 3}};
        for (const Kind& k : kinds) {
            QByteArray bytes = fileBytes(k.format);
            // Guards the loop against an encoder that wrote nothing, and holds the pictures to the
            // size limit the tests set themselves.
            QVERIFY2(!bytes.isEmpty() && bytes.size() < 1024, k.format);
            shell.host.queueFileChoice(chosen(writeFile(folder, QString::fromLatin1(k.name), bytes)));
            markModified(sheet->sheet(), 0);
            QVERIFY(pane->onCommand(CmdReadPictureFile));
            QCOMPARE(pane->field()->picture.kind, static_cast<int32_t>(k.kind));
            QCOMPARE(pane->field()->picture.width, 8);
            QVERIFY(isModified(sheet->sheet()));
            // Saves the picture just read in each of the four kinds, 16 pairs in all. The pane's
            // own picture stays as it was read, so each save starts from kind k and not from the
            // result of the save before it.
            for (const Kind& target : kinds) {
                // The chosen name has no extension, so the filter decides the format and the
                // program adds the extension. Reading a PNG and saving with filter 3 has to give
                // "saved_PNG_as.gif".
                QString saved = folder.filePath(QStringLiteral("saved_%1_as").arg(QLatin1String(k.format)));
                shell.host.queueFileChoice(chosen(saved, target.saveFilter));
                QVERIFY(pane->onCommand(CmdSavePictureAs));
                QString written = saved + QLatin1Char('.') + QString::fromLatin1(std::string(pictureExtension(target.kind)).c_str());
                QImageReader reader(written);
                QCOMPARE(reader.format(), QByteArray(target.format).toLower());
                QImage image = reader.read();
                QCOMPARE(image.size(), QSize(8, 8));
                QColor red = image.pixelColor(3, 3);
                // The loss counts on either side: a JPEG saved as PNG still carries the errors of
                // its first encoding. Between the other three kinds the colour must be exact.
                int slack = k.kind == PictureJpeg || target.kind == PictureJpeg ? 40 : 0;  // JPEG is lossy
                QVERIFY2(std::abs(red.red() - 220) <= slack && std::abs(red.green() - 40) <= slack &&
                             std::abs(red.blue() - 30) <= slack,
                         qPrintable(red.name()));
                QFile::remove(written);
            }
        }
        // After the loop the pane holds the last kind read, the GIF. The next file starts with the
        // PNG signature but has no valid contents, so it must be refused and the GIF kept.
        QByteArray before = rawOf(pane->field()->picture);
        shell.host.queueFileChoice(chosen(writeFile(folder, QStringLiteral("bad.png"), "\x89PNG\r\n\x1a\nnot really")));
        QVERIFY(pane->onCommand(CmdReadPictureFile));
        QCOMPARE(QString::fromStdString(shell.host.lastText()),
                 QStringLiteral("Cannot read image file '%1'").arg(folder.filePath(QStringLiteral("bad.png"))));
        QCOMPARE(rawOf(pane->field()->picture), before);
        // A choice with an error number and no path stands for a file dialog that itself failed.
        // It is reported by its number, with a different message from that for a file that cannot
        // be read.
        FileChoice failed;
        failed.error = 5;
        shell.host.queueFileChoice(failed);
        QVERIFY(pane->onCommand(CmdReadPictureFile));
        QCOMPARE(QString::fromStdString(shell.host.lastText()), QStringLiteral("Can't open picture file (5)."));
    }

    // A camera's JPEG begins with an Exif block instead of JFIF, and a CMYK one with Adobe's: both
    // are taken and shown in their colours.
    void cameraAndCmykJpegsShow() {
        ShellFixture shell;
        SheetWindow* sheet = openSample("Examples/Dravik/osric_fenmoor.chr");
        auto* pane = controlNamed<PicturePane>(sheet, "Portrait");
        QTemporaryDir folder;
        QByteArray jfif = fileBytes("JPEG");
        QVERIFY(jfif.startsWith("\xFF\xD8\xFF\xE0"));
        // Finds the first byte after the JFIF segment. The start marker and the segment marker
        // take 4 bytes, and the big-endian length at bytes 4 and 5 counts itself, so a length of
        // 16 gives 4 + 16 = 20. The casts keep bytes above 127 from turning negative.
        int app0 = 4 + ((static_cast<uchar>(jfif[4]) << 8) | static_cast<uchar>(jfif[5]));
        const char tiff[] = "Exif\0\0II*\0\x08\0\0\0\0\0\0\0\0\0";  // an empty first directory
        // Replaces the JFIF segment with an Exif one. The block is 20 bytes, so the segment length
        // is 22, which is 0x16. Both pieces containing zero bytes are given explicit sizes, since
        // they would otherwise be cut at the first zero.
        QByteArray exif = QByteArray("\xFF\xD8\xFF\xE1") + QByteArray("\0\x16", 2) + QByteArray(tiff, 20) + jfif.mid(app0);
        QFile cmyk(QStringLiteral(SCRIVAN_FIXTURES "/pictures/cmyk_red.jpg"));
        QVERIFY(cmyk.open(QIODevice::ReadOnly));
        struct Case { QString name; QByteArray bytes; QColor colour; } cases[] = {
            {QStringLiteral("camera.jpg"), exif, QColor(220, 40, 30)},
            {QStringLiteral("cmyk.jpg"), cmyk.readAll(), QColor(255, 0, 0)},
        };
        for (const Case& c : cases) {
            shell.host.queueFileChoice(chosen(writeFile(folder, c.name, c.bytes)));
            QVERIFY(pane->onCommand(CmdReadPictureFile));
            // The field keeps the bytes exactly as they were in the file; colour conversion
            // happens when the picture is decoded, not when it is read.
            QCOMPARE(rawOf(pane->field()->picture), c.bytes);
            QCOMPARE(pane->field()->picture.kind, static_cast<int32_t>(PictureJpeg));
            QImage image = decodePicture(pane->field()->picture);
            QCOMPARE(image.size(), QSize(8, 8));
            QColor shown = image.pixelColor(3, 3);
            QVERIFY2(std::abs(shown.red() - c.colour.red()) <= 40 && std::abs(shown.green() - c.colour.green()) <= 40 &&
                         std::abs(shown.blue() - c.colour.blue()) <= 40,
                     qPrintable(c.name + QLatin1Char(' ') + shown.name()));
        }
    }

    // A photo whose Exif orientation turns or mirrors it is shown in its pane and drawn on paper
    // as it is meant to be seen, in each of the eight orientations; its bytes are kept as read and
    // the record's width and height are those seen.
    void photosStandAsTheirOrientationSays() {
        ShellFixture shell;
        SheetWindow* sheet = openSample("Examples/Dravik/osric_fenmoor.chr");
        auto* pane = controlNamed<PicturePane>(sheet, "Portrait");
        QVERIFY(pane);
        QTemporaryDir folder;
        // Stored 32 x 16 in four grey quarters: top left A, top right B, bottom left C, bottom right D.
        const int A = 0, B = 85, C = 170, D = 255;
        QImage stored(32, 16, QImage::Format_RGB32);
        for (auto [x, y, grey] : {std::tuple{0, 0, A}, {16, 0, B}, {0, 8, C}, {16, 8, D}})
            QPainter(&stored).fillRect(x, y, 16, 8, QColor(grey, grey, grey));
        QByteArray plain;
        QBuffer buffer(&plain);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "JPEG");
        // Top quality keeps the greys near their stored values. They are 85 apart, while the
        // checks below allow a difference of 24, so one quarter cannot pass for another.
        writer.setQuality(100);
        QVERIFY(writer.write(stored));
        // Gives the size and three corners as seen after turning. Orientations 5 to 8 swap the
        // sides, so 32 x 16 becomes 16 x 32. With orientation 6 the stored picture is turned
        // clockwise: its bottom left C comes to the top left, its top left A to the top right and
        // its bottom right D to the bottom left. Three corners are enough to tell the eight cases
        // apart.
        struct Case {
            int orientation;
            QSize seen;
            int topLeft, topRight, bottomLeft;
        } cases[] = {
            {1, {32, 16}, A, B, C}, {2, {32, 16}, B, A, D}, {3, {32, 16}, D, C, B}, {4, {32, 16}, C, D, A},
            {5, {16, 32}, A, C, B}, {6, {16, 32}, C, A, D}, {7, {16, 32}, D, B, C}, {8, {16, 32}, B, D, A},
        };
        for (const Case& c : cases) {
            QByteArray photo = withOrientation(plain, c.orientation);
            QString name = QStringLiteral("photo%1.jpg").arg(c.orientation);
            shell.host.queueFileChoice(chosen(writeFile(folder, name, photo)));
            QVERIFY(pane->onCommand(CmdReadPictureFile));
            const Picture& picture = pane->field()->picture;
            QCOMPARE(rawOf(picture), photo);
            // The record already has the turned size, although the bytes compared above still hold
            // the stored one. Code that lays the picture out can therefore use width and height as
            // they are.
            QCOMPARE(QSize(picture.width, picture.height), c.seen);

            // On screen: drawn at its own size in the middle of the pane.
            QImage shown = pane->grab().toImage();
            QRect client = pane->contentsRect();
            PictureBox box = fitPictureBox(c.seen.width(), c.seen.height(), client.width(), client.height(), false, true);
            QPoint origin = client.topLeft() + QPoint(box.x, box.y);
            // On paper: the page painter fits it into a box of its size.
            QImage page(c.seen, QImage::Format_RGB32);
            page.fill(Qt::red);
            {
                // The inner block ends the painter before the page's pixels are read.
                QPainter painter(&page);
                PainterCanvas canvas(&painter, 96, 96);
                canvas.drawPicture({"", &picture, DeviceRect{0, 0, c.seen.width(), c.seen.height()}, true, false});
            }
            // The probes lie in the middle of each quarter, away from the edges where JPEG may
            // blur the greys. For orientation 6 the size is 16 x 32, so the top right probe is at
            // (12, 8) and must be near A, which is 0.
            int w = c.seen.width(), h = c.seen.height();
            const std::pair<QPoint, int> points[] = {
                {{w / 4, h / 4}, c.topLeft}, {{3 * w / 4, h / 4}, c.topRight}, {{w / 4, 3 * h / 4}, c.bottomLeft}};
            for (const auto& [at, grey] : points) {
                int onScreen = qGray(shown.pixel((origin + at) * shown.devicePixelRatio()));
                int onPaper = qGray(page.pixel(at));
                QVERIFY2(std::abs(onScreen - grey) <= 24 && std::abs(onPaper - grey) <= 24,
                         qPrintable(QStringLiteral("orientation %1 at %2,%3: screen %4, paper %5, wanted %6")
                                        .arg(c.orientation).arg(at.x()).arg(at.y()).arg(onScreen).arg(onPaper).arg(grey)));
            }
        }

        // The tour's camera photo: taken upright, stored turned with orientation 6; it shows upright.
        QString fixture = QStringLiteral(SCRIVAN_FIXTURES "/pictures/camera_rot6.jpg");
        shell.host.queueFileChoice(chosen(fixture));
        QVERIFY(pane->onCommand(CmdReadPictureFile));
        const Picture& camera = pane->field()->picture;
        QFile file(fixture);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(rawOf(camera), file.readAll());
        // The record and the decoded image agree on the upright size, while the bytes compared
        // above are still those of the turned photo.
        QCOMPARE(QSize(camera.width, camera.height), QSize(48, 64));
        QImage upright = decodePicture(camera);
        QCOMPARE(upright.size(), QSize(48, 64));
        // The arrow's head is at the top: dark in the middle near the top, the sky beside it.
        QVERIFY(qGray(upright.pixel(24, 12)) < 80);
        QVERIFY(qGray(upright.pixel(6, 12)) > 150);
        QVERIFY(qGray(upright.pixel(24, 56)) < 80);
        saveScreenshot(sheet, QStringLiteral("portrait_camera_photo"));
    }

    // A picture larger than the program decodes is refused with its size and the limit, on each
    // road that reads a picture file or pastes one; the old picture stays.
    void aPictureTooLargeSaysSoAndTheLimit() {
        ShellFixture shell;
        SheetWindow* sheet = openSample("Examples/Dravik/osric_fenmoor.chr");
        auto* pane = controlNamed<PicturePane>(sheet, "Portrait");
        QByteArray before = rawOf(pane->field()->picture);
        QTemporaryDir folder;
        // All three sizes stay under 65535 on a side, so it is the number of pixels that rules
        // them out. The last is just past the limit: 8193 x 8193 is 67,125,249, which is 16,385
        // more than 67,108,864.
        for (auto [width, height] : {std::pair{10000, 10000}, {20000, 20000}, {8193, 8193}}) {
            // A small JPEG whose frame header says the size: nothing is decoded to refuse it.
            QByteArray bytes = fileBytes("JPEG");
            // Finds the frame header by its marker. Two bytes of marker, two of length and one of
            // sample precision come before the height at offset 5, and the width follows at offset
            // 7, both big-endian. For 8193, which is 0x2001, the bytes written are 0x20 and 0x01.
            int sof = static_cast<int>(bytes.indexOf("\xFF\xC0"));
            QVERIFY(sof > 0);
            bytes[sof + 5] = static_cast<char>(height >> 8);
            bytes[sof + 6] = static_cast<char>(height & 0xFF);
            bytes[sof + 7] = static_cast<char>(width >> 8);
            bytes[sof + 8] = static_cast<char>(width & 0xFF);
            QString path = writeFile(folder, QStringLiteral("big%1.jpg").arg(width), bytes);
            QString said = QStringLiteral("The picture '%1' is too large to read: %2 x %3 pixels. A picture may have at "
                                          "most 67,108,864 pixels (8192 x 8192) and 65535 on a side.")
                               .arg(path).arg(width).arg(height);
            shell.host.queueFileChoice(chosen(path));
            QVERIFY(pane->onCommand(CmdReadPictureFile));
            QCOMPARE(QString::fromStdString(shell.host.lastText()), said);
            QCOMPARE(rawOf(pane->field()->picture), before);
            Picture picture;
            std::string tooLarge;
            // The loading function shows no message of its own here: it returns false and hands
            // the same wording to its caller through the last argument.
            QVERIFY(!loadDecodedPictureFile(path.toStdString(), picture, &tooLarge));
            QCOMPARE(QString::fromStdString(tooLarge), said);

            // Offered by another program as a JPEG file.
            auto* offered = new QMimeData;
            offered->setData(QStringLiteral("image/jpeg"), bytes);
            QApplication::clipboard()->setMimeData(offered);
            QVERIFY(pane->onCommand(CmdPastePicture));
            // The wording is the same except that the quoted path becomes "on the clipboard".
            // replace changes the string it is called on, so it works on a copy of the expected
            // text.
            QCOMPARE(QString::fromStdString(shell.host.lastText()),
                     QString(said).replace(QStringLiteral("'%1'").arg(path), QStringLiteral("on the clipboard")));
            QCOMPARE(rawOf(pane->field()->picture), before);
        }
    }

    // Another program's picture offered as a JPEG, PNG or GIF file keeps those bytes when pasted
    // into the pane (and enables its Paste) or a template instead of becoming a bitmap.
    void aPictureFileOnTheClipboardIsPastedAsItsBytes() {
        ShellFixture shell;
        SheetWindow* sheet = openSample("Examples/Dravik/osric_fenmoor.chr");
        auto* pane = controlNamed<PicturePane>(sheet, "Portrait");
        for (auto [type, format, kind] : {std::tuple{"image/jpeg", "JPEG", PictureJpeg}, {"image/png", "PNG", PicturePng},
                                          {"image/gif", "GIF", PictureGif}}) {
            QByteArray bytes = fileBytes(format);
            auto* offered = new QMimeData;
            offered->setData(QString::fromLatin1(type), bytes);
            QApplication::clipboard()->setMimeData(offered);
            QVERIFY2(pane->commandEnabled(CmdPastePicture), type);
            QVERIFY(pane->onCommand(CmdPastePicture));
            QCOMPARE(pane->field()->picture.kind, static_cast<int32_t>(kind));
            QCOMPARE(rawOf(pane->field()->picture), bytes);
            Picture pasted;  // the template editor's paste
            // The clipboard owns the mime data, but the pointer stays usable here because nothing
            // has replaced the clipboard's contents since it was set.
            QVERIFY(holdsPictureData(offered));
            QVERIFY(pastePictureFrom(offered, pasted));
            QCOMPARE(rawOf(pasted), bytes);
        }
        // Bytes under such a type that are no picture give way to the image beside them.
        auto* broken = new QMimeData;
        broken->setData(QStringLiteral("image/jpeg"), QByteArray("\xFF\xD8\xFF\xE0-not-a-picture"));
        broken->setImageData(smallImage());
        QApplication::clipboard()->setMimeData(broken);
        QVERIFY(pane->onCommand(CmdPastePicture));
        // A bitmap shows that the image beside the bytes was used. This fallback applies to the
        // public type; unreadable bytes under the program's private type make the paste fail.
        QCOMPARE(pane->field()->picture.kind, static_cast<int32_t>(PictureBmp));
    }

    void aTypedExtensionDecidesTheSavedFormat() {
        ShellFixture shell;
        SheetWindow* sheet = openSample("Examples/Dravik/osric_fenmoor.chr");
        auto* pane = controlNamed<PicturePane>(sheet, "Portrait");
        QTemporaryDir folder;
        // A known extension in the typed name wins over the filter, in upper or lower case, and
        // the name is written as typed: "b.JPG" with the PNG filter becomes a JPEG. Without an
        // extension the filter's is added, so "f" becomes "f.gif". An unknown one such as
        // ".portrait" is left on the name, and the filter decides the format.
        struct Case {
            const char* typed;
            int saveFilter;  // BMP, JPEG, PNG, GIF
            const char* written;
            QByteArray magic;
        };
        const QByteArray bmp("BM"), jpeg("\xff\xd8\xff"), png("\x89PNG"), gif("GIF8");
        for (const Case& c : {Case{"a.gif", 0, "a.gif", gif}, Case{"b.JPG", 2, "b.JPG", jpeg},
                              Case{"c.jpeg", 0, "c.jpeg", jpeg}, Case{"d.png", 3, "d.png", png},
                              Case{"e.bmp", 2, "e.bmp", bmp}, Case{"f", 3, "f.gif", gif},
                              Case{"g.portrait", 1, "g.portrait", jpeg}}) {
            shell.host.queueFileChoice(chosen(folder.filePath(QString::fromLatin1(c.typed)), c.saveFilter));
            QVERIFY(pane->onCommand(CmdSavePictureAs));
            QFile written(folder.filePath(QString::fromLatin1(c.written)));
            QVERIFY2(written.open(QIODevice::ReadOnly), c.typed);
            // Compares the first bytes of the file, because the name alone would not show which
            // format was really written.
            QVERIFY2(written.read(c.magic.size()) == c.magic, c.typed);
        }
        // Seven cases must leave exactly seven files. One more would mean that a save also wrote
        // under a second name, for instance with an extension added to one already typed.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), qsizetype(7));
    }

    void aPictureCutShortIsRefusedAndTheOldOneKept() {
        ShellFixture shell;
        SheetWindow* sheet = openSample("Examples/Dravik/osric_fenmoor.chr");
        auto* pane = controlNamed<PicturePane>(sheet, "Portrait");
        QByteArray before = rawOf(pane->field()->picture);
        QVERIFY(!before.isEmpty());
        // The header and the first bytes of the pixel data: the size reads, the pixels do not.
        QImage noisy(64, 64, QImage::Format_RGB32);
        // The uneven pattern compresses badly, so the pixel data makes up most of the PNG and a
        // cut at half its length falls inside that data.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                noisy.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x + y * 53) % 256));
        QByteArray whole;
        QBuffer buffer(&whole);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(noisy.save(&buffer, "PNG"));
        QByteArray cut = whole.left(whole.size() / 2);
        Picture header;
        // Checks the condition the test rests on: reading the header alone accepts the cut file
        // and finds its width. The refusals below must therefore come from decoding the pixels,
        // not from a bad header.
        QVERIFY(readPictureBody(std::vector<uint8_t>(cut.begin(), cut.end()), header));
        QCOMPARE(header.width, 64);

        QTemporaryDir folder;
        QString path = writeFile(folder, QStringLiteral("cut.png"), cut);
        shell.host.queueFileChoice(chosen(path));
        markModified(sheet->sheet(), 0);
        QVERIFY(pane->onCommand(CmdReadPictureFile));
        QCOMPARE(QString::fromStdString(shell.host.lastText()), QStringLiteral("Cannot read image file '%1'").arg(path));
        QCOMPARE(rawOf(pane->field()->picture), before);
        QVERIFY(!isModified(sheet->sheet()));

        auto* pasted = new QMimeData;
        pasted->setData(pictureMimeType("QRPNG"), cut);
        // The good image beside the cut bytes must not be used: the paste fails and leaves both
        // the old picture and the modified mark alone.
        pasted->setImageData(smallImage());
        QApplication::clipboard()->setMimeData(pasted);
        QVERIFY(pane->onCommand(CmdPastePicture));
        QCOMPARE(QString::fromStdString(shell.host.lastText()), QStringLiteral("Unable to get image from clipboard"));
        QCOMPARE(rawOf(pane->field()->picture), before);
        QVERIFY(!isModified(sheet->sheet()));
    }

    void aOneBitBitmapKeepsItsColoursAsJpeg() {
        ShellFixture shell;
        SheetWindow* sheet = openSample("Examples/Dravik/osric_fenmoor.chr");
        auto* pane = controlNamed<PicturePane>(sheet, "Portrait");
        QImage mono(8, 8, QImage::Format_Mono);
        // Index 0 is red and index 1 blue, and the fill uses index 0. If the conversion to JPEG
        // swapped the two entries the result would be blue, and if it ignored the table it would
        // be black or white; the bounds at the end reject all of these.
        mono.setColorTable({qRgb(200, 20, 20), qRgb(20, 20, 200)});
        mono.fill(0);
        QTemporaryDir folder;
        QString path = folder.filePath(QStringLiteral("mono.bmp"));
        QVERIFY(mono.save(path, "BMP"));
        shell.host.queueFileChoice(chosen(path));
        QVERIFY(pane->onCommand(CmdReadPictureFile));
        QCOMPARE(pane->field()->picture.bitsPerPixel, 1);
        shell.host.queueFileChoice(chosen(folder.filePath(QStringLiteral("mono.jpg")), 1));
        QVERIFY(pane->onCommand(CmdSavePictureAs));
        QColor red = QImage(folder.filePath(QStringLiteral("mono.jpg"))).pixelColor(4, 4);
        QVERIFY2(red.red() > 150 && red.blue() < 80, qPrintable(red.name()));
    }

    void theLibraryFindsBySynonymAndAssignsToTheField() {
        ShellFixture shell;
        Library library;
        SheetWindow* sheet = openSample("Examples/Dravik/osric_fenmoor.chr");
        auto* pane = controlNamed<PicturePane>(sheet, "Portrait");
        QStringList keywords, rows;
        QString status;
        // Set up before the command below, which does not return until the dialog closes. The
        // results go into the variables outside so that they can be compared afterwards; if the
        // action never ran they would still be empty and the comparisons would fail.
        whenSearchShows([&](PictureSearch* search) {
            keywords = rowsOf(listOf(search, PsKeywords));
            // Two letters are enough to move the keyword list to "boat". The search then finds
            // skiff.bmp through the synonym line, since "boat" is not among that picture's own
            // keywords.
            typeQuery(search, "bo");
            QCOMPARE(listOf(search, PsKeywords)->currentItem()->text(), QStringLiteral("boat"));
            search->dispatchCommand(PsSearch);
            rows = rowsOf(listOf(search, PsMatches));
            status = textOf(search, PsStatus);
            QCOMPARE(textOf(search, PsFileName), QStringLiteral("skiff.bmp"));
            auto* preview = search->findChild<PicturePreview*>();
            QVERIFY(preview->picture().holdsPicture());
            // Each list shows whether the keys are in it: its selection is drawn otherwise, and its
            // current row framed, with the focus than without.
            QApplication::setActiveWindow(search);
            QListWidget* lists[] = {listOf(search, PsKeywords), listOf(search, PsMatches)};
            // Each list is grabbed once with the focus and once after the other list, 1 - i, has
            // taken it. The waits let the focus change be processed before the grab.
            for (int i = 0; i < 2; ++i) {
                lists[i]->setFocus();
                QTRY_VERIFY_WITH_TIMEOUT(lists[i]->hasFocus(), test::HangGuardMs);
                QImage focused = lists[i]->viewport()->grab().toImage();
                lists[1 - i]->setFocus();
                QTRY_VERIFY_WITH_TIMEOUT(lists[1 - i]->hasFocus(), test::HangGuardMs);
                QImage unfocused = lists[i]->viewport()->grab().toImage();
                QVERIFY2(unfocused != focused, i ? "matches" : "keywords");
                QRect row = lists[i]->visualItemRect(lists[i]->currentItem());
                QVERIFY2(unfocused.pixelColor(row.left() + 1, row.center().y()) !=
                             lists[i]->palette().color(QPalette::Active, QPalette::Highlight),
                         i ? "matches" : "keywords");
            }
            // Command 1 is OK: it closes the dialog and puts the current match into the field.
            // Command 2 is Cancel.
            search->dispatchCommand(1);
        });
        QVERIFY(pane->onCommand(CmdPictureFromLibrary));
        // The keywords are sorted and listed once each, drawn from both sections of the
        // description file. "boat" and "punt" come from the synonym line alone, and "skiff"
        // appears once although it is in both.
        QCOMPARE(keywords, (QStringList{"boat", "heron", "lantern", "marsh", "night", "punt", "river", "skiff"}));
        QCOMPARE(rows, QStringList{"skiff.bmp: skiff river"});
        QCOMPARE(status, QStringLiteral("1 match found."));
        QCOMPARE(pane->field()->picture.kind, static_cast<int32_t>(PictureBmp));
        QCOMPARE(pane->field()->picture.width, 8);
        QVERIFY(isModified(sheet->sheet()));
    }

    void theSampleLibraryFindsItsDrawings() {
        ShellFixture shell;
        setLibraryFolder(sampleFile("Pictures").toStdString());
        QStringList rows;
        whenSearchShows([&](PictureSearch* search) {
            // A picture matches when it has either word, and those with more of the words come
            // first. In the rows expected below, marsh_moon.jpg has both and leads; the other
            // three have one each.
            typeQuery(search, "night water");
            search->dispatchCommand(PsSearch);
            rows = rowsOf(listOf(search, PsMatches));
            search->resize(620, 560);
            QCoreApplication::processEvents();
            saveScreenshot(search, QStringLiteral("picture_library_search"));
            search->dispatchCommand(2);
        });
        // Opens the library without a field. The call returns when the action has closed the
        // dialog, so the rows are filled in by the next line.
        openPictureLibrary(shell.frame.get());
        QCOMPARE(rows, (QStringList{"marsh_moon.jpg: moon marsh night water", "heron.png: heron marsh water",
                                    "lantern.gif: lantern night", "dravik_logo.png: logo lantern reeds night"}));
    }

    void browseOpensAFileWithAPreviewForTheField() {
        ShellFixture shell;
        Library library;
        SheetWindow* sheet = openSample("Examples/Dravik/osric_fenmoor.chr");
        auto* pane = controlNamed<PicturePane>(sheet, "Portrait");
        QString lantern = library.folder.filePath(QStringLiteral("Library/lantern.gif"));
        bool previewed = false;
        whenSearchShows([&](PictureSearch* search) {
            // Registered inside the action because the file dialog opens on top of the search
            // dialog. It has to be in place before the Browse command, which blocks while that
            // dialog is open.
            whenModalShows([&](QDialog* dialog) {
                auto* files = qobject_cast<QFileDialog*>(dialog);
                QVERIFY(files);
                QCOMPARE(files->windowTitle(), QStringLiteral("Browse Picture Library"));
                auto* preview = files->findChild<PicturePreview*>(QStringLiteral("Preview"));
                QVERIFY(preview);
                // Gives the file straight to the preview, so the check does not depend on when the
                // file dialog reports its selection.
                preview->setFile(lantern);
                previewed = preview->picture().kind == PictureGif;
                files->selectFile(lantern);
                // accept is a protected slot of QFileDialog, so it is called by name through the
                // meta-object.
                QMetaObject::invokeMethod(files, "accept");
            });
            // No OK follows: a file chosen under Browse goes into the field and ends the search
            // dialog too, which lets the command below return.
            search->dispatchCommand(PsBrowse);
        });
        QVERIFY(pane->onCommand(CmdPictureFromLibrary));
        QVERIFY(previewed);
        QCOMPARE(pane->field()->picture.kind, static_cast<int32_t>(PictureGif));
        QVERIFY(isModified(sheet->sheet()));
    }

    // A typed name with double quotes opens the file of that whole name.
    void browseOpensATypedNameWithQuotesWhole() {
        ShellFixture shell;
        Library library;
        SheetWindow* sheet = openSample("Examples/Dravik/osric_fenmoor.chr");
        auto* pane = controlNamed<PicturePane>(sheet, "Portrait");
        // QFileDialog takes double quotes in a typed name as marks around separate file names, so
        // a name that contains them would be read in pieces.
        QString quoted = library.folder.filePath(QStringLiteral("Library/Tom \"Two-Blades\" lantern.gif"));
        QVERIFY(QFile::copy(library.folder.filePath(QStringLiteral("Library/lantern.gif")), quoted));
        whenSearchShows([&](PictureSearch* search) {
            whenModalShows([&](QDialog* dialog) {
                auto* files = qobject_cast<QFileDialog*>(dialog);
                QVERIFY(files);
                files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(quoted);
                // The dialog's own reading finds no such file: its message is closed, and the dialog.
                QTimer::singleShot(0, files, [files] {
                    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                        box->accept();
                    if (files->isVisible())
                        files->reject();
                });
                QMetaObject::invokeMethod(files, "accept");
            });
            search->dispatchCommand(PsBrowse);
        });
        QVERIFY(pane->onCommand(CmdPictureFromLibrary));
        QCOMPARE(pane->field()->picture.kind, static_cast<int32_t>(PictureGif));
    }

    void thePreviewNamesAFileItCannotRead() {
        QTemporaryDir folder;
        PicturePreview preview(nullptr);
        // The bytes begin like a JPEG but end in text. The explicit length of 18 is needed because
        // the literal contains zero bytes.
        preview.setFile(writeFile(folder, QStringLiteral("bad.jpg"), QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\0garbage", 18)));
        // The message gives the file name without its folder.
        QCOMPARE(preview.message(), QStringLiteral("Cannot read picture file: bad.jpg"));
        QVERIFY(!preview.picture().holdsPicture());
        preview.setFile(folder.path());  // a folder says nothing
        // Choosing a folder also removes the message left by the unreadable file before it.
        QVERIFY(preview.message().isEmpty());
    }

    void aScriptOpensTheLibraryForAPictureField() {
        ShellFixture shell;
        Library library;
        SheetWindow* sheet = openSample("Examples/Dravik/osric_fenmoor.chr");
        auto* pane = controlNamed<PicturePane>(sheet, "Portrait");
        // The hook must have been installed before it can be called; this check makes a missing
        // one fail the test instead of crashing it.
        QVERIFY(scriptHostHooks().openPictureLibrary);
        whenSearchShows([&](PictureSearch* search) {
            // Just the lantern is described with "night", so OK takes it as the current match and
            // the field must end up with a GIF.
            typeQuery(search, "night");
            search->dispatchCommand(PsSearch);
            search->dispatchCommand(1);
        });
        scriptHostHooks().openPictureLibrary(sheet->sheet(), 0, pane->field());
        QCOMPARE(pane->field()->picture.kind, static_cast<int32_t>(PictureGif));
    }

    void anEditedDescriptionIsWrittenBackKeepingTheRest() {
        ShellFixture shell;
        Library library;
        QStringList rows;
        whenSearchShows([&](PictureSearch* search) {
            // The description can be edited once changes are allowed, which the isEnabled check
            // below confirms.
            search->setAllowChanges(true);
            typeQuery(search, "river marsh");
            search->dispatchCommand(PsSearch);
            QCOMPARE(rowsOf(listOf(search, PsMatches)),
                     (QStringList{"heron.png: heron marsh", "skiff.bmp: skiff river"}));
            auto* description = qobject_cast<QLineEdit*>(search->getItem(PsDescription));
            QVERIFY(description->isEnabled());
            description->setFocus();
            description->selectAll();
            // The typed text is tidied when Enter commits it: capitals become small letters, and
            // the comma and the double space become single spaces, giving "heron marsh wading".
            QTest::keyClicks(description, "Heron, Marsh  Wading");
            QTest::keyClick(description, Qt::Key_Return);
            // Taken after the first edit is committed and before the second is typed, so the rows
            // show the new text for the heron and the old text for the skiff.
            rows = rowsOf(listOf(search, PsMatches));
            QCOMPARE(textOf(search, PsFileName), QStringLiteral("skiff.bmp"));  // Enter went on to the next
            QTest::keyClicks(description, "x");
            QTest::keyClick(description, Qt::Key_Escape);  // reverted, the dialog stays
            QCOMPARE(description->text(), QStringLiteral("skiff river"));
            // Closing with changes asks a question, and its answer has to be queued beforehand.
            // Cancel as the answer returns to the dialog with the edit kept; Yes, queued next,
            // lets OK close it and write the file.
            shell.host.queueAnswer(ResultCancel);
            search->dispatchCommand(2);  // Cancel at the question keeps the dialog open
            QVERIFY(search->isVisible());
            shell.host.queueAnswer(ResultYes);
            search->dispatchCommand(1);
        });
        openPictureLibrary(shell.frame.get());
        QCOMPARE(rows, (QStringList{"heron.png: heron marsh wading", "skiff.bmp: skiff river"}));
        QFile file(library.description);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray written = file.readAll();
        // The edited line keeps its place and its folder prefix, though the list shows just the
        // file name. The neighbouring lines come back unchanged, and so does the synonym line
        // checked after them.
        QVERIFY2(written.contains("\r\n[Files]\r\nLibrary/heron.png: heron marsh wading\r\n"
                                  "Library/skiff.bmp: skiff river\r\nLibrary/lantern.gif: lantern night\r\n"),
                 written.constData());
        QVERIFY(written.contains("boat: skiff punt\r\n"));
    }

    void optionsDescribeNewPicturesInANewFile() {
        ShellFixture shell;
        QTemporaryDir folder;
        writeFile(folder, QStringLiteral("a.png"), fileBytes("PNG"));
        // A subfolder and an extension in capitals are both covered by the scan. The text file is
        // not a picture, so the message counts two new pictures.
        writeFile(folder, QStringLiteral("Deeper/b.GIF"), fileBytes("GIF"));
        writeFile(folder, QStringLiteral("notes.txt"), "not a picture");
        setLibraryFolder(folder.path().toStdString());
        QString described = folder.filePath(QStringLiteral("found.pdsc"));
        QStringList rows;
        QString found;
        whenSearchShows([&](PictureSearch* search) {
            whenModalShows([&](QDialog* dialog) {
                auto* options = qobject_cast<PictureSearchOptions*>(dialog);
                QVERIFY(options);
                QCOMPARE(rowsOf(qobject_cast<QListWidget*>(options->getItem(104))),
                         QStringList{"(New Description File)"});
                // The chosen file does not exist yet. The answer is queued before command 101,
                // which asks for the file and reports what it found.
                shell.host.queueFileChoice(chosen(described));
                options->dispatchCommand(101);
                found = QString::fromStdString(shell.host.lastText());
                QCOMPARE(rowsOf(qobject_cast<QListWidget*>(options->getItem(104))),
                         (QStringList{"(New Description File)", "found.pdsc*"}));
                options->dispatchCommand(2);
            });
            search->dispatchCommand(PsOptions);
            search->dispatchCommand(PsSearch);  // the empty query lists the pictures without keywords
            rows = rowsOf(listOf(search, PsMatches));
            // The first row is current after the search, so Next goes from a.png to b.GIF and then
            // back to a.png. The file name is shown without its subfolder.
            search->dispatchCommand(PsNext);
            QCOMPARE(textOf(search, PsFileName), QStringLiteral("b.GIF"));
            search->dispatchCommand(PsNext);  // wraps to the first
            QCOMPARE(textOf(search, PsFileName), QStringLiteral("a.png"));
            // The new entries count as changes, so even Cancel asks before closing, and Yes writes
            // them.
            shell.host.queueAnswer(ResultYes);
            search->dispatchCommand(2);
        });
        openPictureLibrary(shell.frame.get());
        QCOMPARE(found, QStringLiteral("There were 2 new pictures found in the current picture library directory.\r\n\r\n"
                                       "To view pictures without descriptions, erase all text in the Query and click Search."));
        QCOMPARE(rows, (QStringList{"a.png: (none)", "b.GIF: (none)"}));
        QFile file(described);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Pictures without keywords are written with nothing after the colon and space, while the
        // list shows them as "(none)". The path is relative to the library folder, as in
        // "Deeper/b.GIF".
        QVERIFY2(file.readAll().endsWith("[Files]\r\na.png: \r\nDeeper/b.GIF: \r\n"), qPrintable(described));
    }

    void optionsReadAnExistingFileBeforeAddingToItOrRefuseIt() {
        ShellFixture shell;
        QTemporaryDir folder, other;
        writeFile(folder, QStringLiteral("a.png"), fileBytes("PNG"));
        setLibraryFolder(folder.path().toStdString());
        const QByteArray kept = "[Synonyms]\r\nboat: skiff punt\r\n\r\n[Files]\r\nold.png: river\r\n";
        // The second section has a name the reader does not know. The whole file is refused for
        // it, although its first section is well formed.
        const QByteArray broken = "[Files]\r\nold.png: river\r\n[Pictures]\r\nlost.png: reeds\r\n";
        QString keep = writeFile(other, QStringLiteral("keep.pdsc"), kept);
        QString bad = writeFile(other, QStringLiteral("bad.pdsc"), broken);
        QStringList keywords;
        whenSearchShows([&](PictureSearch* search) {
            whenModalShows([&](QDialog* dialog) {
                auto* options = qobject_cast<PictureSearchOptions*>(dialog);
                shell.host.queueFileChoice(chosen(bad));
                options->dispatchCommand(101);
                QCOMPARE(QString::fromStdString(shell.host.messages.back().text),
                         QStringLiteral("Unrecognized section [Pictures] found in keyword description file: %1").arg(bad));
                QCOMPARE(rowsOf(qobject_cast<QListWidget*>(options->getItem(104))), QStringList{"(New Description File)"});
                // Goes back to the row for a new description file, so that the second attempt
                // starts from the same place as the first.
                qobject_cast<QListWidget*>(options->getItem(104))->setCurrentRow(0);
                shell.host.queueFileChoice(chosen(keep));
                options->dispatchCommand(101);
                options->dispatchCommand(2);
            });
            search->dispatchCommand(PsOptions);
            // The words of the file just read are in the search dialog's list as soon as the
            // options close. a.png adds none, since its entry has no keywords yet.
            keywords = rowsOf(listOf(search, PsKeywords));
            shell.host.queueAnswer(ResultYes);
            search->dispatchCommand(2);
        });
        openPictureLibrary(shell.frame.get());
        QCOMPARE(keywords, (QStringList{"boat", "punt", "river", "skiff"}));
        QFile file(keep);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray written = file.readAll();
        // The old entry stays although no old.png exists in the library folder, and the new
        // picture is added after it. Writing without reading first would have lost both the entry
        // and the synonyms.
        QVERIFY2(written.contains("boat: skiff punt\r\n") && written.endsWith("[Files]\r\nold.png: river\r\na.png: \r\n"),
                 written.constData());
        QFile untouched(bad);
        QVERIFY(untouched.open(QIODevice::ReadOnly));
        // The refused file must still be the same byte for byte, even after the changes were saved
        // with Yes.
        QCOMPARE(untouched.readAll(), broken);
    }

    void aSavedPlaceOffTheScreenIsBroughtBack() {
        ShellFixture shell;
        Library library;
        // The saved place is read when the dialog opens, so it is written first. The four numbers
        // are x, y, width and height.
        writeRegistryString(openProgramKey().get(), "Picture Library", "Location", "-9000 -9000 500 400");
        QRect placed, area;
        whenSearchShows([&](PictureSearch* search) {
            // Lets the dialog finish placing itself before its geometry is read.
            ShellFixture::settle();
            placed = search->geometry();
            area = search->screen()->availableGeometry();
            search->dispatchCommand(2);
        });
        openPictureLibrary(shell.frame.get());
        // The whole rectangle must lie in the usable area of the screen, not just a corner of it.
        // The size is checked apart: the dialog is moved but keeps its saved 500 x 400.
        QVERIFY2(area.contains(placed), qPrintable(QStringLiteral("%1 %2 %3 %4").arg(placed.x()).arg(placed.y())
                                                       .arg(placed.width()).arg(placed.height())));
        QCOMPARE(placed.size(), QSize(500, 400));
    }

    void withoutAFieldOkClosesAndWithoutDescriptionsItSaysSo() {
        ShellFixture shell;
        QTemporaryDir empty;
        setLibraryFolder(empty.path().toStdString());
        bool shown = false;
        whenSearchShows([&](PictureSearch* search) {
            shown = true;
            QVERIFY(listOf(search, PsKeywords)->count() == 0);
            search->dispatchCommand(1);
        });
        // Goes through the frame's own command and not the function called directly elsewhere, so
        // the command's route to the dialog is tested as well.
        QVERIFY(shell.frame->onCommand(CmdPictureLibrary));
        QVERIFY(shown);
        // Looks through all recorded messages, so the test does not depend on whether others came
        // before or after this one. Just the start is compared because the text goes on.
        QVERIFY(std::any_of(shell.host.messages.begin(), shell.host.messages.end(), [](const MessageRequest& m) {
            return m.caption == "Error" && m.text.starts_with("No picture descriptions found.\r\n\r\nClick the Browse...");
        }));
    }
};

// Supplies main with a QApplication, which the widgets need. The class is declared in a source
// file and not in a header, so its generated meta-object code has to be included below it.
QTEST_MAIN(PicturePaneTest)
#include "picture_pane_test.moc"
