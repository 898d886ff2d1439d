// The error prompt: how core code asks the user what to do about a failed
// system call (Abort, Retry, Ignore; Retry, Cancel; or just OK).
//
// Core code never shows a window. It asks the process-wide prompt, which the
// user interface replaces at start-up with one that shows a message box on
// its own thread and waits for the answer. Until then, and in headless jobs,
// the non-interactive prompt answers at once (Abort where offered, else
// Cancel, else OK) and logs the question, so no job ever hangs on a prompt.
// Tests install a ScriptedErrorPrompt with the answers they want.
#pragma once

#include "platform/WinTypes.h"

#include <deque>
#include <mutex>
#include <vector>

// Message-box types: the button set in the low four bits, the icon above.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_CANCELTRYCONTINUE = 0x6;
constexpr UINT MB_TYPEMASK = 0xF;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_ICONMASK = 0xF0;
// Which button is the default: the first, second or third.
constexpr UINT MB_DEFBUTTON1 = 0x000;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_DEFMASK = 0xF00;

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;

struct ErrorPromptRequest
{
    WString text;    // the whole message
    WString caption; // the box's title
    UINT type = MB_OK | MB_ICONERROR;
    HWND parent = nullptr;
    // What the text was made from, for prompts that show it their own way.
    WString operation;
    int code = 0;
    WString path;
};

class IErrorPrompt
{
public:
    virtual ~IErrorPrompt() = default;
    // Answers one of the buttons the type offers. Called on the thread that
    // hit the failure (often a worker).
    virtual int Ask(const ErrorPromptRequest& request) = 0;
};

// The answer of a prompt that cannot ask anyone: Abort where offered, else
// Cancel, else No for a Yes/No box, else OK.
int GetNonInteractiveAnswer(UINT type);

// Answers at once with GetNonInteractiveAnswer and logs the text as an error.
class NonInteractiveErrorPrompt : public IErrorPrompt
{
public:
    int Ask(const ErrorPromptRequest& request) override;
};

// Answers from a script, in order, and records every request; when the
// script runs out it answers as the non-interactive prompt does.
class ScriptedErrorPrompt : public IErrorPrompt
{
public:
    ScriptedErrorPrompt() = default;
    explicit ScriptedErrorPrompt(std::initializer_list<int> answers) : m_answers(answers) {}

    void AddAnswer(int answer);
    int Ask(const ErrorPromptRequest& request) override;

    std::vector<ErrorPromptRequest> GetRequests() const;
    size_t GetRequestCount() const;
    size_t GetAnswersLeft() const;

private:
    mutable std::mutex m_lock;
    std::deque<int> m_answers;
    std::vector<ErrorPromptRequest> m_requests;
};

// Installs the process-wide prompt (not owned); null goes back to the
// non-interactive one. Safe to call while other threads ask.
void SetErrorPrompt(IErrorPrompt* prompt);
IErrorPrompt& GetErrorPrompt();

// Installs a prompt for the lifetime of the object, then puts back the one
// that was there.
class ScopedErrorPrompt
{
public:
    explicit ScopedErrorPrompt(IErrorPrompt* prompt);
    ~ScopedErrorPrompt();
    ScopedErrorPrompt(const ScopedErrorPrompt&) = delete;
    ScopedErrorPrompt& operator=(const ScopedErrorPrompt&) = delete;

private:
    IErrorPrompt* m_previous;
};
