/*
 * Checks that icon lookups are cached by text, that failures are cached too, and which icon a path
 * falls back on when it has none of its own. The fixture's tests swap the manager's lookup for a
 * counting table, while the last test uses the real one on files in a temporary folder. The
 * manager is a single shared instance, so each test begins with an emptied cache.
 */
#include "mainframe/ui/ExtentionIconManager.h"
#include "platform/Utf8.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace
{
// The desktop's MIME database keeps its cache file open for the life of the
// process: it is opened before the first test, not inside one.
class MimeDatabaseWarmUp : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ExtentionIconManager::GetInstance().LookupDesktopIconName(u".txt", SHGFI_USEFILEATTRIBUTES);
    }
};
// GoogleTest takes ownership of the environment, so nothing deletes it here. Registering it from a
// static initialiser puts it in place before the tests run.
const auto* const g_warmUp = ::testing::AddGlobalTestEnvironment(new MimeDatabaseWarmUp);

// Counts every text the lookup is asked about and answers from a table
// (texts not in it have no icon).
class IconCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An index left by an earlier test would be answered from the cache without asking the
        // lookup, and the counts below would come out short.
        m_manager.ResetCache();
        m_manager.SetIconLookup(
            [this](const WString& text, UINT)
            {
                // Counted before the table is searched, so texts without an answer are counted as
                // well.
                ++m_asked[text];
                auto it = m_answers.find(text);
                return it == m_answers.end() ? QString() : it->second;
            });
    }
    void TearDown() override
    {
        // The lambda holds a pointer to this fixture and the manager outlives it, so the lambda
        // has to go before the fixture does. The reset then drops the indexes that came from the
        // table's answers.
        m_manager.SetIconLookup(nullptr);
        m_manager.ResetCache();
    }

    ExtentionIconManager& m_manager = ExtentionIconManager::GetInstance();
    std::map<WString, int> m_asked;
    std::map<WString, QString> m_answers;
};
} // namespace

TEST_F(IconCacheTest, AnExtensionIsLookedUpOnce)
{
    m_answers[u".txt"] = QStringLiteral("text-x-generic");
    const int first = m_manager.GetIconIndexForExtension(u"txt");
    EXPECT_NE(first, -1);
    // "TXT" and "/txt\" both come down to the key ".txt": case is folded, slashes are stripped and
    // a dot is put in front. Three calls therefore ask the lookup once.
    EXPECT_EQ(m_manager.GetIconIndexForExtension(u"TXT"), first);
    EXPECT_EQ(m_manager.GetIconIndexForExtension(u"/txt\\"), first);
    EXPECT_EQ(m_asked[u".txt"], 1);
    EXPECT_FALSE(m_manager.GetImageManager()->GetIcon(first).isNull());
}

TEST_F(IconCacheTest, AFailureIsCachedToo)
{
    EXPECT_EQ(m_manager.GetIconIndexForExtension(u"zzz"), -1);
    EXPECT_EQ(m_manager.GetIconIndexForExtension(u"zzz"), -1);
    // The second call is answered by the remembered -1.
    EXPECT_EQ(m_asked[u".zzz"], 1);
}

TEST_F(IconCacheTest, AFolderWhoseLookupFailsGetsTheIconOfDot)
{
    QTemporaryDir dir;
    const WString path = dir.path().toStdU16String();
    // Only "." has an answer, so the lookup of the folder's own path fails and its index can come
    // only from ".".
    m_answers[u"."] = QStringLiteral("folder");
    const int dot = m_manager.GetSystemIconIndex(u".", 0);
    ASSERT_NE(dot, -1);
    EXPECT_EQ(GetFileIconIndex(path), dot);
    EXPECT_EQ(m_asked[path], 1);
}

TEST_F(IconCacheTest, AFileWithoutItsOwnIconTakesItsExtensionsCachedOne)
{
    m_answers[u".log"] = QStringLiteral("text-x-generic");
    const WString missing = u"/nonexistent-folder/a.log";
    const int index = GetFileIconIndex(missing);
    EXPECT_NE(index, -1);
    // Another name and another case, yet the same ".log" entry: both files together cost one
    // lookup.
    EXPECT_EQ(GetFileIconIndex(u"/nonexistent-folder/b.LOG"), index);
    EXPECT_EQ(m_asked[u".log"], 1);
    EXPECT_EQ(m_asked.count(missing), 0u); // not a path NormalizeFolderPath accepts
}

TEST_F(IconCacheTest, TextsThatNeverReachTheLookup)
{
    const WString range = u"\\\\[10.0.0.1-10.0.0.9]";
    EXPECT_EQ(m_manager.GetSystemIconIndex(range, 0), -1);
    // The returned indexes are not compared here; what counts is which texts reached the lookup,
    // and the loop below goes through those.
    GetFileIconIndex(range);
    GetFileIconIndex(u"//[192.168.0.1-192.168.0.254]");
    EXPECT_EQ(m_manager.GetSystemIconIndex(u"", 0), -1);
    for (const auto& [text, count] : m_asked)
        EXPECT_EQ(text.find(u'['), WString::npos) << WideToUtf8(text);
}

TEST(IconCacheDesktop, TheDesktopNamesFilesAndFolders)
{
    ExtentionIconManager& manager = ExtentionIconManager::GetInstance();
    manager.ResetCache();
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/notes.txt");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("hello\n");
    out.close();

    const int folder = GetFileIconIndex(dir.path().toStdU16String());
    const int text = GetFileIconIndex(file.toStdU16String());
    ASSERT_NE(folder, -1);
    ASSERT_NE(text, -1);
    EXPECT_NE(folder, text);
    EXPECT_EQ(manager.GetIconIndexForExtension(u"txt"), text);
    EXPECT_EQ(manager.GetSystemIconIndex(u".", SHGFI_SYSICONINDEX), folder);
    // Files are named by their suffix, whatever its case; a hidden name
    // without another dot and a double suffix are matched as they are.
    for (const char* name : {"LOUD.TXT", "archive.tar.gz", ".hidden", "Makefile"})
    {
        const QString path = dir.path() + QLatin1Char('/') + QLatin1String(name);
        QFile other(path);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.close();
        const int index = GetFileIconIndex(path.toStdU16String());
        EXPECT_NE(index, -1) << name;
        // Only LOUD.TXT has to share the index of notes.txt. The other names need just some icon
        // that is not the folder's.
        if (std::string(name) == "LOUD.TXT")
        {
            EXPECT_EQ(index, text);
        }
        EXPECT_NE(index, folder) << name;
    }
    const QIcon icon = manager.GetImageManager()->GetIcon(text);
    EXPECT_FALSE(icon.pixmap(16, 16).isNull());
    // The index of a failed lookup gives a null icon, so callers can pass -1 on.
    EXPECT_TRUE(manager.GetImageManager()->GetIcon(-1).isNull());
    manager.ResetCache();
}
