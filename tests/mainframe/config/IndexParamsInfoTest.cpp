/*
 * Checks that a new CIndexParamsInfo has its default names, flags and filter map, that assignment
 * carries changed values over, and that SetDefaults takes them back.
 */
#include "mainframe/config/IndexParamsInfo.h"

#include <gtest/gtest.h>

TEST(IndexParamsInfo, DefaultsAndCopies)
{
    CIndexParamsInfo info;
    EXPECT_EQ(info.m_strResultFileName, u"Index.idx");
    EXPECT_EQ(info.m_strTempFileName, u"Index.tmp");
    EXPECT_EQ(info.m_strSaveIndexFolder, u"tmp");
    EXPECT_EQ(info.m_bCollectMD5Sum, 1);
    EXPECT_EQ(info.m_bCollectTimeSize, 1);
    EXPECT_EQ(info.m_bCollectCRC32, 0);
    EXPECT_EQ(info.m_fileFilter.m_strMask, u"*");
    // Every extension the null filter claims maps to it; "*", served by the
    // bytes filter alone, to that one.
    EXPECT_EQ(info.m_mapExtFilter[u"pdf"], u"<none>");
    EXPECT_EQ(info.m_mapExtFilter[u"*"], u"Bytes Filter");

    info.m_vecFolders = {u"/home/u"};
    // Each value set here differs from its default, so the comparisons below could not pass on a
    // copy that was left untouched.
    info.m_mapExtFilter[u"pdf"] = u"Bytes Filter";
    info.m_fileFilter.m_strMask = u"*.txt";
    info.m_bCollectCRC32 = 1;
    CIndexParamsInfo copy;
    copy = info;
    EXPECT_EQ(copy.m_vecFolders, info.m_vecFolders);
    EXPECT_EQ(copy.m_mapExtFilter, info.m_mapExtFilter);
    EXPECT_TRUE(copy.m_fileFilter.IsEqual(info.m_fileFilter));
    EXPECT_EQ(copy.m_bCollectCRC32, 1);

    // Resetting works on the filled copy, so folders and filter choices have to be replaced, not
    // added to.
    copy.SetDefaults();
    EXPECT_TRUE(copy.m_vecFolders.empty());
    EXPECT_EQ(copy.m_mapExtFilter[u"pdf"], u"<none>");
    EXPECT_EQ(copy.m_fileFilter.m_strMask, u"*");
}
