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

TEST(ErrorTexts, TextAndCaption)
{
    EXPECT_EQ(FormatApiErrorText(u"DeleteFile", EACCES, u"/dir/f.txt"),
              u"/dir/f.txt: DeleteFile failed with error 13: Permission denied");
    EXPECT_EQ(FormatApiErrorCaption(u"DeleteFile"), u"DeleteFile Error");
    EXPECT_EQ(FormatApiErrorText(u"RemoveDirectory", ENOTEMPTY, u"/a"),
              u"/a: RemoveDirectory failed with error 39: Directory not empty");
    // No system text: the message ends with the code and ": ".
    EXPECT_EQ(FormatApiErrorText(u"NtReadFile", 99999, u""),
              u": NtReadFile failed with error 99999: ");
    EXPECT_EQ(GetSystemErrorText(99999), u"");
    // Passwords in addresses are never shown.
    EXPECT_EQ(
        FormatApiErrorText(u"CreateFile", ENOENT, u"ftp://bob:s3cret@host/pub/f"),
        u"ftp://bob:***@host/pub/f: CreateFile failed with error 2: No such file or directory");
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
    EXPECT_EQ(requests[0].caption, u"DeleteFile Error");
    EXPECT_EQ(requests[0].operation, u"DeleteFile");
    EXPECT_EQ(requests[0].code, EACCES);
    EXPECT_EQ(requests[0].path, u"/x");
    EXPECT_EQ(requests[1].text, u"/y: SetFileTime failed with error 1: Operation not permitted");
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
