#include "base/ErrorTexts.h"
#include "base/LogManager.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace
{
class CapturePublisher : public ILogPublisher
{
public:
    void Publish(const WString& line, int level) override
    {
        lines.push_back(line);
        levels.push_back(level);
    }
    std::vector<WString> lines;
    std::vector<int> levels;
};
} // namespace

TEST(ErrorTexts, TheBoxSaysWhatFailedInWordsAndTheLogKeepsTheNumbers)
{
    struct Case
    {
        const char16_t* operation;
        int code;
        const char16_t* path;
        const char16_t* target;
        const char16_t* text;
        const char16_t* caption;
    };
    const Case cases[] = {
        {u"MoveFile", EEXIST, u"/d/a.txt", u"/d/b.txt",
         u"Cannot move '/d/a.txt' to '/d/b.txt': File exists", u"Cannot move"},
        {u"DeleteFile", EACCES, u"/dir/f.txt", u"", u"Cannot delete '/dir/f.txt': Permission denied",
         u"Cannot delete"},
        {u"RemoveDirectory", ENOTEMPTY, u"/a", u"",
         u"Cannot remove the folder '/a': Directory not empty", u"Cannot remove the folder"},
        {u"CreateDirectoryEx", EROFS, u"/ro/n", u"",
         u"Cannot create the folder '/ro/n': Read-only file system", u"Cannot create the folder"},
        {u"SetFileAttributes", EPERM, u"/x", u"",
         u"Cannot change the attributes of '/x': Operation not permitted",
         u"Cannot change the attributes of"},
        // A short read has no error number: the rest of the name says why.
        {u"ReadFile unexpected read bytes", 0, u"/r", u"",
         u"Cannot read '/r': unexpected read bytes", u"Cannot read"},
        // A call without words of its own is named; a code without a text
        // gives its number.
        {u"index.SetSaveDir", 99999, u"/i", u"", u"'/i': index.SetSaveDir failed: error 99999",
         u"index.SetSaveDir failed"},
        // A name that only begins like a known call is not taken for it.
        {u"MoveFileless", EIO, u"/m", u"", u"'/m': MoveFileless failed: Input/output error",
         u"MoveFileless failed"},
        // Passwords in addresses are never shown.
        {u"CreateFile", ENOENT, u"ftp://bob:s3cret@host/pub/f", u"",
         u"Cannot open 'ftp://bob:***@host/pub/f': No such file or directory", u"Cannot open"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(FormatApiErrorText(c.operation, c.code, c.path, c.target), c.text);
        EXPECT_EQ(FormatApiErrorCaption(c.operation), c.caption);
    }
    EXPECT_EQ(GetSystemErrorText(99999), u"");
    EXPECT_EQ(FormatApiErrorLogText(u"MoveFile", EEXIST, u"/d/a.txt", u"/d/b.txt"),
              u"/d/a.txt -> /d/b.txt: MoveFile failed with error 17: File exists");
    EXPECT_EQ(FormatApiErrorLogText(u"NtReadFile", 99999, u""),
              u": NtReadFile failed with error 99999: ");
}

TEST(ErrorTexts, BoxAsksThePromptWithTheTypeUnchanged)
{
    ScriptedErrorPrompt prompt{IDRETRY, IDIGNORE, IDCANCEL};
    ScopedErrorPrompt scope(&prompt);
    int parent = 0;
    EXPECT_EQ(ShowApiErrorBox(u"DeleteFile", EACCES, u"/x", &parent, 0x12), IDRETRY);
    EXPECT_EQ(AskApiErrorAction(u"SetFileTime", EPERM, u"/y", nullptr, 0x12), IDIGNORE);
    EXPECT_EQ(ShowApiErrorBox(u"NtReadFile", EIO, u"", nullptr, 21), IDCANCEL);
    const auto requests = prompt.GetRequests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].type, 0x12u);
    EXPECT_EQ(requests[0].parent, &parent);
    EXPECT_EQ(requests[0].caption, u"Cannot delete");
    EXPECT_EQ(requests[0].operation, u"DeleteFile");
    EXPECT_EQ(requests[0].code, EACCES);
    EXPECT_EQ(requests[0].path, u"/x");
    EXPECT_EQ(requests[1].text, u"Cannot set the times of '/y': Operation not permitted");
    EXPECT_EQ(requests[2].type, 21u);
    // Out of answers, the script answers as a headless job would.
    EXPECT_EQ(ShowApiErrorBox(u"DeleteFile", EACCES, u"/x", nullptr, 0x12), IDABORT);
    EXPECT_EQ(prompt.GetAnswersLeft(), 0u);
}

TEST(ErrorTexts, NonInteractiveAnswersNeverWait)
{
    struct Case
    {
        UINT type;
        int answer;
    };
    const Case cases[] = {
        {MB_OK | MB_ICONERROR, IDOK},
        {MB_ABORTRETRYIGNORE | MB_ICONERROR, IDABORT},
        {MB_RETRYCANCEL | MB_ICONERROR, IDCANCEL}, // 21
        {MB_OKCANCEL, IDCANCEL},
        {MB_YESNOCANCEL, IDCANCEL},
        {MB_YESNO, IDNO},
        {MB_CANCELTRYCONTINUE, IDCANCEL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetNonInteractiveAnswer(c.type), c.answer) << c.type;

    // With nothing installed the default answers and logs, password hidden.
    SetErrorPrompt(nullptr);
    CapturePublisher log;
    LogManager::GetInstance().AddPublisher(u"Test", &log);
    EXPECT_EQ(ShowApiErrorBox(u"CreateFile", EACCES, u"ftp://u:pw@h/x", nullptr, 0x12), IDABORT);
    LogManager::GetInstance().RemovePublisher(u"Test");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.levels[0], LOG_ERROR);
    EXPECT_EQ(log.lines[0].find(u"pw@"), WString::npos);
    // The log gives addresses without their passwords.
    EXPECT_NE(log.lines[0].find(u"ftp://u@h/x: CreateFile failed with error 13"), WString::npos);
}

TEST(ErrorTexts, ScopedPromptPutsBackThePrevious)
{
    ScriptedErrorPrompt outer{IDIGNORE}, inner{IDRETRY};
    ScopedErrorPrompt a(&outer);
    {
        ScopedErrorPrompt b(&inner);
        EXPECT_EQ(&GetErrorPrompt(), &inner);
    }
    EXPECT_EQ(&GetErrorPrompt(), &outer);
}
