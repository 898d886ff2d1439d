// Tools > Emails > New Email and Tools > Table > New Table over templates
// whose view classes the program has, and over ones it lacks.
#include "tests/mainframe/frame/MainFrameFixture.h"

#include "app/ui/VarkelDocManager.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/View.h"

namespace
{
// The templates below name their classes by string, so this document and the two views exist to be
// found under those names. They add no behaviour of their own.
class CToolTestDoc : public CDocument
{
    DECLARE_DYNCREATE(CToolTestDoc)
};
IMPLEMENT_DYNCREATE(CToolTestDoc, CDocument)

class CToolTestEmailView : public CView
{
    DECLARE_DYNCREATE(CToolTestEmailView)
};
IMPLEMENT_DYNCREATE(CToolTestEmailView, CView)

class CToolTestTableView : public CView
{
    DECLARE_DYNCREATE(CToolTestTableView)
};
IMPLEMENT_DYNCREATE(CToolTestTableView, CView)

class ToolCommandsTest : public MainFrameTest
{
protected:
    void TearDown() override
    {
        // Documents go before the base teardown starts. Widgets released with deleteLater die when
        // their DeferredDelete event is delivered, so the next line delivers those events now
        // instead of leaving them pending.
        m_app.CloseAllDocuments(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MainFrameTest::TearDown();
    }

    // Ten templates; the e-mail and table ones with the views given.
    void MakeTemplates(const char* emailView, const char* tableView)
    {
        auto* docs = new CVarkelDocManager;
        m_app.m_pDocManager = docs;
        // The order of adding matters: the loop index is compared with kEmailTemplate and
        // kTableTemplate, so each view name must land at its own position. The other positions get
        // a view name that no class in these tests bears.
        for (int i = 0; i < kVarkelTemplateCount; ++i)
        {
            const char* view = i == kEmailTemplate   ? emailView
                               : i == kTableTemplate ? tableView
                                                     : "CNoSuchView";
            docs->AddDocTemplate(
                new CMultiDocTemplate(kVarkelDocStringId, "CToolTestDoc", "CFrameSingleChild", view));
        }
    }

    bool Enabled(UINT id)
    {
        // Asks the frame about one command with no menu item or button behind it; the answer is
        // read back from m_bEnabled.
        CCmdUI state;
        state.m_nID = id;
        state.DoUpdate(m_pFrame, true);
        return state.m_bEnabled;
    }

    // The view class and path of the active window's document.
    std::pair<std::string, WString> Active()
    {
        CMDIChildWnd* child = m_pFrame->MDIGetActive();
        CView* view = child ? child->GetActiveView() : nullptr;
        // With no window, view or document the result is a pair of empty strings, which fails a
        // comparison with a view name instead of crashing.
        if (!view || !view->GetDocument())
            return {};
        return {view->GetRuntimeClass()->m_lpszClassName, view->GetDocument()->GetPathName()};
    }
};

TEST_F(ToolCommandsTest, NewEmailAndNewTableOpenAnEmptyWindowOfTheirTemplate)
{
    MakeTemplates("CToolTestEmailView", "CToolTestTableView");
    ASSERT_NE(OpenFrame(), nullptr);
    struct Case
    {
        UINT command;
        const char* view;
    };
    for (const Case& c : {Case{33654, "CToolTestEmailView"}, Case{33661, "CToolTestTableView"}})
    {
        SCOPED_TRACE(c.view);
        EXPECT_TRUE(Enabled(c.command));
        // The low word carries the command and the high word is 0, as for a menu choice.
        m_pFrame->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(c.command), 0), 0);
        QCoreApplication::processEvents();
        // The empty path shows that the document is new and not loaded from a file.
        EXPECT_EQ(Active(), (std::pair<std::string, WString>{c.view, WString()}));
    }
    // One window for each command: the second did not reuse the first.
    EXPECT_EQ(m_pFrame->GetChildFrames().size(), 2u);
}

TEST_F(ToolCommandsTest, WithoutTheirViewClassOrManagerTheyAreGreyed)
{
    MakeTemplates("CNoSuchEmailView", "CNoSuchTableView");
    ASSERT_NE(OpenFrame(), nullptr);
    for (UINT command : {33654u, 33661u})
    {
        EXPECT_FALSE(Enabled(command)) << command;
        // The command is sent although it is greyed, so the empty child list below also covers the
        // handler and not just the greying.
        m_pFrame->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(command), 0), 0);
    }
    EXPECT_TRUE(m_pFrame->GetChildFrames().empty());
    delete m_app.m_pDocManager;
    // The pointer is cleared because the frame is asked twice more and TearDown still closes
    // documents through m_app.
    m_app.m_pDocManager = nullptr;
    EXPECT_FALSE(Enabled(33654));
    EXPECT_FALSE(Enabled(33661));
}
} // namespace
