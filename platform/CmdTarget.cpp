/*
 * Finds the handler for a command, notification, update request or window message by walking a
 * class's table and then its base classes' tables. OnCmdMsg splits the code into message and entry
 * code, looks up the entry and calls it as its signature kind demands. CCmdUI::DoUpdate uses
 * OnCmdMsg twice: to run the update handler, then to see whether the command has a handler at all.
 */
#include "platform/CmdTarget.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    // The root of every chain: no entries but the terminator, and a null base that ends the walk.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

namespace
{
const AFX_MSGMAP_ENTRY* FindEntry(const AFX_MSGMAP* map, UINT nMessage, UINT nCode, UINT nID)
{
    // The first match wins, so a derived class's entry hides its base's for the same id. Both ends
    // of an id range are included.
    for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e)
            if (e->nMessage == nMessage && e->nCode == nCode && nID >= e->nID && nID <= e->nLastID)
                return e;
    return nullptr;
}
} // namespace

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT nMessage) const
{
    if (nMessage == WM_COMMAND || nMessage == WM_NOTIFY)
        return nullptr;
    return FindEntry(GetMessageMap(), nMessage, 0, 0);
}

bool CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The code carries the message in its high word for notifications.
    UINT nMessage = WM_COMMAND;
    UINT nEntryCode = UINT(nCode);
    if (nCode != CN_UPDATE_COMMAND_UI)
    {
        if (HIWORD(UINT(nCode)) != 0)
            nMessage = HIWORD(UINT(nCode));
        // Map entries keep only the low word of a notification code, so -2 is looked up as 0xFFFE.
        nEntryCode = LOWORD(UINT(nCode));
    }
    const AFX_MSGMAP_ENTRY* entry = FindEntry(GetMessageMap(), nMessage, nEntryCode, nID);
    if (!entry)
        return false;
    if (pHandlerInfo)
    {
        pHandlerInfo->pTarget = this;
        return true;
    }
    AFX_MSGCALL call;
    call.nID = nID;
    call.pExtra = pExtra;
    switch (entry->nSig)
    {
    case AfxSig_update:
    {
        CCmdUI* pCmdUI = static_cast<CCmdUI*>(pExtra);
        if (!pCmdUI)
            return false;
        // Cleared before the call so that a ContinueRouting() from an earlier target does not
        // count for this one.
        pCmdUI->m_bContinueRouting = false;
        entry->pfn(this, call);
        return !pCmdUI->m_bContinueRouting;
    }
    case AfxSig_notify:
        if (!pExtra)
            return false;
        entry->pfn(this, call);
        return true;
    case AfxSig_cmdEx:
        return entry->pfn(this, call) != 0;
    default:
        entry->pfn(this, call);
        return true;
    }
}

void CCmdUI::Enable(bool bOn)
{
    m_bEnabled = bOn;
    m_bEnableChanged = true;
}

void CCmdUI::SetCheck(int nCheck)
{
    m_nCheck = nCheck;
}

void CCmdUI::SetRadio(bool bOn)
{
    m_bRadio = bOn;
    m_nCheck = bOn ? 1 : 0;
}

void CCmdUI::SetText(const WString& text)
{
    m_strText = text;
    m_bTextSet = true;
}

bool CCmdUI::DoUpdate(CCmdTarget* pTarget, bool bDisableIfNoHandler)
{
    if (!pTarget || m_nID == 0)
        return true;
    m_bEnableChanged = false;
    const bool handled = pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    // Tests for a call to Enable, not for handled: an update handler that only sets a check mark
    // still leaves enabling to this lookup.
    if (bDisableIfNoHandler && !m_bEnableChanged)
    {
        AFX_CMDHANDLERINFO info;
        Enable(pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return handled;
}
