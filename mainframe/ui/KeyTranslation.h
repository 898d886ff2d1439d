// Keys between Qt and the program's key tables: a Qt key with its modifiers
// as a virtual key with FALT/FCONTROL/FSHIFT, and back as a key sequence,
// and the keyboard's modifiers as the function-key commands' modifier
// source.
#pragma once

#include "mainframe/commands/AcceleratorTable.h"

#include <QKeySequence>

// False for a key the tables cannot name. Return and the keypad's Enter are
// both VK_RETURN; the keypad's + and - are VK_ADD and VK_SUBTRACT.
bool QtKeyToVirtualKey(int qtKey, Qt::KeyboardModifiers qtModifiers, BYTE& modifiers, WORD& vk);
// The key sequence of an entry; empty for a key Qt cannot name.
QKeySequence AccelToKeySequence(const ACCEL& entry);

// Makes the keyboard (QGuiApplication::queryKeyboardModifiers) the source
// of the modifiers held; either Alt or Ctrl key counts.
void InstallKeyboardModifierSource();
