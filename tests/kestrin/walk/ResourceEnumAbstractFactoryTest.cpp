/*
 * Tests the registry that binds string keys to enumerator factories, then the factories for
 * folders, files and file lists. The first test binds fakes to keys, creates through them, and
 * unbinds keys in a copy to see that the source keeps its own. The second runs the real factories
 * through one table and ends with the helpers that split a text at its last colon.
 */
#include "tests/kestrin/FakeTree.h"

#include "kestrin/walk/ResourceEnumAbstractFactory.h"
#include "kestrin/walk/ResourceEnumFile.h"
#include "kestrin/walk/ResourceEnumFileList.h"
#include "kestrin/walk/ResourceEnumFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace resource_enum_abstract_factory_test
{
namespace
{
class NamedFactory : public FakeEnumFactory
{
public:
    // The base is constructed before m_node, so at this point its constructor can take the node's
    // address but not read the node.
    NamedFactory(const char16_t* name) : FakeEnumFactory(&m_node), m_name(name) {}
    void GetName(WString& name) const override { name = m_name; }

private:
    FakeNode m_node = Folder(u"x", {});
    WString m_name;
};
} // namespace

TEST(ResourceEnumAbstractFactory, RegisterCreateAndCopy)
{
    // Declared before the registries that hold their addresses, so they are destroyed after them.
    NamedFactory zip(u"7z Archive Filter"), other(u"other");
    ResourceEnumAbstractFactory registry;
    EXPECT_EQ(registry.CreateEnumerator(u"zip"), nullptr) << "unknown key";
    EXPECT_TRUE(registry.RegisterFactory(u"zip", &other));
    // False here does not mean refused: the new binding holds, as GetKeysOf shows below by listing
    // "zip" under this factory.
    EXPECT_FALSE(registry.RegisterFactory(u"zip", &zip)) << "a known key is rebound";
    EXPECT_TRUE(registry.RegisterFactory(u"7z", &zip));
    EXPECT_TRUE(registry.RegisterFactory(u"rar", &zip));
    // The counter is static, so the test compares with its value beforehand instead of expecting
    // 1.
    const int before = FakeEnum::s_alive;
    std::unique_ptr<ResourceEnumI> e(registry.CreateEnumerator(u"zip"));
    EXPECT_NE(e, nullptr);
    EXPECT_EQ(FakeEnum::s_alive, before + 1);
    EXPECT_EQ(registry.CreateEnumerator(u"ZIP"), nullptr) << "keys are exact";

    EXPECT_EQ(registry.FindFactoryByName(u"7z Archive Filter"), &zip);
    EXPECT_EQ(registry.FindFactoryByName(u"other"), &other) << "a rebound factory stays in the set";
    EXPECT_EQ(registry.FindFactoryByName(u"nothing"), nullptr);

    std::set<WString> keys;
    registry.GetKeysOf(keys, &zip);
    EXPECT_EQ(keys, (std::set<WString>{u"zip", u"7z", u"rar"}));

    // A job's private copy, with archives switched off.
    ResourceEnumAbstractFactory job;
    ASSERT_TRUE(job.CopyFrom(registry));
    // Binding a key to null makes creation return null, just as for an unknown key.
    for (const WString& key : keys)
        job.RegisterFactory(key, nullptr);
    EXPECT_EQ(job.CreateEnumerator(u"7z"), nullptr);
    std::unique_ptr<ResourceEnumI> still(registry.CreateEnumerator(u"7z"));
    EXPECT_NE(still, nullptr) << "the source keeps its bindings";

    EXPECT_FALSE(GetResourceEnumAbstractFactory()->CopyFrom(registry));
    EXPECT_TRUE(GetResourceEnumAbstractFactory()->IsSingleton());
}

TEST(ResourceEnumAbstractFactory, FileSystemFactories)
{
    struct Case
    {
        ResourceEnumFactoryI* factory;
        const char16_t* mask;
        const char16_t* name;
    };
    ResourceEnumFolderFactory folders;
    ResourceEnumFileFactory files;
    const Case cases[] = {
        {&folders, u"*?folder", u"folder"},
        {&files, u"*?file", u"file"},
        {&ResourceEnumFileListFactory::GetInstance(), u"*?file_list", u"file_list"},
    };
    RejectLetterFilter filter(u'x');
    for (const auto& c : cases)
    {
        WString mask, name;
        c.factory->GetMask(mask);
        c.factory->GetName(name);
        EXPECT_EQ(mask, c.mask);
        EXPECT_EQ(name, c.name);
        c.factory->m_pFileFilter = &filter;
        std::unique_ptr<ResourceEnumI> e(c.factory->Create());
        EXPECT_EQ(e->m_pFileFilter, &filter) << "the factory's filter goes to what it makes";
        EXPECT_EQ(e->GetDirIndex(), cUIMax);
        // The file list factory is a shared instance that outlives this test, so it must not keep
        // a pointer to the local filter.
        c.factory->m_pFileFilter = nullptr;
    }
    EXPECT_EQ(GetTextAfterLastColon(u"/d/f.txt:s"), u"s");
    EXPECT_EQ(GetTextBeforeLastColon(u"/d/f.txt:s"), u"/d/f.txt");
    // Without a colon the whole text comes back.
    EXPECT_EQ(GetTextAfterLastColon(u"plain"), u"plain");
}
} // namespace resource_enum_abstract_factory_test
