/*
 * Exercises command routing and run-time class information on small targets built for the purpose.
 * DerivedTarget's message map chains to BaseTarget's, and the handlers leave their traces in last,
 * lastId and lastWParam, which the tests read after sending commands, notifications and update
 * requests through OnCmdMsg or CCmdUI::DoUpdate. Shape and Circle form a second, separate
 * hierarchy that differs only in whether a class can be created from its run-time class.
 */
#include "platform/CmdTarget.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// Records which handler ran.
class BaseTarget : public CCmdTarget
{
public:
    std::string last;
    UINT lastId = 0;

    void OnBaseOpen() { last = "base open"; }
    void OnBaseSave() { last = "base save"; }
    // Disables the element without touching last, so the update test can still tell that no
    // command handler ran.
    void OnUpdateSave(CCmdUI* pCmdUI) { pCmdUI->Enable(false); }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseTarget, CCmdTarget)
ON_COMMAND(100, &BaseTarget::OnBaseOpen)
ON_COMMAND(101, &BaseTarget::OnBaseSave)
ON_UPDATE_COMMAND_UI(101, &BaseTarget::OnUpdateSave)
END_MESSAGE_MAP()

class DerivedTarget : public BaseTarget
{
public:
    // What OnMaybe returns: true ends the routing, false lets the search for a handler go on after
    // OnMaybe has run.
    bool takeEx = true;
    LRESULT lastWParam = 0;

    void OnOpen() { last = "derived open"; }
    void OnColumn(UINT nID)
    {
        last = "column";
        lastId = nID;
    }
    bool OnMaybe(UINT nID)
    {
        last = "maybe";
        lastId = nID;
        return takeEx;
    }
    // Serves the whole range 200 to 210 but checks one id: 205 gets 1, 204 gets 0.
    void OnUpdateColumns(CCmdUI* pCmdUI) { pCmdUI->SetCheck(pCmdUI->m_nID == 205 ? 1 : 0); }
    void OnUpdatePassOn(CCmdUI* pCmdUI)
    {
        // The text stays set although ContinueRouting makes DoUpdate report the element as not
        // handled.
        pCmdUI->SetText(u"seen");
        pCmdUI->ContinueRouting();
    }
    void OnFolderChanged(NMHDR* pNMHDR, LRESULT* pResult)
    {
        last = "folder changed";
        // Taken from the header, unlike OnPanelRequest, which records the id the map matched.
        lastId = UINT(pNMHDR->idFrom);
        *pResult = 5;
    }
    void OnPanelRequest(UINT nID, NMHDR*, LRESULT*)
    {
        last = "panel request";
        lastId = nID;
    }
    LRESULT OnProgress(WPARAM wParam, LPARAM)
    {
        lastWParam = LRESULT(wParam);
        return 77;
    }

    DECLARE_MESSAGE_MAP()
};

// Naming BaseTarget here is what chains the maps: id 101 has no entry below, so the search goes on
// to the base and finds OnBaseSave.
BEGIN_MESSAGE_MAP(DerivedTarget, BaseTarget)
ON_COMMAND(100, &DerivedTarget::OnOpen)
ON_COMMAND_RANGE(200, 210, &DerivedTarget::OnColumn)
ON_UPDATE_COMMAND_UI_RANGE(200, 210, &DerivedTarget::OnUpdateColumns)
ON_COMMAND_EX(300, &DerivedTarget::OnMaybe)
ON_UPDATE_COMMAND_UI(300, &DerivedTarget::OnUpdatePassOn)
ON_NOTIFY(1127, 0, &DerivedTarget::OnFolderChanged)
ON_NOTIFY_RANGE(1224, 1000, 1010, &DerivedTarget::OnPanelRequest)
ON_MESSAGE(0x7400, &DerivedTarget::OnProgress)
END_MESSAGE_MAP()

class Shape : public CObject
{
    // DECLARE_DYNAMIC gives type information only; CreateObject on this class returns null,
    // whereas Circle's DYNCREATE pair makes objects.
    DECLARE_DYNAMIC(Shape)
};
IMPLEMENT_DYNAMIC(Shape, CObject)

class Circle : public Shape
{
    DECLARE_DYNCREATE(Circle)
};
IMPLEMENT_DYNCREATE(Circle, Shape)
} // namespace

TEST(MessageMap, CommandsFindTheMostDerivedEntryThenTheBaseOnes)
{
    struct Case
    {
        UINT id;
        bool handled;
        const char* handler;
        UINT lastId;
    };
    const Case cases[] = {
        {100, true, "derived open", 0}, // the derived entry hides the base one
        {101, true, "base save", 0},    // only the base has it
        {200, true, "column", 200},     // both ends of a range
        {210, true, "column", 210},
        {211, false, "", 0}, // just past it
        {999, false, "", 0}, // nobody
        {0, false, "", 0},
    };
    for (const Case& c : cases)
    {
        // A fresh target for each case, since the unhandled ids expect last and lastId untouched.
        DerivedTarget t;
        EXPECT_EQ(t.OnCmdMsg(c.id, CN_COMMAND, nullptr, nullptr), c.handled) << c.id;
        EXPECT_EQ(t.last, c.handler) << c.id;
        EXPECT_EQ(t.lastId, c.lastId) << c.id;
    }
}

TEST(MessageMap, ACommandExHandlerMayLetTheCommandGoOn)
{
    DerivedTarget t;
    EXPECT_TRUE(t.OnCmdMsg(300, CN_COMMAND, nullptr, nullptr));
    t.takeEx = false;
    // OnMaybe holds the only entry for 300 in either map, so once it declines, nothing is left to
    // handle the command.
    EXPECT_FALSE(t.OnCmdMsg(300, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(t.last, "maybe");
}

TEST(MessageMap, AskingForAHandlerDoesNotRunIt)
{
    DerivedTarget t;
    // A non-null info turns the call into a question: the target that would handle the id is
    // written to pTarget and the handler is not called.
    AFX_CMDHANDLERINFO info;
    EXPECT_TRUE(t.OnCmdMsg(205, CN_COMMAND, nullptr, &info));
    EXPECT_EQ(info.pTarget, &t);
    EXPECT_EQ(t.last, "");
    AFX_CMDHANDLERINFO none;
    EXPECT_FALSE(t.OnCmdMsg(999, CN_COMMAND, nullptr, &none));
    EXPECT_EQ(none.pTarget, nullptr);
}

TEST(MessageMap, UpdateHandlersDecideTheElementsState)
{
    struct Case
    {
        UINT id;
        bool disableIfNoHandler;
        bool handled;
        bool enabled;
        int check;
        const char16_t* text;
    };
    const Case cases[] = {
        {101, true, true, false, 0, u""},  // the update handler disables it
        {100, true, false, true, 0, u""},  // a handler and no update handler: enabled
        {999, true, false, false, 0, u""}, // nobody handles it: disabled
        {999, false, false, true, 0, u""}, // ... unless asked not to
        {205, true, true, true, 1, u""},   // a range's update handler; enabled by the handler
        {204, true, true, true, 0, u""},
        {300, true, false, true, 0, u"seen"}, // an update that lets routing go on
    };
    for (const Case& c : cases)
    {
        DerivedTarget t;
        CCmdUI ui;
        ui.m_nID = c.id;
        EXPECT_EQ(ui.DoUpdate(&t, c.disableIfNoHandler), c.handled) << c.id;
        EXPECT_EQ(ui.m_bEnabled, c.enabled) << c.id;
        EXPECT_EQ(ui.m_nCheck, c.check) << c.id;
        EXPECT_EQ(ui.m_strText, c.text) << c.id;
        // Deciding whether an element is enabled looks for its command handler but must not run
        // it.
        EXPECT_EQ(t.last, "") << c.id;
    }
}

TEST(MessageMap, NotificationsAndWindowMessagesFindTheirEntries)
{
    DerivedTarget t;
    NMHDR header;
    header.idFrom = 0;
    header.code = 1127;
    LRESULT result = 0;
    AFX_NOTIFY notify{&result, &header};
    // The second argument packs the notification code into the low word and WM_NOTIFY into the
    // high one; the first is the control's id.
    EXPECT_TRUE(t.OnCmdMsg(0, int(MAKELONG(1127, WM_NOTIFY)), &notify, nullptr));
    EXPECT_EQ(t.last, "folder changed");
    EXPECT_EQ(result, 5);
    // Another code, or the same code from another control, is not that entry.
    EXPECT_FALSE(t.OnCmdMsg(3, int(MAKELONG(1127, WM_NOTIFY)), &notify, nullptr));
    EXPECT_FALSE(t.OnCmdMsg(0, int(MAKELONG(1128, WM_NOTIFY)), &notify, nullptr));
    header.code = 1224;
    EXPECT_TRUE(t.OnCmdMsg(1004, int(MAKELONG(1224, WM_NOTIFY)), &notify, nullptr));
    EXPECT_EQ(t.last, "panel request");
    // header.idFrom is still 0, so 1004 can only have come from the id passed to OnCmdMsg, which
    // lies within 1000 to 1010.
    EXPECT_EQ(t.lastId, 1004u);
    // A command id that equals a notification code is not a notification.
    EXPECT_FALSE(t.OnCmdMsg(1127, CN_COMMAND, nullptr, nullptr));

    // Derives from the target so that the test can call FindMessageEntry itself.
    struct Probe : DerivedTarget
    {
        const AFX_MSGMAP_ENTRY* Find(UINT message) const { return FindMessageEntry(message); }
    } probe;
    const AFX_MSGMAP_ENTRY* entry = probe.Find(0x7400);
    ASSERT_NE(entry, nullptr);
    AFX_MSGCALL call;
    call.wParam = 42;
    // The entry's pfn unpacks the call for OnProgress: wParam 42 ends up in lastWParam and the
    // handler's 77 comes back as the result.
    EXPECT_EQ(entry->pfn(&probe, call), 77);
    EXPECT_EQ(probe.lastWParam, 42);
    EXPECT_EQ(probe.Find(0x7401), nullptr);
    // The maps are full of command entries, yet a search for window messages does not return them.
    EXPECT_EQ(probe.Find(WM_COMMAND), nullptr);
}

TEST(RuntimeClass, KnowsItsBasesAndMakesObjects)
{
    Circle circle;
    EXPECT_TRUE(circle.IsKindOf(RUNTIME_CLASS(Circle)));
    EXPECT_TRUE(circle.IsKindOf(RUNTIME_CLASS(Shape)));
    EXPECT_TRUE(circle.IsKindOf(RUNTIME_CLASS(CObject)));
    // CCmdTarget is not among Circle's bases, which run through Shape to CObject.
    EXPECT_FALSE(circle.IsKindOf(RUNTIME_CLASS(CCmdTarget)));
    EXPECT_STREQ(circle.GetRuntimeClass()->m_lpszClassName, "Circle");

    // The caller owns the object CreateObject returns.
    std::unique_ptr<CObject> made(RUNTIME_CLASS(Circle)->CreateObject());
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(Circle)));
    EXPECT_EQ(RUNTIME_CLASS(Shape)->CreateObject(), nullptr);
}

TEST(RuntimeClass, ANamedClassResolvesOnlyOnceItIsPartOfTheProgram)
{
    EXPECT_EQ(CRuntimeClass::FromName("Circle"), RUNTIME_CLASS(Circle));
    EXPECT_EQ(CRuntimeClass::FromName("CViewNotBuiltYet"), nullptr);
    const CRuntimeClassRef byName("Circle");
    EXPECT_EQ(byName.Resolve(), RUNTIME_CLASS(Circle));
    // A reference by name can be made for a class that does not exist; it resolves to null but
    // keeps the name.
    const CRuntimeClassRef missing("CViewNotBuiltYet");
    EXPECT_EQ(missing.Resolve(), nullptr);
    EXPECT_STREQ(missing.GetName(), "CViewNotBuiltYet");
    EXPECT_TRUE(CRuntimeClassRef().IsEmpty());
}
