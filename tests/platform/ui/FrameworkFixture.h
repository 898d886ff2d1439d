// An application with a shown MDI main window and one template of the test
// classes; everything is closed and deleted again after each test.
#pragma once

#include "tests/platform/ui/TestWindows.h"

#include <QTest>
#include <gtest/gtest.h>

class FrameworkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RouteLog().clear();
        m_pMain = new CTestMain;
        ASSERT_TRUE(m_pMain->LoadFrame(128));
        m_pMain->SetTitle(u"Varkel");
        m_app.m_pMainWnd = m_pMain;
        m_pMain->resize(900, 600);
        m_pMain->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pMain));
        m_pTemplate = new CMultiDocTemplate(200, RUNTIME_CLASS(CTestDoc), RUNTIME_CLASS(CTestChild),
                                            RUNTIME_CLASS(CTestView));
        m_pTemplate->m_strDocStrings = u"\nTest\n";
        m_app.AddDocTemplate(m_pTemplate);
    }

    void TearDown() override
    {
        m_app.CloseAllDocuments(false);
        if (m_pMain->m_hWnd)
            m_pMain->DestroyWindow();
        FlushDeletes();
    }

    // The view of a document's first frame.
    static CTestView* ViewOf(CDocument* doc)
    {
        return doc && !doc->GetViews().empty() ? dynamic_cast<CTestView*>(doc->GetViews().front())
                                               : nullptr;
    }

    CTestApp m_app;
    CTestMain* m_pMain = nullptr;
    CMultiDocTemplate* m_pTemplate = nullptr;
};
