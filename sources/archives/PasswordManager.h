// Archive passwords: the prompt that asks the user for one, and the store
// that remembers the passwords that opened archives for the life of the
// process.
//
// Start-up installs the one prompt (the user interface's password dialog;
// tests install a scripted one). Archive code asks it at most once per
// archive operation, only when the store remembers nothing for the archive,
// and gives the operation up (E_ABORT to the library) when no prompt is
// installed. The prompt is called on whichever thread needs the password,
// a job's worker or an extraction thread.
//
// Passwords live only in memory: they are never logged, shown or written,
// and their characters are wiped when the store lets them go.
#pragma once

#include "base/Types.h"
#include "third_party/sevenzip/SevenZipTypes.h"

#include <atomic>
#include <map>
#include <mutex>

class IReadPassword
{
public:
    virtual ~IReadPassword() = default;
    // The typed password; empty when the user cancels.
    virtual WString ReadPassword() = 0;
};

// The process-wide cell that holds the installed prompt (empty until set).
class PasswordPromptSlot
{
public:
    ~PasswordPromptSlot();
    // Installs the prompt, which the slot then owns, deleting the one held
    // before; null empties the slot. Done while no archive is being read.
    void Install(IReadPassword* prompt);
    IReadPassword* Get() const { return m_pPrompt.load(); }

private:
    std::atomic<IReadPassword*> m_pPrompt{nullptr};
};

PasswordPromptSlot* GetPasswordPromptSlot();

class CPasswordManagerFor7z
{
public:
    virtual ~CPasswordManagerFor7z();

    static CPasswordManagerFor7z& GetInstance();

    // The remembered password of the archive file, or an empty string.
    WString GetPassword(const WString& archivePath) const;
    // A non-empty password is remembered only when the archive has none yet;
    // an empty one forgets the archive's.
    void SetPassword(const WString& archivePath, const WString& password);

private:
    // Archives may be opened on a job thread and on the user-interface
    // thread at once.
    mutable std::mutex m_lock;
    std::map<WString, WString> m_passwords;
};

// The password step of every archive callback: asks the installed prompt
// once (when the password is not defined yet; E_ABORT without a prompt or
// when it is cancelled), then
// answers the password as a new string of the library's (E_OUTOFMEMORY when
// it cannot be made).
z7::HRESULT AnswerArchivePassword(bool& defined, WString& password, z7::BSTR* out);
