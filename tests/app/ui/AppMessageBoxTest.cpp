/*
 * Checks how a message box gets its caption, text and icon from one prompt string and a set of MB_
 * flags. The splitting and the choice of icon are tested first as plain functions. The last test
 * then shows real boxes that an answerer closes, which proves that both steps reach the screen and
 * that the button comes back as an ID value.
 */
#include "app/ui/AppMessageBox.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/WinApp.h"
#include "tests/harness/MessageBoxAnswerer.h"

#include <gtest/gtest.h>

// Only the first separator splits, so a later one stays in the text. An empty separator never
// splits. A prompt that begins with the separator gives an empty caption, not the default.
TEST(AppMessageBox, HeaderConventionSplitsAtTheSeparatorAndSkipsItsOwnLength)
{
    struct Case
    {
        const char16_t* prompt;
        const char16_t* separator;
        bool split;
        const char16_t* caption;
        const char16_t* text;
    } cases[] = {
        {u"Just a body", u"\n\n\n\n\n", false, u"Varkel", u"Just a body"},
        {u"\n\n\n\n\nBody only", u"\n\n\n\n\n", true, u"", u"Body only"},
        {u"Title\n\n\n\n\nBody", u"\n\n\n\n\n", true, u"Title", u"Body"},
        // A translated separator of another length leaves neither separator
        // characters in the body nor cuts its start.
        {u"Titel||Inhalt", u"||", true, u"Titel", u"Inhalt"},
        {u"Titel<--->Inhalt", u"<--->", true, u"Titel", u"Inhalt"},
        {u"T~~~~~~~~Body~~~~~~~~rest", u"~~~~~~~~", true, u"T", u"Body~~~~~~~~rest"},
        {u"No separator at all", u"", false, u"Varkel", u"No separator at all"},
    };
    for (const Case& c : cases)
    {
        // Set beforehand because the function leaves the caption alone when it finds no separator;
        // the rows without a split expect this value back.
        WString caption = u"Varkel";
        WString text;
        EXPECT_EQ(SplitMessageBoxHeader(c.prompt, c.separator, caption, text), c.split);
        EXPECT_EQ(caption, WString(c.caption));
        EXPECT_EQ(text, WString(c.text));
    }
}

// An icon is added only where the type names none: a question mark for the Yes/No sets, an
// exclamation mark for OK and OK/Cancel. The Retry sets stay without one.
TEST(AppMessageBox, IconDefaultsFollowTheButtons)
{
    struct Case
    {
        UINT type;
        UINT expected;
    } cases[] = {
        {MB_OK, MB_OK | MB_ICONEXCLAMATION},
        {MB_OKCANCEL, MB_OKCANCEL | MB_ICONEXCLAMATION},
        {MB_YESNO, MB_YESNO | MB_ICONQUESTION},
        {MB_YESNOCANCEL, MB_YESNOCANCEL | MB_ICONQUESTION},
        {MB_RETRYCANCEL, MB_RETRYCANCEL},
        {MB_ABORTRETRYIGNORE, MB_ABORTRETRYIGNORE},
        // A named icon stays.
        {MB_OK | MB_ICONERROR, MB_OK | MB_ICONERROR},
        {MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON2,
         MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithDefaultMessageBoxIcon(c.type), c.expected) << c.type;
}

TEST(AppMessageBox, AShownBoxCarriesTheHeaderAndAnswersTheKeyPressed)
{
    EnsureGuiMessageQueue();
    CWinApp app(u"Varkel");
    {
        // Must exist before the box is shown, as the call below returns only once the box is
        // answered. What it recorded is read afterwards.
        BoxAnswerer answer(QMessageBox::No, "app-message-box-header");
        EXPECT_EQ(ShowAppMessageBoxWithHeader(&app, u"Delete files\n\n\n\n\nDelete 3 files?",
                                              MB_YESNO, 0),
                  IDNO);
        EXPECT_EQ(answer.title, "Delete files");
        EXPECT_EQ(answer.text, "Delete 3 files?");
        EXPECT_EQ(answer.icon, QMessageBox::Question);
    }
    {
        BoxAnswerer answer(QMessageBox::Ok, "app-message-box-plain");
        // Without a separator the caption falls back to the application's name, and the
        // exclamation icon added for MB_OK appears as Qt's Warning.
        EXPECT_EQ(ShowAppMessageBoxWithHeader(&app, u"Nothing found.", MB_OK, 0), IDOK);
        EXPECT_EQ(answer.title, "Varkel");
        EXPECT_EQ(answer.text, "Nothing found.");
        EXPECT_EQ(answer.icon, QMessageBox::Warning);
    }
}
