// A folder of the test's own under the test temp folder, removed before and
// after, with helpers to put files and folders into it.
#pragma once

#include "base/FileOperations.h"
#include "platform/FileAccess.h"
#include "platform/FileHandle.h"
#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <string>

class TempFolder
{
public:
    // Named after the running test; ends with '/'.
    explicit TempFolder(const std::string& prefix)
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_root = ::testing::TempDir() + prefix + info->name() + "/";
        Remove();
        EXPECT_TRUE(MakeFolder(m_root));
    }
    ~TempFolder() { Remove(); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Root() const { return m_root; }
    WString Path(const std::string& rel) const { return Utf8ToWide(m_root + rel); }
    void Dir(const std::string& rel) const { ASSERT_TRUE(MakeFolder(m_root + rel)) << rel; }
    void Put(const std::string& rel, const std::string& content) const
    {
        FileHandle fd(OpenFileForWrite(m_root + rel, OpenMode::CreateAlways));
        ASSERT_TRUE(fd.IsValid()) << rel;
        ASSERT_EQ(WriteAt(fd.Get(), content.data(), content.size(), 0), int64_t(content.size()));
    }

private:
    void Remove()
    {
        DeleteItem(Utf8ToWide(m_root), FILE_ATTRIBUTE_DIRECTORY, nullptr, nullptr, nullptr);
    }

    std::string m_root;
};
