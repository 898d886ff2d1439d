// The search project's settings edited in "CProjectSettingsDlg": the same
// exchange wherever the user opens it (the find dialog's button, the main
// menu's Search Project > Settings).
#pragma once

class QWidget;

// Runs the dialog over the search project's path and lists and, after OK,
// stores what it gives back (lists, reloaded classes, cleared object
// cache, path, project history). False when the dialog is not there or
// was cancelled: nothing changed then.
bool RunProjectSettingsDialog(QWidget* parent);
