# The layer order, written once: the source folders that hold libraries,
# lowest first. Each library includes only from its own folder and those
# before it in this order (the "layers" test checks every include and prints
# the order). The top CMakeLists.txt adds the folders in this order, and
# tests/CMakeLists.txt adds the test folder of each one that has tests.
# third_party/ holds only our own declarations of dependency interfaces: it
# is below everything.
set(VARKEL_CORE_LAYERS
  platform
  base
  # What the console's processes share, and the interfaces the console and
  # the viewers share.
  console/protocol
  kestrin
  sources
  viewers
  jobs/model
  mainframe/config
  app/core
  # The table editor's data, file formats and list model.
  table
  jobs/core
  # The set-up dialogs' rules without a window.
  jobs/setup
  mainframe/commands
  filemanager/lists
  filemanager/shell
  filemanager/tree
  # The panels' bars and panes: breadcrumb, tabs, item information, GIFs,
  # drives.
  filemanager/panes
  # Copy, move and delete from the panels: the commands' rules and the jobs.
  filemanager/operations
  # The find dialog's rules without a window.
  jobs/find
  # E-mail: reading, building and sending messages over the settings.
  email
  # The embedded console: its host process, the hook library the host
  # loads, and the program's side of it.
  console/host
  hook
  console)

# The Qt libraries, above every core one. Most are a subsystem's ui/ part;
# the others (filemanager/shell/list, table/view, filemanager/panel, jobs/ui,
# app/dialogs, mainframe/children, mainframe/frame, app/shell, app/program)
# are Qt code by what they are: the README's layout section says why they
# keep their names.
set(VARKEL_UI_LAYERS
  # The window framework every Qt library builds on.
  platform/ui
  # Shared widgets: menus, accelerators and icons, then the input controls.
  mainframe/ui
  filemanager/controls
  filemanager/shell/ui
  # The panels' bars and panes: GIF control, breadcrumb, drives menu.
  filemanager/panes/ui
  viewers/textview/ui
  viewers/hexview/ui
  # The application's windows: message box, images, the jobs' UI adapters.
  app/ui
  # The e-mail windows.
  email/ui
  # The property grid, page tree, editable lists and the set-up dialogs.
  jobs/setup/ui
  # Documents and views over the application's windows.
  table/ui
  viewers/ui
  # The console view over a live shell.
  console/ui
  # The owner-data list control and its header.
  filemanager/lists/ui
  # The file list over it.
  filemanager/shell/list
  # The documents of the results and file-manager windows.
  jobs/ui
  # The table editor's document and view over the table list.
  table/view
  # The file-manager panel over the file list and the results document.
  filemanager/panel
  # The destination dialog, the overwrite prompt and the progress windows.
  filemanager/operations/ui
  # The folder tree's control and view.
  filemanager/tree/ui
  # The find dialog over the results list and the results documents.
  jobs/find/ui
  # The project settings and program options dialogs.
  app/dialogs
  # The two-panel window over the file panels.
  mainframe/children
  # The main window over all of them.
  mainframe/frame
  # The application object and the program itself.
  app/shell
  app/program)
