#include "sources/archives/PasswordManager.h"

#include "sources/archives/SevenZipLibrary.h"

PasswordPromptSlot::~PasswordPromptSlot()
{
    delete m_pPrompt.exchange(nullptr);
}

void PasswordPromptSlot::Install(IReadPassword* prompt)
{
    delete m_pPrompt.exchange(prompt);
}

PasswordPromptSlot* GetPasswordPromptSlot()
{
    static PasswordPromptSlot slot;
    return &slot;
}

CPasswordManagerFor7z::~CPasswordManagerFor7z()
{
    for (auto& entry : m_passwords)
        WipeString(entry.second);
}

CPasswordManagerFor7z& CPasswordManagerFor7z::GetInstance()
{
    static CPasswordManagerFor7z store;
    return store;
}

WString CPasswordManagerFor7z::GetPassword(const WString& archivePath) const
{
    std::lock_guard lock(m_lock);
    const auto it = m_passwords.find(archivePath);
    return it == m_passwords.end() ? WString() : it->second;
}

void CPasswordManagerFor7z::SetPassword(const WString& archivePath, const WString& password)
{
    std::lock_guard lock(m_lock);
    if (password.empty())
    {
        const auto it = m_passwords.find(archivePath);
        if (it != m_passwords.end())
        {
            WipeString(it->second);
            m_passwords.erase(it);
        }
        return;
    }
    m_passwords.emplace(archivePath, password);
}

z7::HRESULT AnswerArchivePassword(bool& defined, WString& password, z7::BSTR* out)
{
    if (!out)
        return z7::E_INVALIDARG;
    *out = nullptr;
    if (!defined)
    {
        IReadPassword* prompt = GetPasswordPromptSlot()->Get();
        if (!prompt)
            return z7::E_ABORT;
        password = prompt->ReadPassword();
        // A cancelled prompt ends the operation: going on with the empty key
        // gets past the weak checks of some formats, and the item's bytes
        // come out as garbage before its final check fails.
        if (password.empty())
            return z7::E_ABORT;
        defined = true;
    }
    *out = AllocLibraryString(password);
    return *out ? z7::S_OK : z7::E_OUTOFMEMORY;
}
