// The customize-interface dialog over the real main window: what each
// control stores and announces, what Cancel puts back, the one dialog the
// holder keeps, and the look each announcement gives the window.
#include "tests/mainframe/frame/MainFrameFixture.h"

#include "app/core/AppStringTable.h"
#include "mainframe/frame/CustomizeInterfaceDlg.h"
#include "platform/Utf8.h"
#include "tests/harness/QtTestHarness.h"
#include "tests/support/TempTree.h"
#include "viewers/ui/ColorPickerButton.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QToolBar>
#include <QToolButton>

#include <sys/stat.h>

#include <map>

namespace
{
// The main window with a record of the look notifications it got.
class CNotifyRecordingFrame : public CMainFrame
{
public:
    // Counts the codes 1147 to 1153 and then passes the message on, so the real window still
    // applies each change; a null lParam is not read.
    bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            header && header->code >= 1147 && header->code <= 1153)
            ++m_got[header->code];
        return CMainFrame::OnNotify(wParam, lParam, pResult);
    }
    // Holds a code only once it has come, so comparing the whole map with an expected one also
    // shows that no other code in the range was sent.
    std::map<UINT, int> m_got;
};

// Puts a recording main window over a skins folder of known content and restores the shared
// options afterwards. Open() begins each showing with an empty record, Pick() works the boxes as a
// user does, and Got() gives what the window was told since. m_pRecorder stays the window made in
// SetUp, so a test that closes and reopens the frame must not use Open() or Got() after that.
class CustomizeInterfaceTest : public MainFrameTest
{
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        CProgramOptions& o = CProgramOptions::GetInstance();
        // TearDown reads these back by index, so the order of the four must match there.
        m_saved = {o.m_nPaintTheme, o.m_nDockingPanePaintTheme, uint32_t(o.m_bShowFlatToolbar),
                   uint32_t(o.m_bShowGripper)};
        m_skins = m_tree.Path("skins");
        m_tree.Folder("skins");
        // The INI files go to the INI box and the other two to the skin box, where they follow the
        // empty entry and the folder itself: four entries, red.qss at index 3.
        m_tree.File("skins/blue.ini");
        m_tree.File("skins/green.ini");
        m_tree.File("skins/a.cjstyles");
        m_tree.File("skins/red.qss", "QWidget { background: rgb(200, 30, 30); }");
        // The settings are in place before LoadFrame, because the window takes its look from them
        // as it starts.
        o.m_strPaintThemeResourcePath = Utf8ToWide(m_skins);
        o.m_strPaintThemeIniFileName.clear();
        o.m_nPaintTheme = 0;
        o.m_nDockingPanePaintTheme = 4;
        o.m_colorListItemSelectedRect = 0x00112233;
        m_pRecorder = new CNotifyRecordingFrame;
        m_pFrame = m_pRecorder;
        ASSERT_TRUE(m_pFrame->LoadFrame(IDR_MAINFRAME));
        m_pFrame->m_bStartingUp = 0;
        m_app.m_pMainWnd = m_pFrame;
        ASSERT_NE(ShowFrame(), nullptr);
    }

    void TearDown() override
    {
        // The colour prompt is static and would otherwise stay in force for later tests.
        CColorPickerButton::SetColorPrompt(nullptr);
        MainFrameTest::TearDown();
        EXPECT_EQ(CustomizeInterfaceDlgHolder::GetInstance().GetDialog(), nullptr);
        CProgramOptions& o = CProgramOptions::GetInstance();
        o.m_nPaintTheme = m_saved[0];
        o.m_nDockingPanePaintTheme = m_saved[1];
        o.m_bShowFlatToolbar = int32_t(m_saved[2]);
        o.m_bShowGripper = int32_t(m_saved[3]);
        o.m_strPaintThemeResourcePath.clear();
        o.m_strPaintThemeIniFileName.clear();
        qApp->setStyleSheet(QString());
    }

    // Sends command 33427 to the frame and returns the holder's dialog, or null if there is none.
    // Events still queued from the showing are run first and the record is emptied last, so
    // notices caused by opening are not counted as a test's.
    CCustomizeInterfaceDlg* Open()
    {
        m_pFrame->SendMessage(WM_COMMAND, MAKEWPARAM(33427, 0), 0);
        CCustomizeInterfaceDlg* dialog = CustomizeInterfaceDlgHolder::GetInstance().GetDialog();
        if (dialog)
        {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        }
        QCoreApplication::processEvents();
        m_pRecorder->m_got.clear();
        return dialog;
    }

    // Opens the box's list and clicks the item, as the user does.
    static void Pick(QComboBox* combo, int index)
    {
        // QComboBox emits activated only when a user chooses, not for setCurrentIndex, so the list
        // is opened and clicked for real.
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view->window()));
        const QRect item = view->visualRect(view->model()->index(index, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
        QCoreApplication::processEvents();
    }

    std::map<UINT, int> Got() const { return m_pRecorder->m_got; }
    static CProgramOptions& Options() { return CProgramOptions::GetInstance(); }

    TempTree m_tree;
    std::string m_skins;
    CNotifyRecordingFrame* m_pRecorder = nullptr;
    std::array<uint32_t, 4> m_saved{};
};

using Notified = std::map<UINT, int>;

TEST_F(CustomizeInterfaceTest, EachControlStoresItsSettingAndTellsTheWindow)
{
    CCustomizeInterfaceDlg* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    QComboBox* skin = dialog->GetSkinCombo();
    QComboBox* ini = dialog->GetIniCombo();
    ASSERT_EQ(skin->count(), 4); // empty, the folder, a.cjstyles, red.qss
    EXPECT_EQ(skin->currentIndex(), 1);
    EXPECT_TRUE(ini->isEnabled());
    EXPECT_EQ(dialog->GetThemeCombo()->currentIndex(), 0);
    EXPECT_EQ(dialog->GetPaneThemeCombo()->currentIndex(), 4);
    // The themes are the styles this Qt has, the usual look first.
    QStringList themes;
    for (int i = 0; i < dialog->GetThemeCombo()->count(); ++i)
        themes << dialog->GetThemeCombo()->itemText(i);
    EXPECT_EQ(themes.value(0), QStringLiteral("Fusion"));
    EXPECT_TRUE(themes.contains(QStringLiteral("Windows"), Qt::CaseInsensitive));
    EXPECT_EQ(themes.size(), QStyleFactory::keys().size());

    // A style file: the INI box goes off and the INI name is cleared.
    Options().m_strPaintThemeIniFileName = u"blue.ini";
    // Index 3 is red.qss. The INI name was set by hand so that its clearing shows, and one notice
    // in all means that the clearing sends none of its own.
    Pick(skin, 3);
    EXPECT_EQ(Options().m_strPaintThemeResourcePath, Utf8ToWide(m_skins + "/red.qss"));
    EXPECT_TRUE(Options().m_strPaintThemeIniFileName.empty());
    EXPECT_FALSE(ini->isEnabled());
    EXPECT_EQ(Got(), (Notified{{1151, 1}}));
    // The window wears the sheet.
    EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("200, 30, 30")));

    // The folder again, then an INI name: both stored, one notice each.
    m_pRecorder->m_got.clear();
    Pick(skin, 1);
    EXPECT_TRUE(ini->isEnabled());
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    Pick(ini, 2);
    EXPECT_EQ(Options().m_strPaintThemeResourcePath, Utf8ToWide(m_skins));
    EXPECT_EQ(Options().m_strPaintThemeIniFileName, u"green.ini");
    EXPECT_EQ(Got(), (Notified{{1151, 2}}));

    // Themes, flat bars and grippers.
    m_pRecorder->m_got.clear();
    // Found by name, because the place of a style depends on which ones this Qt has. An index
    // above 0 also makes the pick a real change, as the box stands at 0.
    const int windows = dialog->GetThemeCombo()->findText(QStringLiteral("Windows"),
                                                          Qt::MatchFixedString);
    ASSERT_GT(windows, 0);
    Pick(dialog->GetThemeCombo(), windows);
    EXPECT_EQ(Options().m_nPaintTheme, uint32_t(windows));
    EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("windows"));
    Pick(dialog->GetPaneThemeCombo(), 9);
    EXPECT_EQ(Options().m_nDockingPanePaintTheme, 9u);
    // The state is read first and the opposite expected, so the test holds whichever way the box
    // starts; the same goes for the gripper.
    const bool flat = dialog->GetFlatCheck()->isChecked();
    QTest::mouseClick(dialog->GetFlatCheck(), Qt::LeftButton);
    EXPECT_EQ(Options().m_bShowFlatToolbar != 0, !flat);
    QToolButton* button = m_pFrame->GetCommandBar(128)->findChild<QToolButton*>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->autoRaise(), !flat);
    const bool gripper = dialog->GetGripperCheck()->isChecked();
    QTest::mouseClick(dialog->GetGripperCheck(), Qt::LeftButton);
    EXPECT_EQ(m_pFrame->GetCommandBar(128)->isMovable(), !gripper);
    EXPECT_EQ(Got(), (Notified{{1147, 1}, {1148, 1}, {1149, 1}, {1150, 1}}));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    // The style belongs to the application and TearDown leaves it alone, so a test that changes it
    // sets it back.
    QApplication::setStyle(QStringLiteral("Fusion"));
}

TEST_F(CustomizeInterfaceTest, CancelPutsBackWhatTheLatestShowingFound)
{
    CCustomizeInterfaceDlg* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    CColorPickerButton* selRect = dialog->GetColorButton(5);
    ASSERT_EQ(selRect->objectName(), QStringLiteral("1028"));
    EXPECT_EQ(selRect->GetColor(), 0x00112233u);
    CColorPickerButton::SetColorPrompt([](const QColor&, QWidget*) { return QColor(10, 20, 250); });

    // A theme and a colour changed, then Cancel: both back, each announced
    // again. Changed and kept with OK, then changed again and cancelled:
    // back to what OK kept, not to what the first showing found.
    Pick(dialog->GetThemeCombo(), 1);
    QTest::mouseClick(selRect, Qt::LeftButton);
    // The setting keeps blue in the higher byte and red in the lowest: 250, 20 and 10 are FA, 14
    // and 0A, so QColor(10, 20, 250) is stored as 0x00FA140A.
    EXPECT_EQ(Options().m_colorListItemSelectedRect, 0x00FA140Au);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
    EXPECT_EQ(Options().m_nPaintTheme, 0u);
    EXPECT_EQ(dialog->GetThemeCombo()->currentIndex(), 0);
    EXPECT_EQ(Options().m_colorListItemSelectedRect, 0x00112233u);
    EXPECT_EQ(selRect->GetColor(), 0x00112233u);
    EXPECT_EQ(Got(), (Notified{{1149, 2}, {1153, 2}}));

    dialog = Open();
    Pick(dialog->GetThemeCombo(), 1);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    EXPECT_EQ(Options().m_nPaintTheme, 1u);
    // The third showing starts from theme 1, which OK kept. Cancel must bring back that 1,
    // although the first showing had found 0.
    dialog = Open();
    Pick(dialog->GetThemeCombo(), 0);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
    EXPECT_EQ(Options().m_nPaintTheme, 1u);
    EXPECT_EQ(Got(), (Notified{{1149, 2}}));

    // A Cancel with nothing changed announces nothing.
    Open();
    QTest::keyClick(CustomizeInterfaceDlgHolder::GetInstance().GetDialog(), Qt::Key_Escape);
    EXPECT_EQ(Got(), Notified{});
    QApplication::setStyle(QStringLiteral("Fusion"));
}

TEST_F(CustomizeInterfaceTest, TheSkinFoldersColourSchemeColoursTheWindows)
{
    // The file must be there before the dialog lists the folder; each value is red, green, blue.
    m_tree.File("skins/scheme.ini",
                "[SysMetrics]\nBtnFace = 10 120 30\nWindow = 250 250 200\nHighlight = 0 0 160\n");
    // Taken before the scheme is worn, as the measure for the colours it leaves out.
    const QPalette standard = QApplication::style()->standardPalette();
    CCustomizeInterfaceDlg* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    QComboBox* ini = dialog->GetIniCombo();
    ASSERT_EQ(ini->count(), 4); // empty, blue.ini, green.ini, scheme.ini
    Pick(ini, 3);
    EXPECT_EQ(Options().m_strPaintThemeIniFileName, u"scheme.ini");
    // BtnFace colours both the window ground and the buttons, while the scheme's Window goes to
    // Base, the ground of edit fields and lists.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(10, 120, 30));
    EXPECT_EQ(QApplication::palette().color(QPalette::Button), QColor(10, 120, 30));
    EXPECT_EQ(QApplication::palette().color(QPalette::Base), QColor(250, 250, 200));
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), QColor(0, 0, 160));
    // Colours the scheme does not name stay the style's.
    EXPECT_EQ(QApplication::palette().color(QPalette::Text), standard.color(QPalette::Text));
    QCoreApplication::processEvents();
    const QImage image = dialog->grab().toImage();
    SaveTestImage(image, QStringLiteral("customize-interface-scheme"));
    // Most of the dialog is its ground, in the scheme's colour (the style
    // may shade it a little).
    int near = 0;
    // Every second pixel of every second row is looked at, a quarter of all, which is why near is
    // multiplied by four below. In an image of 600 by 300, more than 15000 of the 45000 pixels
    // looked at must match. A channel matches within 11 steps: green 109 to 131 passes, 108 does
    // not.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
        {
            const QColor c = image.pixelColor(x, y);
            near += std::abs(c.red() - 10) < 12 && std::abs(c.green() - 120) < 12 &&
                    std::abs(c.blue() - 30) < 12;
        }
    EXPECT_GT(near * 4, image.width() * image.height() / 3) << "the dialog's ground is not the scheme's";

    // A theme change keeps the scheme over the new style.
    Pick(dialog->GetThemeCombo(), 1);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(10, 120, 30));

    // Cancel puts the INI name back (none) and with it the style's colours.
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
    EXPECT_TRUE(Options().m_strPaintThemeIniFileName.empty());
    // The style in use gives the colours to compare with, since Cancel undid the theme change too.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              QApplication::style()->standardPalette().color(QPalette::Window));

    // A stored name that leaves the folder is refused and said so; the
    // style's colours stay.
    Options().m_strPaintThemeIniFileName = u"../outside.ini";
    // The file exists and has a colour of its own, so a window without that colour was refused the
    // file and did not just fail to find it.
    m_tree.File("outside.ini", "[SysMetrics]\nBtnFace = 1 2 3\n");
    m_log.Clear();
    CloseFrame();
    ASSERT_NE(OpenFrame(), nullptr);
    EXPECT_NE(QApplication::palette().color(QPalette::Window), QColor(1, 2, 3));
    EXPECT_EQ(m_log.Count(u"The colour scheme ../outside.ini is no file name"), 1u);

    // A stored scheme is worn from the start.
    Options().m_strPaintThemeIniFileName = u"scheme.ini";
    CloseFrame();
    ASSERT_NE(OpenFrame(), nullptr);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(10, 120, 30));
    Options().m_strPaintThemeIniFileName.clear();
    QApplication::setStyle(QStringLiteral("Fusion"));
    // The palette is the application's as well and would carry the scheme's colours into later
    // tests.
    QApplication::setPalette(QApplication::style()->standardPalette());
}

TEST_F(CustomizeInterfaceTest, AStoredSkinIsWornFromTheNextStart)
{
    Options().m_strPaintThemeResourcePath = Utf8ToWide(m_skins + "/red.qss");
    CloseFrame();
    // Emptied while no frame is open, so a red sheet found afterwards can only come from the new
    // start.
    qApp->setStyleSheet(QString());
    ASSERT_NE(OpenFrame(), nullptr);
    EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("200, 30, 30")));
}

TEST_F(CustomizeInterfaceTest, TheStoredThemeAndFlatLookAreWornFromTheStart)
{
    auto raised = [&]
    {
        // How many of the bars' buttons show raised, and how many flat.
        std::pair<int, int> count{0, 0};
        for (QToolBar* bar : m_pFrame->GetCommandBars())
            for (QToolButton* button : bar->findChildren<QToolButton*>())
                ++(button->autoRaise() ? count.second : count.first);
        return count;
    };
    Options().m_nPaintTheme = 1;
    Options().m_bShowFlatToolbar = 0;
    CloseFrame();
    // Set to Fusion between the frames, so that the windows style found next must come from the
    // stored theme number.
    QApplication::setStyle(QStringLiteral("Fusion"));
    ASSERT_NE(OpenFrame(), nullptr);
    EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("windows"));
    // Asks for more than ten raised buttons, so that the zero flat ones below do not pass on an
    // empty set of bars.
    EXPECT_GT(raised().first, 10);
    EXPECT_EQ(raised().second, 0);
    // A button a bar adds later, as a rebuilt bar does, looks the same.
    QToolBar* bar = m_pFrame->GetCommandBar(128);
    ASSERT_NE(bar, nullptr);
    // Added after the window applied the setting, so the button must get its look from a later
    // step than the one at the start.
    QAction* late = bar->addAction(QStringLiteral("late"));
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(late));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isVisible(); }, 30000));
    EXPECT_FALSE(button->autoRaise());

    // Flat again, and a theme number no style answers: the style in use
    // stays.
    Options().m_nPaintTheme = 99;
    Options().m_bShowFlatToolbar = 1;
    CloseFrame();
    ASSERT_NE(OpenFrame(), nullptr);
    EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("windows"));
    EXPECT_EQ(raised().first, 0);
    QApplication::setStyle(QStringLiteral("Fusion"));
}

TEST_F(CustomizeInterfaceTest, OneDialogPerParentAndTheFramesCloseEndsIt)
{
    CCustomizeInterfaceDlg* first = Open();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isModal());
    // QPointer turns null when its dialog is deleted; the plain pointer would give no sign of it.
    QPointer<CCustomizeInterfaceDlg> watch(first);
    QTest::keyClick(first, Qt::Key_Escape);
    EXPECT_FALSE(first->isVisible());
    // Esc hides the dialog without deleting it, so the same parent gets the same object back.
    EXPECT_EQ(Open(), first);
    EXPECT_TRUE(first->isVisible());

    QWidget other;
    // Another parent means a new dialog: the holder drops the frame's first, and the next Open()
    // gives the frame one of its own again.
    CCustomizeInterfaceDlg* second = CustomizeInterfaceDlgHolder::ShowDialog(&other);
    EXPECT_TRUE(watch.isNull());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->parentWidget(), &other);
    Open();
    QPointer<CCustomizeInterfaceDlg> last(CustomizeInterfaceDlgHolder::GetInstance().GetDialog());
    EXPECT_NE(last.data(), nullptr);
    CloseFrame();
    EXPECT_TRUE(last.isNull());
}

TEST_F(CustomizeInterfaceTest, TheCaptionComesFromTheTranslationAndTheDialogIsDrawn)
{
    CAppStringTable& strings = CAppStringTable::GetInstance();
    const WString file = Utf8ToWide(m_tree.Path("lang.txt"));
    strings.ResetToDefaults();
    strings.SetStoredString(u"IDD_CUSTOMIZE_INTERFACE", u"Oberfl\u00e4che anpassen");
    strings.SetStoredString(u"IDD_CUSTOMIZE_INTERFACE_STC_THEME", u"&Thema:");
    ASSERT_TRUE(strings.SaveToFile(file));
    strings.ResetToDefaults();
    ASSERT_TRUE(strings.LoadFromFile(file));
    CCustomizeInterfaceDlg* dialog = Open();
    // The dialog took its texts while opening, so the shared table can be reset already here,
    // before an ASSERT could leave the translation behind.
    strings.ResetToDefaults();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Oberfl\u00e4che anpassen"));
    auto* label = dialog->findChild<QLabel*>(QStringLiteral("1172"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("&Thema:"));
    // The colour buttons' texts are not translated.
    EXPECT_EQ(dialog->GetColorButton(4)->text(), QStringLiteral("Selected Clr"));

    const QImage image = dialog->grab().toImage();
    SaveTestImage(image, QStringLiteral("customize-interface"));
    EXPECT_TRUE(ImageHasContent(image));
    // Each colour button shows its swatch and its label some text.
    for (int i = 0; i < CCustomizeInterfaceDlg::kColorCount; ++i)
    {
        const QRect r = dialog->GetColorButton(i)->geometry();
        EXPECT_GE(ColoursIn(image, r).size(), 2u) << i;
    }
}

TEST_F(CustomizeInterfaceTest, OddSettingsAndTypedPathsGiveAClearResult)
{
    // Stored before the dialog opens, numbers that have no entry in their box; uint32_t(-1) is
    // 4294967295. Each box then shows no choice at all, index -1.
    Options().m_nPaintTheme = 99;
    Options().m_nDockingPanePaintTheme = uint32_t(-1);
    m_tree.Link("dangling", m_tree.Path("nothing"));
    // Opening a pipe for reading normally waits until someone writes, so a skin reader that just
    // opened it would hang the test, and /dev/zero below would feed it without end.
    ASSERT_EQ(::mkfifo(m_tree.Path("pipe.qss").c_str(), 0644), 0);
    CCustomizeInterfaceDlg* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetThemeCombo()->currentIndex(), -1);
    EXPECT_EQ(dialog->GetPaneThemeCombo()->currentIndex(), -1);

    QLineEdit* edit = dialog->GetSkinCombo()->lineEdit();
    struct Case
    {
        std::string path;
        bool stored; // the path became the setting
    };
    // What decides is whether the path is there, not whether it can be worn: the pipe, the device
    // and the dangling link itself exist and are stored, while a name of 4000 letters and a
    // missing file are not.
    const Case cases[] = {
        {m_tree.Path("pipe.qss"), true},
        {"/dev/zero", true},
        {m_tree.Path("dangling"), true},
        {"/" + std::string(4000, 'x'), false},
        {m_skins + "/missing.qss", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path.substr(0, 80));
        // Each pass starts with an empty path and a set INI name, so both a path that is not
        // stored and the clearing of the name show.
        Options().m_strPaintThemeResourcePath.clear();
        Options().m_strPaintThemeIniFileName = u"blue.ini";
        m_log.Clear();
        // Pasting over the selection changes the text in one step. Typed letter by letter,
        // /dev/zero would pass through /dev, an existing folder, and each step could store or log
        // something of its own.
        edit->selectAll();
        QApplication::clipboard()->setText(QString::fromStdString(c.path));
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(edit->text().toStdString(), c.path);
        EXPECT_EQ(Options().m_strPaintThemeResourcePath,
                  c.stored ? Utf8ToWide(c.path) : WString());
        EXPECT_TRUE(Options().m_strPaintThemeIniFileName.empty());
        EXPECT_FALSE(dialog->GetIniCombo()->isEnabled());
        // A file the skin cannot use is said once and changes nothing.
        EXPECT_EQ(m_log.Count(u"The skin "), c.stored ? 1u : 0u);
        EXPECT_TRUE(qApp->styleSheet().isEmpty());
    }
    // A typed folder fills the boxes from it.
    edit->selectAll();
    QApplication::clipboard()->setText(QString::fromStdString(m_skins));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    // The skin box again has the empty entry, the folder, a.cjstyles and red.qss. The INI box,
    // switched off in every case above, is back on.
    EXPECT_EQ(dialog->GetSkinCombo()->count(), 4);
    EXPECT_TRUE(dialog->GetIniCombo()->isEnabled());
    EXPECT_EQ(Options().m_strPaintThemeResourcePath, Utf8ToWide(m_skins));
    QTest::keyClick(dialog, Qt::Key_Escape);
}
} // namespace
