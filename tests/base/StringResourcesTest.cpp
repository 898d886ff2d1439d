#include "base/StringResources.h"

#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Restores the English resources when a test ends.
struct EnglishAfter
{
    ~EnglishAfter() { SetStringResourceLanguage(kLangEnglish); }
};
} // namespace

TEST(StringResources, TableHasUniqueIdsAndKeys)
{
    size_t count = 0;
    const StringResourceEntry* strings = GetStringResources(count);
    ASSERT_GT(count, 0u);
    std::set<uint32_t> ids;
    std::set<WString> keys;
    for (size_t i = 0; i < count; ++i)
    {
        const auto& s = strings[i];
        EXPECT_TRUE(ids.insert(s.id).second) << "id " << s.id << " twice";
        if (s.key[0])
        {
            EXPECT_TRUE(keys.insert(s.key).second) << WideToUtf8(s.key) << " twice";
        }
        EXPECT_NE(s.english[0], 0) << "id " << s.id << " has no English text";
    }
}

TEST(StringResources, TextsFollowTheLanguage)
{
    EnglishAfter restore;
    struct Case
    {
        uint32_t language;
        uint32_t id;
        bool found;
        const char16_t* text;
    };
    const Case cases[] = {
        {kLangEnglish, 169, true, u"Translation files (*.txt)|*.txt|All Files (*.*)|*.*||"},
        {kLangEnglish, 1015, true, u"\n\n\n\n\n"},
        {kLangEnglish, 1054, true, u"Folder List"},
        // The picture show's labels: F5, Ctrl+F10, a key without a function.
        {kLangEnglish, 915, true, u"Slide Show"},
        {kLangEnglish, 956, true, u"Mirror Back"},
        {kLangEnglish, 1006, true, u"_____"},
        {kLangRussian, 1054, true, u"Список папок"},
        // No Russian text known: the Russian resources carry the English one.
        {kLangRussian, 133, true, u" exist. Replace?"},
        {kLangEnglish, 1, false, u""},
        {kLangRussian, 0xFFFFFFFF, false, u""},
        // Any other language reads the English table.
        {0x07, 1054, true, u"Folder List"},
    };
    for (const auto& c : cases)
    {
        SetStringResourceLanguage(c.language);
        WString text = u"stale";
        EXPECT_EQ(LoadStringResource(c.id, text), c.found) << c.id;
        EXPECT_EQ(text, c.text) << c.id;
    }
}
