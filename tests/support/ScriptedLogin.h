// A login parameter that answers from a script, as a user at the login dialog
// would, and records what it was asked about.
#pragma once

#include "kestrin/core/ParamsHolder.h"
#include "platform/Utf8.h"

#include <deque>
#include <string>
#include <vector>

class ScriptedLogin : public AskLoginPasswordI
{
public:
    struct Answer
    {
        bool confirm;
        std::string user;
        std::string password;
    };

    ScriptedLogin(std::initializer_list<Answer> answers) : m_answers(answers) {}

    void SetResourceText(const WString& text) override { m_text = text; }
    void SetUserName(const WString& user) override { m_user = user; }
    WString GetUserName() const override { return m_user; }
    void SetPassword(const WString& password) override { m_password = password; }
    WString GetPassword() const override { return m_password; }
    bool ShowDialog() override
    {
        m_asked.push_back(WideToUtf8(m_text));
        m_shownEmpty.push_back(m_user.empty() && m_password.empty());
        // Out of answers: the user cancels.
        if (m_answers.empty())
            return false;
        const Answer a = m_answers.front();
        m_answers.pop_front();
        if (!a.confirm)
            return false;
        m_user = Utf8ToWide(a.user);
        m_password = Utf8ToWide(a.password);
        return true;
    }
    bool ShowDialog2() override { return ShowDialog(); }

    // The resource text of every prompt shown, in order.
    std::vector<std::string> m_asked;
    // Whether each prompt opened with empty fields.
    std::vector<bool> m_shownEmpty;

private:
    std::deque<Answer> m_answers;
    WString m_text;
    WString m_user;
    WString m_password;
};
