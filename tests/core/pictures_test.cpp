// Picture records: the kind of a picture's bytes, sizes and depths from the headers, the packed
// bitmap arithmetic, the fit of a picture into a box, and loading files whose counts lie.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "media/packed_dib.h"
#include "media/picture_headers.h"
#include "media/pictures.h"
#include "print/canvas.h"
#include "support/picture_bytes.h"

namespace scrivan {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// The bytes of a literal, NULs included.
template <size_t N>
Bytes bytesOf(const char (&text)[N]) {
    // N counts the NUL that ends the literal, so N - 1 drops that one while those written inside
    // stay.
    return Bytes(text, text + N - 1);
}

// The header reader of the kind the bytes begin as.
int readHeader(ByteSpan bytes, PictureHeader& header) {
    // Needs at least one byte. Whatever starts with neither 0xFF nor "G" goes to the PNG reader.
    if (bytes[0] == 0xFF)
        return readJpegHeader(bytes, header);
    return bytes[0] == 'G' ? readGifHeader(bytes, header) : readPngHeader(bytes, header);
}

// PictureBmp is the answer for any block of ten bytes or more without another kind's marks, so it
// does not prove that the bytes are a bitmap. Below ten bytes the answer is PictureNone, even with
// a GIF mark in front.
TEST(PictureKind, FollowsTheMarksAtTheirOffsets) {
    struct Case {
        Bytes bytes;
        int kind;
    } cases[] = {
        {test::jpegHeader(4, 4, 3), PictureJpeg},
        // A JPEG is one by its start-of-image marker and a segment: a camera's Exif block, Adobe's
        // (a CMYK JPEG's), tables.
        {bytesOf("\xFF\xD8\xFF\xE1\x00\x10" "Exif\0\0"), PictureJpeg},
        {bytesOf("\xFF\xD8\xFF\xEE\x00\x0E" "Adobe\0"), PictureJpeg},
        {bytesOf("\xFF\xD8\xFF\xDB\x00\x43\0\2\1\1"), PictureJpeg},
        {bytesOf("\xFF\xD8\xFF\xFF\x00\x10" "Exif\0\0"), PictureBmp},  // no segment's marker
        {bytesOf("\xFF\xD8\x00\xE1\x00\x10" "Exif\0\0"), PictureBmp},
        {test::gifHeader(4, 4, 0), PictureGif},
        {test::pngHeader(4, 4, 8, 2), PicturePng},
        {test::packedDib(2, 2, 24), PictureBmp},
        {bytesOf("anything else"), PictureBmp},
        {bytesOf("GIF89a123"), PictureNone},  // fewer than 10 bytes
    };
    for (const Case& c : cases)
        EXPECT_EQ(detectPictureKind(c.bytes), c.kind) << std::string(c.bytes.begin(), c.bytes.end());
}

// The depth is samples times bits: grey with alpha at 16 bits gives 2 * 16 = 32, and a JPEG of
// four components 4 * 8 = 32. A GIF's comes from the low three bits of its flags plus one, so 0x82
// gives 3, and it is 8 without a colour table. Size has two limits: 70000 is too wide by itself,
// while 20000 by 20000 fails on its 400 million pixels.
TEST(PictureHeaders, GiveSizeAndDepthOrRefuse) {
    struct Case {
        const char* what;
        Bytes bytes;
        int code;
        PictureHeader header;
    } cases[] = {
        {"png rgb", test::pngHeader(300, 200, 8, 2), ImagingOk, {300, 200, 24}},
        {"png palette", test::pngHeader(7, 9, 4, 3), ImagingOk, {7, 9, 4}},
        {"png grey alpha 16", test::pngHeader(1, 1, 16, 4), ImagingOk, {1, 1, 32}},
        {"png rgba", test::pngHeader(5, 6, 8, 6), ImagingOk, {5, 6, 32}},
        {"png palette of 16 bits", test::pngHeader(5, 6, 16, 3), ImagingCorrupt, {}},
        {"png interlace 2", test::pngHeader(5, 6, 8, 2, 2), ImagingUnsupported, {}},
        {"png zero width", test::pngHeader(0, 6, 8, 2), ImagingCorrupt, {}},
        {"png too large", test::pngHeader(70000, 6, 8, 2), ImagingTooLarge, {}},
        {"png too many pixels", test::pngHeader(20000, 20000, 8, 2), ImagingTooLarge, {}},
        {"gif with table", test::gifHeader(640, 480, 0x82), ImagingOk, {640, 480, 3}},
        {"gif without table", test::gifHeader(3, 2, 0x00), ImagingOk, {3, 2, 8}},
        {"jpeg baseline", test::jpegHeader(120, 80, 3), ImagingOk, {120, 80, 24}},
        {"jpeg progressive grey", test::jpegHeader(16, 9, 1, 0xC2), ImagingOk, {16, 9, 8}},
        {"jpeg cmyk", test::jpegHeader(2, 2, 4), ImagingOk, {2, 2, 32}},
        {"jpeg without frame", test::jpegHeader(2, 2, 3, 0), ImagingCorrupt, {}},
    };
    for (const Case& c : cases) {
        PictureHeader header;
        EXPECT_EQ(readHeader(c.bytes, header), c.code) << c.what;
        // The fields are compared only on success, so nothing is promised about a header after a
        // refusal.
        if (c.code == ImagingOk) {
            EXPECT_EQ(header.width, c.header.width) << c.what;
            EXPECT_EQ(header.height, c.header.height) << c.what;
            EXPECT_EQ(header.bitsPerPixel, c.header.bitsPerPixel) << c.what;
        }
    }
}

TEST(PictureHeaders, StayInsideCutJpegSegments) {
    Bytes jpeg = test::jpegHeader(120, 80, 3);
    // Starts at 0, so an empty block has to be refused without reading its first byte.
    for (size_t size = 0; size < jpeg.size() - 2; ++size) {  // cut anywhere before the frame header's end
        Bytes cut(jpeg.begin(), jpeg.begin() + static_cast<long>(size));
        PictureHeader header;
        EXPECT_EQ(readJpegHeader(cut, header), ImagingCorrupt) << size;
    }
    Bytes longSegment = jpeg;
    // Bytes 4 and 5 hold the length with the high byte first, so 0xF0 in the low byte makes it at
    // least 240.
    longSegment[5] = 0xF0;  // the APP0 length runs past the end
    PictureHeader header;
    EXPECT_EQ(readJpegHeader(longSegment, header), ImagingCorrupt);
}

// The bits start after the 40-byte header and the colour table of four bytes per entry: 20 colours
// give 40 + 80 = 120. A count of 0 at 8 bits means all 256, so 40 + 1024 = 1064. Bit fields add
// three masks of four bytes instead, so 40 + 12 = 52.
TEST(PackedDib, ColourTableAndBitsFollowTheHeader) {
    struct Case {
        const char* what;
        Bytes dib;
        uint32_t colours;
        size_t palette;
        size_t bits;
    } cases[] = {
        {"24 bits", test::packedDib(30, 10, 24), 0, 0, 40},
        {"16 bits", test::packedDib(4, 4, 16), 0, 0, 40},
        {"32 bits", test::packedDib(4, 4, 32), 0, 0, 40},
        {"8 bits, 20 used", test::packedDib(4, 4, 8, 20), 20, 80, 120},
        {"8 bits", test::packedDib(4, 4, 8), 256, 1024, 1064},
        {"1 bit", test::packedDib(9, 3, 1), 2, 8, 48},
        {"4 bits", test::packedDib(9, 3, 4), 16, 64, 104},
        {"bit fields", test::packedDib(4, 4, 16, 0, -1, DibBitFields), 0, 0, 52},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dibColorCount(c.dib), c.colours) << c.what;
        EXPECT_EQ(dibPaletteSize(c.dib), c.palette) << c.what;
        EXPECT_EQ(dibBitsOffset(c.dib), c.bits) << c.what;
    }
    // The header is 12 bytes long with width and height in two bytes each. Its table takes 256 * 3
    // = 768 bytes, so the bits start at 780.
    Bytes core = {12, 0, 0, 0, 5, 0, 3, 0, 1, 0, 8, 0};  // a core header: 3-byte colour entries
    EXPECT_EQ(dibPaletteSize(core), 768u);
    EXPECT_EQ(dibBitsOffset(core), 780u);
    EXPECT_EQ(dibWidth(core), 5);
    EXPECT_EQ(dibHeight(core), 3);
}

TEST(PackedDib, InitialHeaderRoundsTheDepthAndPadsRows) {
    struct Case {
        int depth;
        // Depths of 2 and 3 go up to 4, while everything above 8 becomes 24, even 32.
        int bits;
    } cases[] = {{1, 1}, {2, 4}, {3, 4}, {4, 4}, {8, 8}, {15, 24}, {16, 24}, {32, 24}};
    for (const Case& c : cases)
        EXPECT_EQ(dibBitCount(initDibHeader(30, 10, c.depth)), c.bits) << c.depth;
    Bytes header = initDibHeader(30, 10, 24);
    ASSERT_EQ(header.size(), 40u);
    // Bytes 20 and 21 are the low half of the image size, low byte first: 92 * 10 = 920.
    EXPECT_EQ(header[20] | header[21] << 8, 920);  // rows of 90 bytes padded to 92
    EXPECT_EQ(dibWidth(header), 30);
    EXPECT_EQ(dibHeight(header), 10);
}

// A negative height marks rows stored from the top and counts by its absolute value. The length of
// run-length data does not follow from width and height, so rle8 needs the size in its header. A
// table of 300 colours is refused because 8 bits can number only 256.
TEST(PackedDib, WholeOnlyWhenEveryPartLiesInTheBlock) {
    // This block needs 40 + 1024 bytes before its bits start, so a cut at 300 falls inside the
    // colour table.
    Bytes palette = test::packedDib(2, 2, 8);
    struct Case {
        const char* what;
        Bytes dib;
        bool whole;
    } cases[] = {
        {"exact", test::packedDib(3, 2, 24), true},
        {"top-down", test::packedDib(3, -2, 24), true},
        {"bits one byte short", test::packedDib(3, 2, 24, 0, 15), false},
        {"colour table cut", Bytes(palette.begin(), palette.begin() + 300), false},
        {"2 bits per pixel", test::packedDib(3, 2, 2), false},
        {"zero width", test::packedDib(0, 2, 24), false},
        {"300 colours at 8 bits", test::packedDib(2, 2, 8, 300), false},
        {"rle8 with its size", test::packedDib(8, 8, 8, 0, 10, DibRle8), true},
        {"rle8 without a size", test::packedDib(8, 8, 8, 0, 0, DibRle8), false},
        {"header size beyond the block", Bytes{200, 0, 0, 0, 1, 0, 0, 0}, false},
        {"header size 13", Bytes{13, 0, 0, 0, 1, 0, 1, 0, 1, 0, 24, 0, 0, 0, 0, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isWholePackedDib(c.dib), c.whole) << c.what;
}

// The smaller of the two side ratios sets the scale, so the whole picture stays in view: 200x100
// in a 100x100 box is halved to 100x50, and centring moves it down by (100 - 50) / 2 = 25. Odd
// remainders round down, as in (100 - 1) / 2 = 49. In the last case x is (10 + 2147483648) / 2 =
// 1073741829, a sum that does not fit into 32 bits.
TEST(PictureFit, ShrinksLargePicturesAndMovesToTheMiddle) {
    struct Case {
        int width, height, boxWidth, boxHeight;
        bool fit, centre;
        PictureBox box;
    } cases[] = {
        {200, 100, 100, 100, false, false, {0, 0, 100, 50}},
        {200, 100, 100, 100, false, true, {0, 25, 100, 50}},
        {40, 20, 100, 100, false, false, {0, 0, 40, 20}},    // never enlarged without fit
        {40, 20, 100, 100, false, true, {30, 40, 40, 20}},
        {40, 20, 100, 100, true, false, {0, 0, 100, 50}},    // fit touches two opposite sides
        {50, 50, 100, 80, true, true, {10, 0, 80, 80}},
        {3, 3, 10, 10, true, true, {0, 0, 10, 10}},          // equal ratios
        {101, 1, 100, 100, false, true, {0, 49, 100, 1}},    // 0.99 rounds to 1
        {0, 5, 10, 10, false, false, {0, 0, 0, 0}},
        // a box with a negative side and a wide picture: sizes stop at the integer limits
        {60000, 1, 10, -900000000, true, false, {0, 0, -2147483647 - 1, -899999999}},
        {60000, 1, 10, -900000000, true, true, {1073741829, 0, -2147483647 - 1, -899999999}},
    };
    for (const Case& c : cases) {
        PictureBox box = fitPictureBox(c.width, c.height, c.boxWidth, c.boxHeight, c.fit, c.centre);
        EXPECT_EQ(box.x, c.box.x) << c.width << "x" << c.height;
        EXPECT_EQ(box.y, c.box.y) << c.width << "x" << c.height;
        EXPECT_EQ(box.width, c.box.width) << c.width << "x" << c.height;
        EXPECT_EQ(box.height, c.box.height) << c.width << "x" << c.height;
        // The canvas version has to agree with the box but gives corners instead of sizes. A
        // picture without width gives an empty rectangle.
        DeviceRect placed = fitPictureRect(c.width, c.height, {0, 0, c.boxWidth, c.boxHeight}, c.fit, c.centre);
        EXPECT_EQ(placed, c.width > 0 ? (DeviceRect{c.box.x, c.box.y, c.box.x + c.box.width, c.box.y + c.box.height})
                                      : DeviceRect{})
            << "placed on a canvas: " << c.width << "x" << c.height;
    }
}

TEST(PictureInfo, ReadsEachKindAndRefusesShortBits) {
    Picture bitmap;
    ASSERT_TRUE(readPictureBody(test::packedDib(30, 10, 24), bitmap));
    EXPECT_EQ(bitmap.kind, PictureBmp);
    EXPECT_EQ(bitmap.width, 30);
    EXPECT_EQ(bitmap.height, 10);
    EXPECT_EQ(bitmap.bitsPerPixel, 24);
    Picture topDown;
    ASSERT_TRUE(readPictureBody(test::packedDib(4, -3, 8), topDown));
    // The record holds the height without its sign, so code that uses it need not know about
    // top-down bitmaps.
    EXPECT_EQ(topDown.height, 3);
    Picture png;
    ASSERT_TRUE(readPictureBody(test::pngHeader(7, 9, 8, 6), png));
    EXPECT_EQ(png.kind, PicturePng);
    EXPECT_EQ(png.bitsPerPixel, 32);
    Picture short_;
    // Ten rows of 92 bytes need 920, so 919 is one byte short, and the refused record must stay
    // empty.
    EXPECT_FALSE(readPictureBody(test::packedDib(30, 10, 24, 0, 919), short_));
    EXPECT_FALSE(short_.holdsPicture());
    // Nine bytes are below the least that any kind is recognized by.
    EXPECT_FALSE(readPictureBody(Bytes(9, 'x'), short_));
}

class PictureFiles : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("scrivan_pictures_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    // Returns the full path, so a test can write a file and load it in one expression.
    std::string write(const char* name, const Bytes& bytes) {
        fs::path path = folder_ / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    fs::path folder_;
};

TEST_F(PictureFiles, LoadsABitmapByItsSizeFieldOnlyWhenTheFileHoldsIt) {
    Bytes dib = test::packedDib(3, 2, 24);
    Picture picture;
    ASSERT_TRUE(loadPictureFile(write("whole.bmp", test::bmpFile(dib)), picture));
    // The record keeps the packed bitmap without the 14-byte file header in front of it.
    EXPECT_EQ(picture.raw, dib);

    Bytes trailing = test::bmpFile(dib);
    trailing.insert(trailing.end(), 20, 0xEE);  // bytes after what the size field counts are left out
    // Sets the size field, four bytes at offset 2, to the file header plus the bitmap, so the 20
    // added bytes lie beyond it.
    test::putLittle(trailing, 2, 14 + dib.size(), 4);
    ASSERT_TRUE(loadPictureFile(write("trailing.bmp", trailing), picture));
    EXPECT_EQ(picture.raw, dib);

    Picture kept;
    // Recognizable contents, to show that a refused load leaves the caller's picture as it was.
    kept.raw = {1, 2, 3};
    struct Case {
        const char* what;
        Bytes file;
    } refused[] = {
        {"size beyond the file", test::bmpFile(dib, static_cast<uint32_t>(14 + dib.size() + 1))},
        {"size below the header", test::bmpFile(dib, 10)},
        {"size of the header alone", test::bmpFile(dib, 14)},
        {"bits cut short", test::bmpFile(test::packedDib(3, 2, 24, 0, 10))},
        {"no kind", bytesOf("neither of the four kinds")},
        {"jpeg without a frame", bytesOf("\xFF\xD8\xFF\xE1\x00\x10" "Exif\0\0 and more bytes")},
        {"shorter than a file header", bytesOf("BM\x20")},
    };
    // The "no kind" bytes pass as PictureBmp in detectPictureKind and the JPEG without a frame has
    // a valid start, so loading has to check more than the kind.
    for (const Case& c : refused) {
        EXPECT_FALSE(loadPictureFile(write("refused.bmp", c.file), kept)) << c.what;
        EXPECT_EQ(kept.raw, (Bytes{1, 2, 3})) << c.what;
    }
    EXPECT_FALSE(loadPictureFile((folder_ / "missing.png").string(), kept));
}

TEST_F(PictureFiles, LoadsOtherKindsWhole) {
    Bytes png = test::pngHeader(7, 9, 8, 2);
    Picture picture;
    ASSERT_TRUE(loadPictureFile(write("a.png", png), picture));
    // Unlike a bitmap, a PNG has no separate file header to strip, so the record holds the whole
    // file.
    EXPECT_EQ(picture.raw, png);
    EXPECT_EQ(picture.kind, PicturePng);
    std::FILE* file = std::fopen(write("b.png", png).c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // The caller states how many bytes to read. A negative count, or one byte more than the file
    // has, is refused.
    EXPECT_FALSE(readPictureBody(file, picture, -1));
    EXPECT_FALSE(readPictureBody(file, picture, static_cast<long long>(png.size()) + 1));
    std::fclose(file);
}

TEST(PictureRecord, CopiesOnlyAFilledSource) {
    Picture source;
    ASSERT_TRUE(readPictureBody(test::gifHeader(3, 2, 0x80), source));
    Picture destination;
    EXPECT_TRUE(copyPicture(source, destination));
    EXPECT_EQ(destination.raw, source.raw);
    EXPECT_EQ(destination.kind, PictureGif);
    EXPECT_EQ(destination.width, 3);
    // The flags 0x80 announce a colour table with size bits of 0, which means a depth of 1.
    EXPECT_EQ(destination.bitsPerPixel, 1);
    Picture untouched;
    untouched.width = 7;
    // Copying an empty picture reports success and leaves the destination alone, so the result
    // does not tell whether anything was copied.
    EXPECT_TRUE(copyPicture(Picture{}, untouched));
    EXPECT_EQ(untouched.width, 7);
    freePicture(destination);
    EXPECT_FALSE(destination.holdsPicture());
    EXPECT_EQ(destination.width, 3);  // the other fields keep their values
}

// -14, -19 and -70 share one text and -26 has its own. The other codes here get the general text
// with their number, so they can still be told apart.
TEST(PictureErrors, TextsByCode) {
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {-14, "The image format is unsupported or the image is corrupt (code: -14)."},
        {-70, "The image format is unsupported or the image is corrupt (code: -70)."},
        {-19, "The image format is unsupported or the image is corrupt (code: -19)."},
        {-26, "The conversion of this image is not supported. Try a color BMP instead of a monochrome BMP."},
        {-11, "Image processing library error (code: -11)."},
        {-18, "Image processing library error (code: -18)."},
        {-1, "Image processing library error (code: -1)."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pictureErrorText(c.code), c.text) << c.code;
    // A limit larger than the text neither cuts nor pads it.
    EXPECT_EQ(pictureErrorText(-11, 128).size(), std::string("Image processing library error (code: -11).").size());
    // A limit of 6 gives five characters, as in a C buffer that keeps one place for the ending
    // NUL.
    EXPECT_EQ(pictureErrorText(-11, 6), "Image");
}

}  // namespace
}  // namespace scrivan
