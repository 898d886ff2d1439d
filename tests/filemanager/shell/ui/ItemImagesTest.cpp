/*
 * Checks how a path turns into the pictures the file views show: a bitmap fitted to the size asked
 * for, plus descriptions of a large and a small icon. ShellImageExtractor does this work on the
 * calling thread; FetchItemImagesThreadProc wraps it for a worker, fills the request's result,
 * sets its event and notifies the window if that is still registered. Pictures common to a type
 * are kept in ItemImageCache, which the whole program shares, so the fixture empties it around
 * each test. Colours tell where a picture came from.
 */
#include "base/Checksums.h"
#include "filemanager/shell/ThumbnailCache.h"
#include "filemanager/shell/ui/ItemIcons.h"
#include "filemanager/shell/ui/ItemImageCache.h"
#include "filemanager/shell/ui/ShellImageExtractor.h"
#include "platform/Utf8.h"
#include "platform/ui/GuiThread.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <utime.h>

namespace
{
WString Wide(const std::string& native)
{
    return Utf8ToWide(native);
}

// The format is given by the caller and not taken from the file name. mtimeText, when set, is
// stored in the picture as Thumb::MTime, the field by which a desktop thumbnail is matched to its
// file.
void WritePicture(const std::string& path, int width, int height, QColor colour,
                  const char* format, const QString& mtimeText = {})
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    if (!mtimeText.isEmpty())
        image.setText(QStringLiteral("Thumb::MTime"), mtimeText);
    QImageWriter writer(QString::fromStdString(path), format);
    ASSERT_TRUE(writer.write(image)) << path << ": " << writer.errorString().toStdString();
}

// Whether the middle pixel is near the colour (lossy formats blur a little).
bool MiddleIs(const QImage& image, QColor colour)
{
    // A null image has no pixel to read; it matches no colour.
    if (image.isNull())
        return false;
    const QColor got = image.pixelColor(image.width() / 2, image.height() / 2);
    return std::abs(got.red() - colour.red()) < 24 && std::abs(got.green() - colour.green()) < 24 &&
           std::abs(got.blue() - colour.blue()) < 24;
}

// Starts and ends each test with an empty type picture cache and points the thumbnail cache into
// the test's own folder.
class ItemImageExtraction : public ::testing::Test
{
protected:
    void SetUp() override { FreeItemImageCache(); }
    void TearDown() override { FreeItemImageCache(); }
    // Must be declared before cache: members are built in this order, and cache's value is made
    // from tree.Root().
    TempTree tree;
    // Keeps the desktop's own thumbnails out of the tests.
    ScopedEnv cache{"XDG_CACHE_HOME", (tree.Root() + "/cache").c_str()};
};

// A window that counts what reaches it.
class CountingWindow : public IMessageTarget
{
public:
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override
    {
        // Counts one kind of message and answers all with 0, so an unexpected message does not
        // disturb the count.
        if (message == WM_ITEM_IMAGES_READY)
            ++ready;
        return 0;
    }
    int ready = 0;
};
} // namespace

// The picture is scaled by the tighter side and never above its own size. For 4000 by 3000 asked
// at 100 by 300, the width gives 1/40 and the height 1/10; 1/40 wins and the result is 100 by 75.
TEST_F(ItemImageExtraction, PicturesAreFittedNeverEnlargedAndNaturalAtZero)
{
    WritePicture(tree.Path("big.jpg"), 4000, 3000, Qt::red, "jpeg");
    WritePicture(tree.Path("small.png"), 100, 50, Qt::blue, "png");
    // Thin ones, whose thin side fitted rounds below a pixel: kept a pixel.
    WritePicture(tree.Path("wide.bmp"), 200, 1, Qt::red, "bmp");
    // Fitted to 96 wide, the height would be 0.0032 of a pixel; rounded to 0, the picture would be
    // empty.
    WritePicture(tree.Path("wide.png"), 30000, 1, Qt::red, "png");
    // The same for a JPEG: 10 rows shrink to 0.08 of a pixel.
    WritePicture(tree.Path("wide.jpg"), 12000, 10, Qt::red, "jpeg");
    // And for the width: 20000 rows fitted to 600 leave 0.03 of a column.
    WritePicture(tree.Path("tall.png"), 1, 20000, Qt::blue, "png");
    struct Case
    {
        const char* file;
        // 0 by 0 asks for the picture's natural size.
        QSize asked;
        QSize expected;
        QColor colour;
    };
    const Case cases[] = {
        {"big.jpg", {256, 256}, {256, 192}, Qt::red},
        {"big.jpg", {100, 300}, {100, 75}, Qt::red},
        {"big.jpg", {0, 0}, {4000, 3000}, Qt::red},
        {"small.png", {256, 256}, {100, 50}, Qt::blue},
        {"small.png", {0, 0}, {100, 50}, Qt::blue},
        {"small.png", {50, 50}, {50, 25}, Qt::blue},
        {"wide.bmp", {96, 96}, {96, 1}, Qt::red},
        {"wide.png", {96, 96}, {96, 1}, Qt::red},
        {"wide.jpg", {96, 96}, {96, 1}, Qt::red},
        {"tall.png", {800, 600}, {1, 600}, Qt::blue},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.asked.width()));
        ShellImageExtractor extractor;
        // Goes in as the size asked for and comes back as the size of the picture made, so it is
        // copied from the case.
        QSize size = c.asked;
        ASSERT_TRUE(extractor.ExtractImages(Wide(tree.Path(c.file)), size));
        EXPECT_EQ(size, c.expected);
        EXPECT_EQ(extractor.m_bitmap.size(), c.expected);
        EXPECT_FALSE(extractor.m_bitmap.hasAlphaChannel());
        EXPECT_TRUE(MiddleIs(extractor.m_bitmap, c.colour));
        // Both icons are described even when a bitmap was found.
        EXPECT_FALSE(extractor.m_largeIcon.strName.isEmpty());
        EXPECT_FALSE(extractor.m_smallIcon.strName.isEmpty());
    }
}

TEST_F(ItemImageExtraction, TransparentPictureLiesOnOpaqueBlack)
{
    QImage image(40, 40, QImage::Format_ARGB32);
    // Nothing of the picture itself is visible, so the middle pixel shows the ground it is laid
    // on.
    image.fill(Qt::transparent);
    ASSERT_TRUE(image.save(QString::fromStdString(tree.Path("clear.png"))));
    ShellImageExtractor extractor;
    QSize size(0, 0);
    extractor.ExtractImages(Wide(tree.Path("clear.png")), size);
    EXPECT_TRUE(MiddleIs(extractor.m_bitmap, Qt::black));
}

// An extractor keeps what it already has: the second call asks for 256 by 256 and still leaves the
// 64 by 64 bitmap. Another size needs a new extractor.
TEST_F(ItemImageExtraction, SecondCallFillsOnlyEmptySlots)
{
    WritePicture(tree.Path("a.png"), 300, 300, Qt::green, "png");
    ShellImageExtractor extractor;
    QSize size(64, 64);
    extractor.ExtractImages(Wide(tree.Path("a.png")), size);
    ASSERT_EQ(extractor.m_bitmap.size(), QSize(64, 64));
    size = QSize(256, 256);
    extractor.ExtractImages(Wide(tree.Path("a.png")), size);
    EXPECT_EQ(extractor.m_bitmap.size(), QSize(64, 64));
}

// The type is the text from the last dot of the file's own name, with its case kept. Folders and
// names without a dot share the type ".".
TEST_F(ItemImageExtraction, TypeNames)
{
    // A folder with a dot in its name: it must not give ".d", neither for itself nor for the bare
    // name inside it.
    tree.Folder("dir.d");
    tree.File("dir.d/readme");
    tree.File("notes.TXT");
    tree.File(".profile");
    struct Case
    {
        std::string path;
        WString type;
    };
    const Case cases[] = {
        {tree.Path("dir.d"), u"."},
        {tree.Path("dir.d/readme"), u"."},
        {tree.Path("notes.TXT"), u".TXT"},
        {tree.Path(".profile"), u".profile"},
        {tree.Path("gone.tar.gz"), u".gz"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetItemTypeName(Wide(c.path)), c.type) << c.path;
}

TEST_F(ItemImageExtraction, FolderAndBareNameShareTheFirstDotPicture)
{
    tree.Folder("folder");
    tree.File("README", "plain words");
    QImage first(20, 10, QImage::Format_RGB32);
    first.fill(Qt::magenta);
    // Puts a picture of an unusual shape under ".", so it can be recognised when it comes back for
    // a folder and for a bare name.
    ItemImageCache::SetBitmap(u".", first);
    for (const auto& [path, asked] : {std::pair{tree.Path("folder"), QSize(64, 64)},
                                      std::pair{tree.Path("README"), QSize(300, 300)}})
    {
        ShellImageExtractor extractor;
        QSize size = asked;
        EXPECT_TRUE(extractor.ExtractImages(Wide(path), size));
        // Kept pictures are handed out as they are: asked at 64 and at 300, both paths get the
        // stored 20 by 10.
        EXPECT_EQ(extractor.m_bitmap.size(), QSize(20, 10)) << path;
        EXPECT_TRUE(MiddleIs(extractor.m_bitmap, Qt::magenta));
    }
    // A copy was handed out: changing it leaves the stored one alone.
    ShellImageExtractor extractor;
    QSize size(32, 32);
    extractor.ExtractThumbnail(u".", size);
    // Paints over the copy in the extractor; the stored picture must stay magenta.
    extractor.m_bitmap.fill(Qt::white);
    QImage stored;
    ASSERT_TRUE(ItemImageCache::GetBitmap(u".", stored));
    EXPECT_TRUE(MiddleIs(stored, Qt::magenta));
}

// Keys are compared with their case, so ".TXT" is not kept while ".txt" is.
TEST_F(ItemImageExtraction, OnlyDotAndLowerTxtAreCached)
{
    for (const WString& key : {WString(u"."), WString(u".txt")})
        EXPECT_TRUE(ItemImageCache::IsCacheable(key));
    for (const WString& key : {WString(u".TXT"), WString(u".jpg"), WString(u""), WString(u"..")})
        EXPECT_FALSE(ItemImageCache::IsCacheable(key));

    tree.File("a.TXT", "words");
    tree.File("b.txt", "words");
    for (const char* name : {"a.TXT", "b.txt"})
    {
        ShellImageExtractor extractor;
        // With true the first argument is a type name and not a path.
        ASSERT_TRUE(extractor.ExtractLargeIcon(GetItemTypeName(Wide(tree.Path(name))), true));
        EXPECT_FALSE(extractor.m_largeIcon.IsEmpty());
    }
    ItemIcon icon;
    // The extraction for ".TXT" succeeded above, and still nothing was stored under it.
    EXPECT_FALSE(ItemImageCache::GetIcon(u".TXT", true, icon));
    EXPECT_TRUE(ItemImageCache::GetIcon(u".txt", true, icon));
    EXPECT_EQ(icon.strName, QStringLiteral("text-plain"));
    // A folder's type icon is the folder.
    ShellImageExtractor extractor;
    extractor.ExtractSmallIcon(u".", true);
    EXPECT_EQ(extractor.m_smallIcon.strGeneric, QStringLiteral("folder"));
}

// Such paths are turned down by each of the four calls, whatever the case of the scheme or the
// kind of slashes, and the size passed in stays as it was.
TEST_F(ItemImageExtraction, AddressesAndIpRangesAreRefused)
{
    for (const WString& path : {WString(u"ftp://host/a.jpg"), WString(u"FTP://host/dir/"),
                                WString(u"http://host/a.png"), WString(u"\\\\[10.0.0.1-10.0.0.9]"),
                                WString(u"//[10.0.0.1-10.0.0.9]")})
    {
        ShellImageExtractor extractor;
        QSize size(256, 256);
        EXPECT_FALSE(extractor.ExtractImages(path, size)) << WideToUtf8(path);
        EXPECT_FALSE(extractor.ExtractThumbnail(path, size));
        EXPECT_FALSE(extractor.ExtractLargeIcon(path, false));
        EXPECT_FALSE(extractor.ExtractSmallIcon(path, false));
        EXPECT_TRUE(extractor.m_bitmap.isNull());
        EXPECT_TRUE(extractor.m_largeIcon.IsEmpty());
        EXPECT_TRUE(extractor.m_smallIcon.IsEmpty());
        EXPECT_EQ(size, QSize(256, 256));
    }
}

// Paths that could block, never end or ask for huge memory must still return quickly, with no
// bitmap and with an icon to show.
TEST_F(ItemImageExtraction, HostileFilesGetTheDefaultPictures)
{
    tree.Folder("loop");
    // Two links that name each other; following them never reaches a file.
    tree.Link("loop/a", "b");
    tree.Link("loop/b", "a");
    // Opening a FIFO for reading waits for a writer, and none ever comes. The picture name makes
    // it look worth opening.
    ASSERT_EQ(::mkfifo(tree.Path("pipe.jpg").c_str(), 0644), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sockPath = tree.Path("sock.png");
    // The path and its closing zero must fit the fixed array in the address, since strcpy below
    // does not check.
    ASSERT_LT(sockPath.size(), sizeof(addr.sun_path));
    std::strcpy(addr.sun_path, sockPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ASSERT_EQ(::listen(sock, 1), 0);

    // A PNG that declares 30000 by 30000 pixels and holds none.
    std::string png("\x89PNG\r\n\x1a\n", 8);
    // Appends one PNG chunk: the length of the data with its highest byte first, the four letter
    // type, the data, and a CRC over type and data but not over the length.
    const auto chunk = [&png](const char* type, const std::string& data) {
        const uint32_t n = uint32_t(data.size());
        png += char(n >> 24), png += char(n >> 16), png += char(n >> 8), png += char(n);
        std::string body = std::string(type, 4) + data;
        png += body;
        const uint32_t crc = Crc32(reinterpret_cast<const uint8_t*>(body.data()), body.size());
        png += char(crc >> 24), png += char(crc >> 16), png += char(crc >> 8), png += char(crc);
    };
    // 0x7530 is 30000, for width and height. At 8 bits in four channels the picture would take 3.6
    // GB. The lengths are given to std::string because the data contains zero bytes.
    chunk("IHDR", std::string("\x00\x00\x75\x30\x00\x00\x75\x30\x08\x06\x00\x00\x00", 13));
    chunk("IDAT", std::string("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9));
    chunk("IEND", "");
    tree.File("huge.png", png);

    WritePicture(tree.Path("whole.jpg"), 640, 480, Qt::yellow, "jpeg");
    std::string jpeg;
    {
        QFile f(QString::fromStdString(tree.Path("whole.jpg")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The first 200 bytes still carry the JPEG mark, but the file breaks off.
        jpeg = f.readAll().left(200).toStdString();
    }
    tree.File("cut.jpg", jpeg);

    const std::string cases[] = {tree.Path("pipe.jpg"), sockPath,        "/dev/null",
                                 "/dev/zero",           tree.Path("loop/a"), tree.Path("huge.png"),
                                 tree.Path("cut.jpg")};
    for (const std::string& path : cases)
    {
        // Both the natural size and a fitted one are asked for, so neither way of decoding is left
        // out.
        for (const QSize asked : {QSize(0, 0), QSize(256, 256)})
        {
            SCOPED_TRACE(path + " at " + std::to_string(asked.width()));
            ShellImageExtractor extractor;
            QSize size = asked;
            extractor.ExtractImages(Wide(path), size);
            EXPECT_TRUE(extractor.m_bitmap.isNull());
            // Without a bitmap there is still an icon to draw.
            EXPECT_FALSE(extractor.m_largeIcon.IsEmpty());
        }
    }
    ::close(sock);
}

// What each outcome of a decode is called, as the picture views say it: a
// picture whose header declares gigabytes of decoder memory is too large to
// show (and is not decoded at all), one whose data breaks off or whose
// header declares more than the file holds is damaged, one named as a
// picture that no reader knows is of an unknown format, a FIFO is no
// regular file, a picture within bounds is decoded however thin it is. A
// file that claims no picture (by its name or a JPEG, PNG or GIF mark)
// is no picture, whatever its bytes.
TEST_F(ItemImageExtraction, DecodesSayWhyTheyShowNothing)
{
    // A progressive JPEG whose frame says 65,500 x 65,500.
    QImage small(48, 32, QImage::Format_RGB32);
    // What is drawn does not matter; the encoded bytes are altered below.
    small.fill(Qt::green);
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        // Makes the encoder write the frame header with marker 0xC2, the one the loop below looks
        // for.
        writer.setProgressiveScanWrite(true);
        ASSERT_TRUE(writer.write(small));
    }
    // Written before the header is changed, so this file is a good picture cut in half.
    tree.File("cut.jpg", jpeg.left(jpeg.size() / 2).toStdString());
    // Walks the JPEG segments, starting after the two byte start mark. Each has 0xFF, a marker and
    // a two byte length that counts itself but not the marker, so a segment at 2 with length 16 is
    // followed by one at 20.
    for (int i = 2; i + 9 < jpeg.size();)
    {
        const int marker = uint8_t(jpeg[i + 1]);
        if (marker == 0xC2)
        {
            // In the frame header the height stands at offset 5 and the width at 7, after marker,
            // length and a precision byte. 0xFFDC is 65500.
            jpeg[i + 5] = char(0xFF), jpeg[i + 6] = char(0xDC);
            jpeg[i + 7] = char(0xFF), jpeg[i + 8] = char(0xDC);
            break;
        }
        i += 2 + (uint8_t(jpeg[i + 2]) << 8 | uint8_t(jpeg[i + 3]));
    }
    tree.File("huge.jpg", jpeg.toStdString());
    // A PNG whose text chunk says it is 1.8 GB long, under a picture's name
    // and under another.
    std::string png("\x89PNG\r\n\x1a\n", 8);
    // A header for a 16 by 16 picture: 4 bytes of length, 4 of type and 13 of data make the 21.
    // Four zero bytes fill the place of the CRC.
    png += std::string("\x00\x00\x00\x0DIHDR\x00\x00\x00\x10\x00\x00\x00\x10\x08\x02\x00\x00\x00", 21) +
           std::string(4, '\0');
    // The length 0x70000000 claims 1,879,048,192 bytes, while the file ends 7 bytes into the text.
    png += std::string("\x70\x00\x00\x00tEXtComment", 15);
    tree.File("text.png", png);
    // The name claims no picture, but the PNG mark does, so this one counts as damaged too.
    tree.File("text.dat", png);
    ASSERT_EQ(::mkfifo(tree.Path("pipe.png").c_str(), 0644), 0);
    WritePicture(tree.Path("fine.png"), 64, 48, Qt::blue, "png");
    WritePicture(tree.Path("thin.png"), 97, 1, Qt::blue, "png");
    WritePicture(tree.Path("wide.png"), 12000, 10, Qt::blue, "png");
    std::string fine;
    {
        QFile f(QString::fromStdString(tree.Path("fine.png")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        fine = f.readAll().toStdString();
    }
    // A PNG ends with an empty 12 byte chunk; 30 bytes less also take 18 bytes of what stands
    // before it.
    tree.File("cut.png", fine.substr(0, fine.size() - 30));
    // The same words under two names: as .png they are a picture of unknown format, as .txt no
    // picture at all.
    tree.File("words.png", "these are words, not a picture\n");
    tree.File("words.txt", "these are words, not a picture\n");
    // BM is how a bitmap file begins, but those two letters alone do not make a text file claim to
    // be a picture.
    tree.File("bm.txt", "BM is how this text begins\n");

    struct Case
    {
        const char* name;
        PictureDecodeStatus status;
        QSize fitted; // into 96 x 96; 0 x 0 when none
    } const cases[] = {
        {"huge.jpg", PictureDecodeStatus::TooLarge, {0, 0}},
        {"text.png", PictureDecodeStatus::Damaged, {0, 0}},
        {"text.dat", PictureDecodeStatus::Damaged, {0, 0}},
        {"cut.png", PictureDecodeStatus::Damaged, {0, 0}},
        {"cut.jpg", PictureDecodeStatus::Damaged, {0, 0}},
        {"words.png", PictureDecodeStatus::UnknownFormat, {0, 0}},
        {"words.txt", PictureDecodeStatus::NoPicture, {0, 0}},
        {"bm.txt", PictureDecodeStatus::NoPicture, {0, 0}},
        {"pipe.png", PictureDecodeStatus::NotRegular, {0, 0}},
        {"fine.png", PictureDecodeStatus::Decoded, {64, 48}},
        {"thin.png", PictureDecodeStatus::Decoded, {96, 1}},
        {"wide.png", PictureDecodeStatus::Decoded, {96, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Begins as NoPicture, so the other outcomes must really be written by the call.
        PictureDecodeStatus status = PictureDecodeStatus::NoPicture;
        const QImage fitted =
            ShellImageExtractor::DecodeFitted(Wide(tree.Path(c.name)), QSize(96, 96), &status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(fitted.size(), c.fitted);
        // The viewer's request reports the same (its natural-size decode
        // included).
        ItemImageRequest request;
        request.strPath = Wide(tree.Path(c.name));
        // Run directly on this thread and without a window; the result can be read as soon as it
        // returns.
        FetchItemImagesThreadProc(&request);
        EXPECT_EQ(request.result.status, c.status);
        // A text exists for the refusals alone: a decoded picture needs none, and a file that
        // claims no picture has nothing to explain.
        EXPECT_EQ(PictureRefusalText(c.status).isEmpty(),
                  c.status == PictureDecodeStatus::Decoded ||
                      c.status == PictureDecodeStatus::NoPicture);
    }
    EXPECT_NE(PictureRefusalText(PictureDecodeStatus::Damaged),
              PictureRefusalText(PictureDecodeStatus::TooLarge));
    // For a file that cannot be read, the text is the system's own for the error number.
    EXPECT_EQ(PictureRefusalText(PictureDecodeStatus::Unreadable, EACCES),
              QStringLiteral("Permission denied"));
}

// Root can read any file, so the step runs in a child process that gives up its rights first. The
// child reports through its exit code, as its test failures would not reach the parent.
TEST_F(ItemImageExtraction, UnreadableFileAsNobodyGetsTheDefaultPictures)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the step as nobody";
    // The folder stays open to everyone, so the refusal comes from the file's own mode and not
    // from the way to it.
    ASSERT_EQ(::chmod(tree.Root().c_str(), 0755), 0);
    WritePicture(tree.Path("secret.png"), 50, 50, Qt::red, "png");
    ASSERT_EQ(::chmod(tree.Path("secret.png").c_str(), 0600), 0);
    const std::string path = tree.Path("secret.png");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must leave through _exit: returning would run the fixture's clean-up and remove
    // the folder the parent still uses. Code 1 means a bitmap came, 2 no large icon, 3 that the
    // ids could not be dropped or the status is wrong, 4 that DecodeFitted gave another reason.
    if (child == 0)
    {
        // The group goes first; once the user id is given up, the process may no longer change its
        // group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        ShellImageExtractor extractor;
        QSize size(0, 0);
        extractor.ExtractImages(Wide(path), size);
        // Named as a picture, it says why it shows none.
        PictureDecodeStatus why = PictureDecodeStatus::NoPicture;
        int error = 0;
        ShellImageExtractor::DecodeFitted(Wide(path), QSize(96, 96), &why, &error);
        ::_exit(!extractor.m_bitmap.isNull()                                ? 1
                : extractor.m_largeIcon.IsEmpty()                           ? 2
                : extractor.m_decodeStatus != PictureDecodeStatus::Unreadable ? 3
                : why != PictureDecodeStatus::Unreadable || error != EACCES ? 4
                                                                            : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The photo is green and its cached thumbnail blue, so the colour tells which of the two was used.
TEST_F(ItemImageExtraction, DesktopThumbnailServesOnlyWhenCurrent)
{
    WritePicture(tree.Path("photo.jpg"), 800, 600, Qt::green, "jpeg");
    struct stat st{};
    ASSERT_EQ(::stat(tree.Path("photo.jpg").c_str(), &st), 0);
    const std::string cached = ThumbnailCacheFile(tree.Path("photo.jpg"), false);
    ASSERT_EQ(cached.rfind(tree.Root() + "/cache/thumbnails/normal/", 0), 0u) << cached;
    std::filesystem::create_directories(tree.Root() + "/cache/thumbnails/normal");
    // The thumbnail carries the photo's modification time in whole seconds, which makes it
    // current.
    WritePicture(cached, 128, 96, Qt::blue, "png", QString::number(qlonglong(st.st_mtim.tv_sec)));
    {
        ShellImageExtractor extractor;
        QSize size(64, 64);
        extractor.ExtractImages(Wide(tree.Path("photo.jpg")), size);
        // The 128 by 96 thumbnail is itself fitted to the size asked for: 64 by 48.
        EXPECT_EQ(extractor.m_bitmap.size(), QSize(64, 48));
        EXPECT_TRUE(MiddleIs(extractor.m_bitmap, Qt::blue));
    }
    // The file changed after the thumbnail was made: decoded afresh.
    utimbuf times{st.st_atim.tv_sec, st.st_mtim.tv_sec + 10};
    // Ten seconds later than the time stored in the thumbnail, which is no longer served although
    // it is still on the disk.
    ASSERT_EQ(::utime(tree.Path("photo.jpg").c_str(), &times), 0);
    ShellImageExtractor extractor;
    QSize size(64, 64);
    extractor.ExtractImages(Wide(tree.Path("photo.jpg")), size);
    EXPECT_TRUE(MiddleIs(extractor.m_bitmap, Qt::green));
}

// The digest in the file name is taken over the URI text, so one character escaped differently
// would name another file and the desktop's thumbnails would not be found.
TEST(ThumbnailCacheNames, UriAndDigest)
{
    EXPECT_EQ(ThumbnailFileUri("/home/jens/photos/me.png"), "file:///home/jens/photos/me.png");
    // Escaping goes byte by byte: the two UTF-8 bytes C3 BC become two escapes, while the slashes
    // stay.
    EXPECT_EQ(ThumbnailFileUri("/a b/\xC3\xBC%#?[x].jpg"), "file:///a%20b/%C3%BC%25%23%3F%5Bx%5D.jpg");
    // These signs stay as they are; escaping them would change the digest.
    EXPECT_EQ(ThumbnailFileUri("/x/it's(1)+=@:,;!$&~"), "file:///x/it's(1)+=@:,;!$&~");
    ScopedEnv env("XDG_CACHE_HOME", "/tmp/c");
    EXPECT_EQ(ThumbnailCacheFile("/home/jens/photos/me.png", false),
              "/tmp/c/thumbnails/normal/c6ee772d9e49320e97ec29a7eb5b1697.png");
    // The size picks the folder, and the digest is the same for both.
    EXPECT_EQ(ThumbnailCacheFile("/home/jens/photos/me.png", true),
              "/tmp/c/thumbnails/large/c6ee772d9e49320e97ec29a7eb5b1697.png");
}

TEST_F(ItemImageExtraction, ConcurrentRequestPostsToALiveWindow)
{
    // Needed before the worker posts, so its message has a queue to go to.
    EnsureGuiMessageQueue();
    WritePicture(tree.Path("pic.png"), 400, 200, Qt::cyan, "png");
    CountingWindow window;
    const HWND hWnd = RegisterWindowHandle(&window);
    ItemImageRequest request;
    request.hWnd = hWnd;
    request.strPath = Wide(tree.Path("pic.png"));
    // The worker gets the address of a request on this stack, so it must be joined before the test
    // returns.
    request.hThread = std::thread(FetchItemImagesThreadProc, &request);
    ASSERT_TRUE(request.hEventDone.WaitFor(std::chrono::seconds(30)));
    request.hThread.join();
    // The first pass asks for the natural size.
    EXPECT_EQ(request.result.bitmap.size(), QSize(400, 200));
    EXPECT_EQ(request.result.width, 400);
    EXPECT_EQ(request.result.height, 200);
    // The event says that the result is complete, but the message still has to pass through this
    // thread's queue. Up to 100 rounds of at most 10 ms are given to it.
    for (int i = 0; i < 100 && window.ready == 0; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Exactly one message for one request.
    EXPECT_EQ(window.ready, 1);
    UnregisterWindowHandle(hWnd);
}

TEST_F(ItemImageExtraction, ConcurrentRequestOfAClosedWindowGetsNoMessageButTheEvent)
{
    EnsureGuiMessageQueue();
    tree.File("plain.bin", "bytes");
    CountingWindow window;
    const HWND hWnd = RegisterWindowHandle(&window);
    ItemImageRequest request;
    request.hWnd = hWnd;
    request.strPath = Wide(tree.Path("plain.bin"));
    // The window closes while the worker runs.
    UnregisterWindowHandle(hWnd);
    request.hThread = std::thread(FetchItemImagesThreadProc, &request);
    // The event is set even though no window can be told; whoever waits for the request depends on
    // it.
    ASSERT_TRUE(request.hEventDone.WaitFor(std::chrono::seconds(30)));
    request.hThread.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.ready, 0);
    // Nothing found: the large icon stands in at the icon size.
    EXPECT_TRUE(request.result.bitmap.isNull());
    EXPECT_FALSE(request.result.largeIcon.IsEmpty());
    // With no bitmap, width and height are those of the large icon, so the view has a size to lay
    // out.
    EXPECT_EQ(request.result.width, kLargeIconSize);
    EXPECT_EQ(request.result.height, kLargeIconSize);
}

// A refused path takes the same way to the end: the event is set and the size is that of the icon.
// Without the event a waiting caller would hang.
TEST_F(ItemImageExtraction, ConcurrentRefusedRequestStillCompletes)
{
    ItemImageRequest request;
    request.strPath = u"ftp://host/pic.jpg";
    request.hThread = std::thread(FetchItemImagesThreadProc, &request);
    ASSERT_TRUE(request.hEventDone.WaitFor(std::chrono::seconds(30)));
    request.hThread.join();
    EXPECT_TRUE(request.result.bitmap.isNull());
    EXPECT_EQ(request.result.width, kLargeIconSize);
}

// Four threads fill and read the same type pictures at once. Each round uses extractors of its
// own, so the cache is what they share.
TEST_F(ItemImageExtraction, ConcurrentExtractorsShareTheTypePictures)
{
    tree.Folder("f");
    std::vector<std::thread> threads;
    std::atomic<int> found{0};
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            for (int n = 0; n < 20; ++n)
            {
                ShellImageExtractor extractor;
                QSize size(16, 16);
                extractor.ExtractImages(Wide(tree.Path("f")), size);
                ShellImageExtractor types;
                types.ExtractLargeIcon(u".txt", true);
                types.ExtractSmallIcon(u".", true);
                if (!extractor.m_largeIcon.IsEmpty() && !extractor.m_smallIcon.IsEmpty() &&
                    types.m_largeIcon.strName == QStringLiteral("text-plain") &&
                    types.m_smallIcon.strGeneric == QStringLiteral("folder"))
                    found.fetch_add(1);
            }
        });
    for (auto& t : threads)
        t.join();
    // One round that got an empty or wrong icon would leave the sum below 80.
    EXPECT_EQ(found.load(), 80);
    ItemIcon icon;
    EXPECT_TRUE(ItemImageCache::GetIcon(u".", false, icon));
}

TEST_F(ItemImageExtraction, IconsAreMadeOnTheGuiThread)
{
    tree.File("a.txt", "x");
    tree.Link("link.txt", "a.txt");
    ShellImageExtractor plain, linked;
    plain.ExtractLargeIcon(Wide(tree.Path("a.txt")), false);
    linked.ExtractLargeIcon(Wide(tree.Path("link.txt")), false);
    // The bits from kOverlayShift upward hold the overlay: 0 for a plain file and kOverlayLink for
    // a link.
    EXPECT_EQ(plain.m_largeIcon.nIndex >> kOverlayShift, 0u);
    EXPECT_EQ(linked.m_largeIcon.nIndex >> kOverlayShift, kOverlayLink);
    // An extracted icon is just a description; the picture is made from it here, on the test's own
    // thread.
    EXPECT_FALSE(LoadItemIcon(plain.m_largeIcon).isNull());
    EXPECT_FALSE(LoadItemIcon(linked.m_largeIcon).isNull());
}

// Bytes that are not UTF-8, a line break, a backslash and a colon are all allowed in file names
// here and must lead to the file itself.
TEST_F(ItemImageExtraction, OddNamesGetTheirOwnPictures)
{
    const std::string names[] = {"bad\xff\xfe.png", "new\nline.png", "back\\slash.png",
                                 "co:lon.png"};
    for (const std::string& name : names)
    {
        // Written through a plain name: the writer is not asked to take odd ones.
        WritePicture(tree.Path("plain.png"), 30, 20, Qt::darkGreen, "png");
        ASSERT_EQ(::rename(tree.Path("plain.png").c_str(), tree.Path(name).c_str()), 0);
        const WString path = Wide(tree.Path(name));
        // The wide form must turn back into the same bytes, or a file with such a name could not
        // be opened.
        ASSERT_EQ(WideToUtf8(path), tree.Path(name));
        ShellImageExtractor extractor;
        QSize size(0, 0);
        EXPECT_TRUE(extractor.ExtractImages(path, size));
        EXPECT_EQ(size, QSize(30, 20)) << name;
        EXPECT_TRUE(MiddleIs(extractor.m_bitmap, Qt::darkGreen)) << name;
    }
}

// A picture for a mount point is served when one was stored for it and the small icon size is
// asked for.
TEST_F(ItemImageExtraction, DriveRootPicturesAreKeptByMountPoint)
{
    ShellImageExtractor first;
    QSize size(kSmallIconSize, kSmallIconSize);
    ASSERT_TRUE(first.ExtractThumbnail(u"/", size));
    QImage stored;
    // The call above succeeded but stored nothing under "/".
    EXPECT_FALSE(ItemImageCache::GetDriveBitmap("/", stored));

    QImage root(kSmallIconSize, kSmallIconSize, QImage::Format_RGB32);
    root.fill(Qt::darkRed);
    // Stored by hand in a colour of its own, so the next extractor shows whether it read the
    // table.
    ItemImageCache::SetDriveBitmap("/", root);
    ShellImageExtractor second;
    ASSERT_TRUE(second.ExtractThumbnail(u"/", size));
    EXPECT_TRUE(MiddleIs(second.m_bitmap, Qt::darkRed));
    // Only the small-icon size is served from the table.
    ShellImageExtractor larger;
    QSize bigger(64, 64);
    ASSERT_TRUE(larger.ExtractThumbnail(u"/", bigger));
    // The call reports success and leaves the bitmap null, so its return value does not say that
    // there is a bitmap.
    EXPECT_TRUE(larger.m_bitmap.isNull());
}
