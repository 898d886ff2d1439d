// The drives menu over drives the test lists: texts, the preselected item,
// the network item, the flag that keeps Alt from closing it, and the id
// chosen.
#include "filemanager/panes/ui/DrivesMenu.h"
#include "platform/ui/DrivesMenuTracking.h"
#include "tests/harness/QtTestHarness.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <gtest/gtest.h>

TEST(DrivesMenu, ThePathsDriveIsPreselectedAndTheChoiceComesBackAsItsId)
{
    QWidget window;
    window.resize(400, 300);
    DrivesMenuOptions options;
    // TrackDrivesMenu writes this field. Starting from -1 shows that the 3 checked below comes
    // from the call.
    options.networkIndex = -1;
    // "/" and "/mnt/dat" are also leading text of "/mnt/data/x". Only a match on whole path parts
    // that prefers the longest root picks "/mnt/data", and "/mnt/dat" comes last so that a later,
    // shorter match would show.
    options.listDrives = [] {
        return std::vector<DriveItem>{{u"/", u"/ fixed", DRIVE_FIXED, u""},
                                      {u"/mnt/data", u"/mnt/data fixed [Data]", DRIVE_FIXED, u"Data"},
                                      {u"/mnt/dat", u"/mnt/dat removable", DRIVE_REMOVABLE, u""}};
    };
    int marker = -1;
    QStringList texts;
    QString preselected;
    bool trackingWhileOpen = false;
    // Neither the idle value -1 nor an index, so it would show if the callback had not run.
    int markerWhileOpen = -2;
    // Runs in place of the menu's own loop. The tracking flag and the marker are set only while
    // the menu is open, so they are copied here and compared after the call.
    options.run = [&](QMenu& menu) -> QAction* {
        for (QAction* action : menu.actions())
            if (!action->isSeparator())
                texts << action->text();
        preselected = menu.defaultAction() ? menu.defaultAction()->text() : QString();
        trackingWhileOpen = IsTrackingDrivesMenu();
        markerWhileOpen = marker;
        SaveTestImage(menu.grab().toImage(), QStringLiteral("drives-menu"));
        return menu.actions().at(1);
    };
    std::vector<WString> roots;
    const int chosen = TrackDrivesMenu(&window, marker, u"/mnt/data/x", roots, options);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("/ fixed"), QStringLiteral("/mnt/data fixed [Data]"),
                                  QStringLiteral("/mnt/dat removable"), QStringLiteral("0: network")}));
    EXPECT_EQ(preselected, QStringLiteral("/mnt/data fixed [Data]"));
    EXPECT_TRUE(trackingWhileOpen);
    EXPECT_FALSE(IsTrackingDrivesMenu());
    // The marker holds the preselected item's index while the menu is open and is back at -1
    // afterwards.
    EXPECT_EQ(markerWhileOpen, 1);
    EXPECT_EQ(marker, -1);
    // Ids are the index plus one: the action at index 1 gives 2, which leaves 0 to mean dismissed.
    EXPECT_EQ(chosen, 2);
    EXPECT_EQ(roots.size(), 3u);
    // The network item follows the drives at 0 to 2 and has no entry in roots.
    EXPECT_EQ(options.networkIndex, 3);

    // A network path preselects the network item; dismissing answers 0.
    options.networkIndex = -1;
    // A null action is what QMenu gives when it is closed without a choice.
    options.run = [&](QMenu& menu) -> QAction* {
        preselected = menu.defaultAction() ? menu.defaultAction()->text() : QString();
        return nullptr;
    };
    EXPECT_EQ(TrackDrivesMenu(&window, marker, u"smb://host/share", roots, options), 0);
    EXPECT_EQ(preselected, QStringLiteral("0: network"));
}
