// Typed paths and file dialogs never hold the window: completion lists
// folders off its thread, a folder that never answers leaves the typing
// alone, and no file is opened to learn its type or icon (a FIFO or
// /proc/kmsg would block the reader for good).
#include "platform/FileFaults.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/PathCompletion.h"
#include "platform/ui/SafeFileIcons.h"
#include "tests/support/TempTree.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStringListModel>
#include <QTest>
#include <gtest/gtest.h>

#include <condition_variable>
#include <dirent.h>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
// The files under `root` the process holds open now.
std::vector<std::string> OpenFilesUnder(const std::string& root)
{
    std::vector<std::string> open;
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds)
        return open;
    while (const dirent* entry = ::readdir(fds))
    {
        char target[4096];
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0)
            continue;
        const std::string path(target, size_t(n));
        if (path.rfind(root, 0) == 0 && path.rfind("/proc/self", 0) != 0 &&
            path.rfind("/proc/" + std::to_string(::getpid()), 0) != 0)
            open.push_back(path);
    }
    ::closedir(fds);
    return open;
}

bool MakeSocket(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof address.sun_path)
        return false;
    std::copy(path.begin(), path.end(), address.sun_path);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// The completions offered for what the field holds.
QStringList Offered(const CPathCompleter& completer, const QString& typed)
{
    const auto* names = static_cast<const QStringListModel*>(completer.model());
    return names ? names->stringList().filter(QRegularExpression(
                       QStringLiteral("^") + QRegularExpression::escape(typed)))
                 : QStringList();
}

// A special file of every kind, and plain files whose bytes say another
// type than their names.
struct SpecialFolder
{
    TempTree tree;
    SpecialFolder()
    {
        tree.Folder("folder");
        tree.File("notes.txt", "text");
        tree.File("noext", "%PDF-1.4\n");
        EXPECT_EQ(::mkfifo(tree.Path("pipe").c_str(), 0600), 0);
        EXPECT_EQ(::mkfifo(tree.Path("kmsg").c_str(), 0600), 0);
        EXPECT_TRUE(MakeSocket(tree.Path("sock")));
        tree.Link("null", "/dev/null");
    }
};
} // namespace

TEST(SafeFileIcons, KindsByStatusAndTypesByNameAlone)
{
    SpecialFolder at;
    const struct
    {
        const char* name;
        const char* type;
    } cases[] = {
        {"folder", "inode/directory"}, {"pipe", "inode/fifo"},      {"kmsg", "inode/fifo"},
        {"sock", "inode/socket"},      {"null", "inode/symlink"},   {"notes.txt", "text/plain"},
        // Its bytes say PDF: they are never read.
        {"noext", "application/octet-stream"},
    };
    const CSafeFileIconProvider& provider = GetSafeFileIconProvider();
    for (const auto& c : cases)
    {
        const QString path = QString::fromStdString(at.tree.Path(c.name));
        EXPECT_EQ(SafeMimeTypeNameOf(path).toStdString(), c.type) << c.name;
        EXPECT_FALSE(provider.type(QFileInfo(path)).isEmpty()) << c.name;
        EXPECT_FALSE(provider.icon(QFileInfo(path)).isNull()) << c.name;
    }
    EXPECT_EQ(SafeMimeTypeNameOf(QStringLiteral("/dev/null")).toStdString(), "inode/chardevice");
    EXPECT_TRUE(OpenFilesUnder(at.tree.Root()).empty());
}

TEST(PathCompletion, TheFolderTypedIntoIsListedOffTheWindowsThread)
{
    TempTree tree;
    tree.Folder("alpha");
    tree.Folder("alpine");
    tree.Folder("beta");
    tree.File("alpha.txt");
    const QString root = QString::fromStdString(tree.Root());
    for (const PathCompletion kind : {PathCompletion::Folders, PathCompletion::Entries})
    {
        QLineEdit edit;
        edit.show();
        edit.setFocus();
        CPathCompleter* completer = InstallPathCompletion(&edit, kind);
        QTest::keyClicks(&edit, root + QStringLiteral("/al"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !completer->IsListing(); }, 30000));
        QStringList expected = {root + "/alpha", root + "/alpine"};
        if (kind == PathCompletion::Entries)
            expected.insert(1, root + "/alpha.txt");
        EXPECT_EQ(Offered(*completer, root + "/al"), expected);
        // Typing on within the names listed asks nothing more.
        QTest::keyClicks(&edit, QStringLiteral("p"));
        EXPECT_FALSE(completer->IsListing());
        // A relative path completes only where there is a folder to be
        // relative to.
        edit.clear();
        QTest::keyClicks(&edit, QStringLiteral("al"));
        EXPECT_FALSE(completer->IsListing());
    }
    QLineEdit edit;
    edit.show();
    CPathCompleter* completer =
        InstallPathCompletion(&edit, PathCompletion::Entries, [&] { return root; });
    QTest::keyClicks(&edit, QStringLiteral("be"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !completer->IsListing(); }, 30000));
    EXPECT_EQ(Offered(*completer, "be"), QStringList{"beta"});
}

// A stalled network mount: its listing waits in the seam until the test
// lets it go. The typing goes on meanwhile, other folders still complete,
// and the stalled listings never outnumber the bound.
TEST(PathCompletion, AFolderThatNeverAnswersLeavesTheTypingAlone)
{
    TempTree tree;
    tree.Folder("stalled/a");
    tree.Folder("fast/quick");
    std::mutex lock;
    std::condition_variable released;
    bool release = false;
    int stalled = 0;
    const ScopedFileFault seam(
        [&](FileOp op, std::string_view name)
        {
            if (op == FileOp::ListFolder && name.find("stalled") != std::string_view::npos)
            {
                std::unique_lock<std::mutex> hold(lock);
                ++stalled;
                released.wait(hold, [&] { return release; });
            }
            return 0;
        });
    const QString root = QString::fromStdString(tree.Root());
    QLineEdit edit;
    edit.show();
    CPathCompleter* completer = InstallPathCompletion(&edit, PathCompletion::Folders);
    const auto stalledNow = [&]
    {
        const std::lock_guard<std::mutex> hold(lock);
        return stalled;
    };
    // Typing the stalled folder again starts another listing of it. One
    // may find every turn taken by listings of the folders typed on the way
    // that have not ended yet, and is not made: the typing goes on until the
    // stalled listings fill the bound, and then a few times more.
    const auto typeInto = [&](int i)
    {
        edit.clear();
        QTest::keyClicks(&edit, root + QStringLiteral("/stalled/") + QString::number(i) +
                                    QStringLiteral("/x"));
        EXPECT_EQ(edit.text(), root + "/stalled/" + QString::number(i) + "/x");
    };
    int typed = 0;
    for (; typed < 1000 && stalledNow() < CPathCompleter::kMaxListings; ++typed)
    {
        const int before = stalledNow();
        typeInto(typed);
        QTest::qWaitFor([&] { return stalledNow() > before; }, 1000);
    }
    ASSERT_EQ(stalledNow(), CPathCompleter::kMaxListings);
    for (int more = 0; more < 4; ++more)
        typeInto(typed + more);
    {
        const std::lock_guard<std::mutex> hold(lock);
        EXPECT_EQ(stalled, CPathCompleter::kMaxListings) << "the bound let more listings start";
        release = true;
    }
    released.notify_all();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !completer->IsListing(); }, 30000));
    // Once they answered, completion works again.
    edit.clear();
    QTest::keyClicks(&edit, root + QStringLiteral("/fast/q"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !completer->IsListing(); }, 30000));
    EXPECT_EQ(Offered(*completer, root + "/fast/q"), QStringList{root + "/fast/quick"});
}

// The file dialog lists a folder of FIFOs, a socket and a link to a device,
// and its name field completes there, without opening any of them: the
// toolkit's own dialog would read "pipe" and "kmsg" to guess their types,
// and wait for a writer for good.
TEST(FileDialog, AFolderOfSpecialFilesIsListedWithoutOpeningThem)
{
    SpecialFolder at;
    const QString root = QString::fromStdString(at.tree.Root());
    CFileDialog dialog(nullptr, QString(), root);
    dialog.setFilter(dialog.filter() | QDir::System);
    dialog.show();
    auto* model = dialog.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(model->index(root)) == 7; }, 30000));
    for (int row = 0; row < 7; ++row)
    {
        const QModelIndex item = model->index(row, 0, model->index(root));
        EXPECT_FALSE(model->type(item).isEmpty()) << model->fileName(item).toStdString();
    }
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    auto* completer = dynamic_cast<CPathCompleter*>(name->completer());
    ASSERT_NE(completer, nullptr);
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("km"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !completer->IsListing(); }, 30000));
    EXPECT_EQ(Offered(*completer, "km"), QStringList{"kmsg"});
    // Typed into /proc as well: nothing under it is opened but the folder.
    name->clear();
    QTest::keyClicks(name, QStringLiteral("/proc/k"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !completer->IsListing(); }, 30000));
    EXPECT_TRUE(Offered(*completer, "/proc/k").contains(QStringLiteral("/proc/kmsg")));
    EXPECT_TRUE(OpenFilesUnder(at.tree.Root()).empty());
    EXPECT_TRUE(OpenFilesUnder("/proc/").empty()) << OpenFilesUnder("/proc/").front();
    dialog.reject();
}
