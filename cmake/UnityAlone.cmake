# Library sources compiled on their own rather than in a unity batch.
set(VARKEL_UNITY_ALONE
  # Xlib's macros (None, Bool, Status, KeyPress…) break Qt and our headers.
  platform/ui/X11KeyGrab.cpp
  console/ui/KeyboardLocks.cpp
  # File-local helpers (an anonymous namespace's) whose names another source
  # of the same library defines too.
  app/dialogs/ToolsOptions.cpp
  base/Checksums.cpp
  base/FileQueries.cpp
  base/FolderText.cpp
  console/host/ConsoleHost.cpp
  email/ui/EmailsSend2Dlg.cpp
  filemanager/controls/XTPErrComboBox.cpp
  filemanager/operations/ContentCopyJob.cpp
  filemanager/operations/PanelOpenRules.cpp
  filemanager/operations/ui/FileOperationWindows.cpp
  filemanager/operations/ui/OperationProgressDlg.cpp
  jobs/find/ReplaceStep.cpp
  jobs/find/ui/AddExternalCmdDlg.cpp
  jobs/find/ui/ColumnFilterDlg.cpp
  jobs/find/ui/ContentSelectButtons.cpp
  jobs/find/ui/EditExternalCmds.cpp
  jobs/find/ui/FindFileDlgReplace.cpp
  jobs/find/ui/FindFileDlgStep.cpp
  jobs/model/DataDisplay4Shell.cpp
  jobs/setup/ui/EditListBoxEx.cpp
  jobs/setup/ui/EditListOfDlg.cpp
  jobs/setup/ui/IndexParamsConfDlg.cpp
  jobs/setup/ui/PropertyGrid.cpp
  jobs/ui/DocSearchResults2In1.cpp
  kestrin/search/SSearchBase.cpp
  kestrin/search/SSearch_N.cpp
  kestrin/walk/ResourceEnumFolder.cpp
  mainframe/frame/MainFrameSearchBar.cpp
  platform/LockedMemory.cpp
  platform/PrivateTemp.cpp
  sources/archives/ArchiveOperations.cpp
  sources/archives/CArchive7z.cpp
  sources/archives/DataStream7z.cpp
  table/TableParse.cpp
  table/TableStructure.cpp
  table/TableTools.cpp
  viewers/hexview/HexViewEdit.cpp
  viewers/ui/HexSettingsDlg.cpp
  viewers/ui/SetImageDimDlg.cpp
  viewers/ui/TextSettingsDlg.cpp
)
