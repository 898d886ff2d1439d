// Pseudo-terminals: the pair a console host runs a shell on, and what the
// host asks of the terminal (its size, who is in front, the line-kill key).
#pragma once

#include <string>
#include <sys/types.h>

// Opens a new pty: the master (non-blocking, close-on-exec) and the path
// of its terminal side, which the child opens (ChildOptions::terminal).
bool OpenPty(int& master, std::string& terminalPath);
bool SetPtySize(int master, int rows, int columns);
// The process group in front on the terminal, or -1.
pid_t GetPtyForegroundGroup(int master);
// The character that erases the pending input line (VKILL), or 0.
unsigned char GetPtyKillChar(int master);
