// The program's own menus. Translation files key on the items' positions,
// not their texts, so a text can be mended without losing a translation.
// One tree serves every interface language; the translation pass replaces
// the texts of the current language.
#include "mainframe/commands/MenuResource.h"

namespace
{
// In these texts & marks the letter that picks the item, && shows a single ampersand, and what
// follows the tab is the key shown beside the item. That key is only a label: the main window's
// bindings are made in AcceleratorTable.cpp, so changing a key means changing both places. The
// texts are literals and live as long as the program.
MenuItem C(UINT nID, const char16_t* text)
{
    return MenuCommand(nID, text);
}
MenuItem S()
{
    return MenuSeparator();
}
// The items are taken by value and moved on, so a nested tree built in place, or one handed over
// with std::move, is not copied at this step.
MenuItem P(const char16_t* text, MenuTree items)
{
    return MenuPopup(text, std::move(items));
}

// Texts repeat while ids differ: "Load" is 32886 for results, 32858 for the configuration and
// 32863 for the translation, so code has to tell commands apart by id. The reverse happens too:
// Folder (33554) is the same command as New Folder under Tools > Files Manage, and Close (57602)
// is also in the Window menu. What is changed for such an id concerns both places.
MenuTree FileMenu()
{
    return {
        P(u"&New", {C(33107, u"&File\tCtrl+N"), C(33554, u"F&older\tF7"),
                    C(33109, u"&Stream\tCtrl+Shift+N")}),
        C(57601, u"&Open"),
        C(57602, u"&Close"),
        S(),
        C(57603, u"&Save\tCtrl+S"),
        C(57604, u"Save As..."),
        C(33500, u"Save All\tCtrl+Shift+S"),
        S(),
        P(u"&Results", {C(32886, u"Load"), C(32887, u"Save As..."), C(33200, u"Save Paths As...")}),
        P(u"&Config", {C(32858, u"Load"), C(32859, u"Save As...")}),
        P(u"&GUI Translation", {C(32863, u"Load"), C(32864, u"Save As...")}),
        S(),
        C(57665, u"E&xit"),
    };
}

// The bookmark items with keys take their ids from the function-key blocks, which start at 33548
// for F1 and hold 12 ids for each modifier set. Ctrl is set 3, so Ctrl+F2 is 33548 + 36 + 1 =
// 33585; in the same way Shift+F2 is 33573 and Ctrl+Shift+F2 is 33621. Moving such an item to
// another function key therefore means another id, not just another label. Del, Gray + and Gray -
// are labels too, but the main accelerator table has no entry for these keys without modifiers.
MenuTree EditMenu()
{
    return {
        C(57643, u"&Undo\tCtrl+Z"),
        C(57644, u"Redo\tCtrl+Y"),
        S(),
        C(57635, u"Cu&t\tCtrl+X"),
        C(57634, u"&Copy\tCtrl+C"),
        C(57637, u"&Paste\tCtrl+V"),
        C(33507, u"&Delete\tDel"),
        C(57638, u"Paste &Shortcut"),
        C(33366, u"Copy path(s)\tCtrl+Alt+C"),
        S(),
        P(u"&Find and Replace",
          {C(57636, u"Quick &Find\tCtrl+F"), C(32833, u"Find similar to file..."),
           C(32938, u"Search duplicate..."), C(32901, u"Search &in results")}),
        C(33425, u"Go To...\tCtrl+G"),
        P(u"Advanced",
          {C(33512, u"Insert File As Text..."), C(33510, u"Tabify Selected Lines"),
           C(33540, u"Untabify Selected Lines"), C(33513, u"Make Uppercase\tCtrl+Shift+U"),
           C(33537, u"Make Lowercase\tCtrl+Shift+L"), C(33514, u"View White Space"),
           C(33515, u"Word Wrap"), C(33516, u"Incremental Search\tCtrl+I")}),
        P(u"Bookmarks",
          {C(33585, u"Toggle Bookmark\tCtrl+F2"), C(33519, u"Disable All Bookmarks"),
           C(33520, u"Enable Bookmark"), C(33573, u"Previous Bookmark\tShift+F2"),
           C(33621, u"Next Bookmark\tCtrl+Shift+F2"), C(33522, u"Clear Bookmarks"), S(),
           C(33523, u"Previous Bookmark In Folder"), C(33524, u"Next Bookmark In Folder"), S(),
           C(33525, u"Previous Bookmark In Document"), C(33526, u"Next Bookmark In Document"),
           C(33527, u"Clear All Bookmarks In Document")}),
        C(33645, u"Encoding"),
        S(),
        C(32978, u"Copy To &Folder...\tF5"),
        C(32979, u"Mo&ve To Folder...\tF6"),
        S(),
        C(57642, u"Select &All\tCtrl+A"),
        C(32981, u"&Invert Selection"),
        C(33095, u"&Select Group...\tGray +"),
        C(33100, u"U&nselect Group...\tGray -"),
        P(u"Select Ext",
          {C(33731, u"Files with Streams\tCtrl+'+'"), C(33732, u"Duplicates in Opposite Panel")}),
        S(),
        C(33391, u"Insert IP Range"),
    };
}

// Items stand in the order the user reads them, which is not the order of their ids: Large Icon is
// 59409 and Small Icon 59408, yet they carry Alt+1 and Alt+2. The table of Alt digits in
// AcceleratorTable.cpp repeats this order by hand, so a change to one needs the same change in the
// other. Folders Tree occurs twice with different ids, 32956 in the menu itself and 32944 under
// Display Panel, and these are two commands.
MenuTree ViewMenu()
{
    return {
        C(32955, u"Files &Explorer\tCtrl+E"),
        C(33052, u"&Viewer\tCtrl+D"),
        C(33053, u"E&ditor\tCtrl+T"),
        C(33396, u"&Console"),
        C(32956, u"Folders Tree"),
        S(),
        P(u"Display Panel", {C(32821, u"Document"), C(32928, u"Find Files"),
                             C(32944, u"Folders Tree"), C(32838, u"Output"), C(33392, u"Console")}),
        S(),
        C(59392, u"&Toolbar"),
        C(59393, u"&Status Bar"),
        C(33750, u"Full Screen\tShift+Alt+Enter"),
        S(),
        // The translation files follow the two languages at run time.
        P(u"Language", {C(32826, u"Russian *"), C(32827, u"English *")}),
        S(),
        P(u"Files Explorer View",
          {C(59409, u"Large Icon\tAlt+1"), C(59408, u"Small Icon\tAlt+2"), C(59410, u"List\tAlt+3"),
           C(59411, u"Details\tAlt+4"), C(33758, u"Images\tAlt+5"), S(),
           C(33362, u"Set Image Dimension (Ctrl+MsScroll)\tCtrl+Shift+I"),
           C(33757, u"Force ImageCache Selected Items CleanUp")}),
        P(u"Display Columns", {C(32960, u"Name"),
                               C(32817, u"Date modified"),
                               C(32961, u"Type"),
                               C(32866, u"Size"),
                               S(),
                               C(32810, u"Number"),
                               C(32811, u"Path"),
                               C(32812, u"Path && File Name"),
                               C(32813, u"Path && File Name && Extension"),
                               C(32814, u"File Name"),
                               C(32815, u"File Name && Extension"),
                               C(32816, u"Extension"),
                               C(32818, u"Date created"),
                               C(32819, u"Date accessed"),
                               C(33106, u"Attributes"),
                               C(32820, u"Relevancy"),
                               C(32937, u"Index name"),
                               C(32830, u"Class"),
                               C(32936, u"Size (in bytes)"),
                               C(32898, u"MD5SUM"),
                               C(32900, u"CRC32")}),
        P(u"Display Information",
          {C(33331, u"Picture"), C(33332, u"Name"), C(33333, u"Type"),
           C(33339, u"Available to you on volume"), C(33335, u"Total size of volume"),
           C(33336, u"Free space on volume")}),
        P(u"Folder Tabs", {C(33742, u"New folder tab"), C(33738, u"Rename tab"), S(),
                           C(33739, u"Close focus tab"), C(33740, u"Close all tabs")}),
        C(33033, u"Flat &Mode\tCtrl+L"),
        C(33078, u"&Filterbar\tCtrl+Q"),
        C(33022, u"&Clear filter\tCtrl+Alt+Q"),
        P(u"Go To",
          {C(33398, u"Drive Select\tAlt+F1"), C(32784, u"Back\tAlt+Left Arrow"),
           C(32783, u"Forward\tAlt+Right Arrow"), C(32970, u"Up One Level\tAlt+Up Arrow")}),
        C(32971, u"Refresh\tCtrl+R"),
        // Ctrl+R is Refresh's alone: this command has no key.
        C(33314, u"Refresh from project"),
    };
}

// The first twelve items of Files Manage are F1 to F12 in order, 33548 to 33559. Alt begins 12 ids
// higher, so Alt+F7 is 33560 + 6 = 33566, and Shift 24 higher, so Shift+F4 is 33572 + 3 = 33575.
// Add item into externals follows the same rule, Ctrl+Shift+F12 being 33548 + 72 + 11 = 33631. The
// ids thus belong to the keys, and a new item cannot take a free-looking number in these blocks
// without answering to a key as well.
MenuTree ToolsMenu()
{
    // Index and Classificator offer the same three texts, but Start, Stop and Pause are 32791 to
    // 32793 for the first and 32870 to 32872 for the second.
    return {
        P(u"Files &Manage", {C(33548, u"&Help\tF1"),
                             C(33549, u"&Rename\tF2"),
                             C(33550, u"&View\tF3"),
                             C(33551, u"&Edit\tF4"),
                             C(33552, u"&Copy To\tF5"),
                             C(33553, u"&Move To\tF6"),
                             C(33554, u"&New Folder\tF7"),
                             C(33555, u"&Delete\tF8"),
                             C(33556, u"Open Archive\tF9"),
                             C(33557, u"Create Archive\tF10"),
                             C(33558, u"M&ax/Min window\tF11"),
                             C(33559, u"&Windows...\tF12"),
                             S(),
                             C(33560, u"Volumes for Left Panel...\tAlt+F1"),
                             C(33561, u"Volumes for Right Panel...\tAlt+F2"),
                             C(33566, u"&Find file\tAlt+F7"),
                             C(33315, u"Change Attributes...\tAlt+A"),
                             C(33386, u"Show properties\tAlt+Enter"),
                             C(33575, u"&Edit New File\tShift+F4"),
                             C(33576, u"&Copy\tShift+F5"),
                             C(33577, u"&Move\tShift+F6"),
                             C(33579, u"&Delete Focused\tShift+F8"),
                             C(33363, u"Step into\tCtrl+Shift+Enter"),
                             C(33394, u"Put selected name in console\tCtrl+Enter")}),
        P(u"&Search Project",
          {C(32798, u"&New Index Parameters"), C(32799, u"Index &Mount..."),
           P(u"&Index", {C(32791, u"Start"), C(32792, u"Stop\tEsc"), C(32793, u"Pause")}), S(),
           C(32831, u"New Classificator Parameters"), C(32832, u"Classificator Mount..."),
           P(u"Classificator", {C(32870, u"Start"), C(32871, u"Stop\tEsc"), C(32872, u"Pause")}),
           S(), C(32795, u"Load"), C(32796, u"Save"), C(32797, u"Save As..."), S(),
           C(32773, u"&Settings")}),
        // "<stub>" is replaced by the external commands at run time.
        P(u"Start &External",
          {C(33345, u"<stub>"), C(33240, u"Console"), C(33241, u"Editor"), C(33242, u"Compare"),
           S(), C(33631, u"Add item into externals\tCtrl+Shift+F12")}),
        P(u"&Table",
          {C(33661, u"New Table"), C(33660, u"Open\tShift+F3"), S(), C(33662, u"Add Row\tCtrl+'+'"),
           C(33671, u"Insert Row\tInsert"), C(33663, u"Edit Row\tEnter"),
           C(33664, u"Delete Selected\tDelete"),
           P(u"Row Special",
             {C(33698, u"Insert and Shift Left"), C(33699, u"Insert and Shift Right"),
              C(33700, u"Delete and Shift Left"), C(33701, u"Delete and Shift Right"),
              C(33708, u"Rotate Left"), C(33709, u"Rotate Right"), S(),
              C(33703, u"Delete Duplicate Rows")}),
           S(), C(33666, u"Add Column"), C(33711, u"Add N Columns"),
           P(u"Column Special",
             {C(33685, u"Convert Date"), S(), C(33684, u"Split"), C(33686, u"Combine"), S(),
              C(33694, u"Insert and Shift Up"), C(33695, u"Insert and Shift Down"),
              C(33696, u"Delete and Shift Up"), C(33697, u"Delete and Shift Down"),
              C(33706, u"Rotate Up"), C(33707, u"Rotate Down"), S(), C(33689, u"Add Column Copy"),
              C(33693, u"Add Column Order"), C(33717, u"Add Currency-Map Columns"),
              C(33721, u"Add Square Metre Price Column"), C(33722, u"Add Square Metre Pure Column"),
              S(), C(33715, u"Fill Date-Currency Map")}),
           P(u"Set Column Names",
             {C(33723, u"Letters"), C(33724, u"Numbers"), C(33728, u"First Row")}),
           C(33726, u"Change Column Settings"), S(), C(33712, u"Trim All Cells"),
           C(33665, u"Row Delimiters")}),
        P(u"E&mails", {C(33654, u"&New Email"), C(33658, u"&Open"), S(), C(33653, u"&Send"), S(),
                       C(33656, u"&Load"), C(33657, u"Save As..."), S(), C(33655, u"&Configure")}),
        S(),
        C(33756, u"Privileges"),
        C(33646, u"Editor Settings..."),
        C(33427, u"&Customize Interface..."),
        C(32790, u"Options..."),
    };
}

// Close has the id it has in the File menu but picks the letter O, because C belongs to Cascade
// here. The items under Handle show three sets of keys: Alt+Shift with an arrow moves, Ctrl+Alt
// with an arrow resizes, and Ctrl with Left or Right moves the splitter, which has no up or down
// because it divides columns. While a text field has the focus it keeps Ctrl+Left and Ctrl+Right,
// and these menu items still name the splitter commands.
MenuTree WindowMenu()
{
    return {
        C(57648, u"&New Window"),
        C(57653, u"S&plit"),
        C(57602, u"Cl&ose"),
        C(32962, u"Close Al&l"),
        S(),
        C(57650, u"&Cascade"),
        C(57651, u"Tile &Horizontally"),
        C(57652, u"&Tile Vertically"),
        P(u"&Handle",
          {C(33131, u"&Maximize Main Window\tF11"), C(33570, u"Maximize Child Window\tAlt+F11"),
           S(), C(33155, u"Move Left\tAlt+Shift+Left Arrow"),
           C(33156, u"Move Right\tAlt+Shift+Right Arrow"), C(33157, u"Move Up\tAlt+Shift+Up Arrow"),
           C(33158, u"Move Down\tAlt+Shift+Down Arrow"), S(),
           C(33167, u"Resize Left\tCtrl+Alt+Left Arrow"),
           C(33168, u"Resize Right\tCtrl+Alt+Right Arrow"),
           C(33169, u"Resize Up\tCtrl+Alt+Up Arrow"), C(33170, u"Resize Down\tCtrl+Alt+Down Arrow"),
           S(), C(33208, u"Move Splitter Left\tCtrl+Left Arrow"),
           C(33209, u"Move Splitter Right\tCtrl+Right Arrow")}),
        S(),
        C(57649, u"&Arrange Icons"),
        S(),
        C(33559, u"&Windows...\tF12"),
    };
}

// Documentation is the F1 command, 33548, under another text; Tools > Files Manage shows the same
// id as Help.
MenuTree HelpMenu()
{
    return {
        C(57664, u"&About Varkel..."),
        C(32805, u"Varkel &Web-site"),
        C(33548, u"&Documentation\tF1"),
        C(32807, u"Tip of the Day"),
        P(u"Contact &Support Team", {C(32829, u"Ask Question")}),
    };
}

// The edit commands every popup of the combo boxes' menu starts with.
MenuTree ComboEditCommands()
{
    // Ids and texts are those of the Edit menu, so a change there belongs here too. The keys shown
    // are ones that IsTextEditKey leaves to the text field. Each call makes a new list, which lets
    // the caller append to its own.
    return {C(57643, u"&Undo\tCtrl+Z"), C(57635, u"Cu&t\tCtrl+X"),
            C(57634, u"&Copy\tCtrl+C"), C(57637, u"&Paste\tCtrl+V"),
            C(33507, u"&Delete\tDel"),  C(57642, u"Select &All\tCtrl+A")};
}
} // namespace

// Each call builds the whole tree anew and returns it by value. Texts replaced in one tree do not
// reach the next, which starts again from the texts written here.
MenuTree BuildMainMenu()
{
    return {
        P(u"&File", FileMenu()),   P(u"&Edit", EditMenu()),     P(u"&View", ViewMenu()),
        P(u"&Tools", ToolsMenu()), P(u"&Window", WindowMenu()), P(u"&Help", HelpMenu()),
    };
}

// Popup 0 has the edit commands alone, popup 1 adds the fixed drives and popup 2 the three kinds
// of files. Callers depend on this order, so a further popup belongs at the end.
MenuTree BuildComboEditMenu()
{
    MenuTree drives = ComboEditCommands();
    // The six edit commands take positions 0 to 5, so this item is at 6, and in the other list
    // Images, Video and Music are at 6, 7 and 8. A command added to ComboEditCommands would shift
    // them all.
    drives.push_back(C(33751, u"Insert All Fixed Drives"));
    MenuTree lists = ComboEditCommands();
    lists.push_back(C(33752, u"Images"));
    lists.push_back(C(33753, u"Video"));
    lists.push_back(C(33754, u"Music"));
    // The popups are opened by index, never shown by name.
    return {P(u"", ComboEditCommands()), P(u"", std::move(drives)), P(u"", std::move(lists))};
}

// Popup 0 is for finding and popup 1 for replacing. The ids are interleaved between the two, 33436
// and 33434 in the first, 33433 and 33435 in the second, so an id cannot be worked out from a
// popup and a position.
MenuTree BuildFindStyleMenu()
{
    // The drop-downs of the find dialog's two style buttons, opened by index.
    return {P(u"", {C(33436, u"Quick Find"), C(33434, u"Find In Files")}),
            P(u"", {C(33433, u"Quick Replace"), C(33435, u"Replace in Files")})};
}
