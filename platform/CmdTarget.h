// Command targets and their message maps.
//
// A class that handles commands, notifications or window messages declares
// a map; the map lists, per id or id range, the handler and the update
// handler that enables, checks or renames the command's menu item, toolbar
// button or indicator. Lookups go through the class's own entries first,
// then its base class's map.
//
//   class CViewFoo : public CView {
//       ...
//       void OnRefresh();
//       void OnUpdateRefresh(CCmdUI* pCmdUI);
//       void OnColumn(UINT nID);
//       DECLARE_MESSAGE_MAP()
//   };
//
//   BEGIN_MESSAGE_MAP(CViewFoo, CView)
//       ON_COMMAND(ID_VIEW_REFRESH, &CViewFoo::OnRefresh)
//       ON_UPDATE_COMMAND_UI(ID_VIEW_REFRESH, &CViewFoo::OnUpdateRefresh)
//       ON_COMMAND_RANGE(ID_VIEW_DISPLAY_COLUMNS_NUMBER, ID_VIEW_DISPLAY_COLUMNS_RELEVANCY,
//                        &CViewFoo::OnColumn)
//       ON_NOTIFY(NM_SET_PROJECT_PATH, 0, &CViewFoo::OnPath) // void (NMHDR*, LRESULT*)
//       ON_MESSAGE(WM_USER + 5, &CViewFoo::OnSomething)  // LRESULT (WPARAM, LPARAM)
//       ON_WM_TIMER()                                    // void OnTimer(UINT_PTR)
//   END_MESSAGE_MAP()
//
// OnCmdMsg answers whether a handler took the command; windows, frames and
// the application chain targets together (see platform/ui).
#pragma once

#include "platform/Ids.h"
#include "platform/RuntimeClass.h"
#include "platform/WinTypes.h"

class CCmdTarget;
class CCmdUI;

// Asked instead of a call: OnCmdMsg fills it and answers whether a handler
// exists, without running it.
struct AFX_CMDHANDLERINFO
{
    CCmdTarget* pTarget = nullptr;
};

// What OnCmdMsg carries for a routed WM_NOTIFY.
struct AFX_NOTIFY
{
    LRESULT* pResult = nullptr;
    NMHDR* pNMHDR = nullptr;
};

// A call as the map hands it to an entry's adapter.
struct AFX_MSGCALL
{
    UINT nID = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    void* pExtra = nullptr; // CCmdUI* for updates, AFX_NOTIFY* for notifications
};

using AFX_PMSG = LRESULT (*)(CCmdTarget* pTarget, const AFX_MSGCALL& call);

// How an entry is called.
enum AfxSig : UINT
{
    AfxSig_end = 0,
    AfxSig_cmd,    // void ()            or void (UINT) for ranges
    AfxSig_cmdEx,  // bool (UINT): false lets the command go on to the next target
    AfxSig_update, // void (CCmdUI*)
    AfxSig_notify, // void (NMHDR*, LRESULT*) or void (UINT, NMHDR*, LRESULT*) for ranges
    AfxSig_msg,    // a window message: LRESULT (WPARAM, LPARAM) or an ON_WM_ form
};

struct AFX_MSGMAP_ENTRY
{
    UINT nMessage; // WM_COMMAND, WM_NOTIFY or the window message
    UINT nCode;    // CN_COMMAND, CN_UPDATE_COMMAND_UI or the notification code (low word)
    UINT nID;
    UINT nLastID;
    UINT nSig;
    AFX_PMSG pfn;
};

struct AFX_MSGMAP
{
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

class CCmdTarget : public CObject
{
    DECLARE_DYNAMIC(CCmdTarget)
public:
    // nCode is CN_COMMAND, CN_UPDATE_COMMAND_UI (pExtra: the CCmdUI) or
    // MAKELONG(code, WM_NOTIFY) (pExtra: AFX_NOTIFY). With pHandlerInfo the
    // handler is only looked for. True when this target took it.
    virtual bool OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
    // The first entry of the maps for a window message (not a command or a
    // notification), or null.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT nMessage) const;
};

// The state a command's user-interface element is given by update handlers.
// The base records what was asked; the window layer's forms also apply it
// to a menu action or an indicator.
class CCmdUI
{
public:
    virtual ~CCmdUI() = default;

    virtual void Enable(bool bOn = true);
    // 0 unchecked, 1 checked, 2 indeterminate.
    virtual void SetCheck(int nCheck = 1);
    virtual void SetRadio(bool bOn = true);
    virtual void SetText(const WString& text);
    // Lets the update go on to the next target in the chain.
    void ContinueRouting() { m_bContinueRouting = true; }

    // Asks the target's update handlers for the element. When none takes it
    // and bDisableIfNoHandler is set, the element is enabled exactly when
    // some target has a handler for the command. True when an update handler
    // took it.
    bool DoUpdate(CCmdTarget* pTarget, bool bDisableIfNoHandler);

    UINT m_nID = 0;
    bool m_bEnableChanged = false;
    bool m_bContinueRouting = false;

    // What the handlers set.
    bool m_bEnabled = true;
    int m_nCheck = 0;
    bool m_bRadio = false;
    WString m_strText;
    bool m_bTextSet = false;
};

#define DECLARE_MESSAGE_MAP()                                                                      \
protected:                                                                                         \
    static const AFX_MSGMAP* GetThisMessageMap();                                                  \
    const AFX_MSGMAP* GetMessageMap() const override;

// clang-format off
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                     \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }              \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                                \
    {                                                                                              \
        using ThisClass [[maybe_unused]] = theClass;                                               \
        using TheBaseClass = baseClass;                                                            \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                                          \
            {0, 0, 0, 0, AfxSig_end, nullptr}};                                                    \
        static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap,                   \
                                              &_messageEntries[0]};                                \
        return &messageMap;                                                                        \
    }

// One entry: the handler runs as `body` with p (the target) and c (the
// call); body ends with a return.
#define VARKEL_MAP_ENTRY(message, code, id, idLast, sig, body)                                     \
    {UINT(message), UINT(code), UINT(id), UINT(idLast), sig,                                      \
     +[](CCmdTarget* p, const AFX_MSGCALL& c) -> LRESULT { body; }},
#define VARKEL_MSG_TARGET(p) (static_cast<ThisClass*>(p))

#define ON_COMMAND(id, memberFxn)                                                                  \
    VARKEL_MAP_ENTRY(WM_COMMAND, CN_COMMAND, id, id, AfxSig_cmd,                                   \
                     (VARKEL_MSG_TARGET(p)->*(memberFxn))(); return 1)
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                                    \
    VARKEL_MAP_ENTRY(WM_COMMAND, CN_COMMAND, id, idLast, AfxSig_cmd,                               \
                     (VARKEL_MSG_TARGET(p)->*(memberFxn))(c.nID); return 1)
#define ON_COMMAND_EX_RANGE(id, idLast, memberFxn)                                                 \
    VARKEL_MAP_ENTRY(WM_COMMAND, CN_COMMAND, id, idLast, AfxSig_cmdEx,                             \
                     return (VARKEL_MSG_TARGET(p)->*(memberFxn))(c.nID) ? 1 : 0)
#define ON_COMMAND_EX(id, memberFxn) ON_COMMAND_EX_RANGE(id, id, memberFxn)
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                                          \
    VARKEL_MAP_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, id, idLast, AfxSig_update,                  \
                     (VARKEL_MSG_TARGET(p)->*(memberFxn))(static_cast<CCmdUI*>(c.pExtra));        \
                     return 1)
#define ON_UPDATE_COMMAND_UI(id, memberFxn) ON_UPDATE_COMMAND_UI_RANGE(id, id, memberFxn)
#define ON_NOTIFY(code, id, memberFxn)                                                             \
    VARKEL_MAP_ENTRY(WM_NOTIFY, WORD(code), id, id, AfxSig_notify,                                 \
                     const auto* n = static_cast<const AFX_NOTIFY*>(c.pExtra);                    \
                     (VARKEL_MSG_TARGET(p)->*(memberFxn))(n->pNMHDR, n->pResult); return 1)
#define ON_NOTIFY_RANGE(code, id, idLast, memberFxn)                                               \
    VARKEL_MAP_ENTRY(WM_NOTIFY, WORD(code), id, idLast, AfxSig_notify,                             \
                     const auto* n = static_cast<const AFX_NOTIFY*>(c.pExtra);                    \
                     (VARKEL_MSG_TARGET(p)->*(memberFxn))(c.nID, n->pNMHDR, n->pResult); return 1)
#define ON_MESSAGE(message, memberFxn)                                                             \
    VARKEL_MAP_ENTRY(message, 0, 0, 0, AfxSig_msg,                                                 \
                     return (VARKEL_MSG_TARGET(p)->*(memberFxn))(c.wParam, c.lParam))

// The window messages the framework sends, each to its fixed handler name.
#define ON_WM_CREATE()                                                                             \
    VARKEL_MAP_ENTRY(WM_CREATE, 0, 0, 0, AfxSig_msg,                                               \
                     return VARKEL_MSG_TARGET(p)->OnCreate(reinterpret_cast<LPCREATESTRUCT>(c.lParam)))
#define ON_WM_DESTROY()                                                                            \
    VARKEL_MAP_ENTRY(WM_DESTROY, 0, 0, 0, AfxSig_msg, VARKEL_MSG_TARGET(p)->OnDestroy(); return 0)
#define ON_WM_CLOSE()                                                                              \
    VARKEL_MAP_ENTRY(WM_CLOSE, 0, 0, 0, AfxSig_msg, VARKEL_MSG_TARGET(p)->OnClose(); return 0)
#define ON_WM_TIMER()                                                                              \
    VARKEL_MAP_ENTRY(WM_TIMER, 0, 0, 0, AfxSig_msg,                                                \
                     VARKEL_MSG_TARGET(p)->OnTimer(UINT_PTR(c.wParam)); return 0)

// clang-format on

// What WM_CREATE carries: lpCreateParams is the creation context of frames
// and views.
struct CREATESTRUCT
{
    void* lpCreateParams = nullptr;
    HWND hwndParent = nullptr;
};
using LPCREATESTRUCT = CREATESTRUCT*;
