// The system calls the window uses, over Linux: the version, special folders, the current
// directory, drive types, global hot keys (an X11 grab on the root window), windows of other
// programs by title, program start without a shell, the tick count and the pointer position.
// Window handles are X11 window ids (our own windows' handles come from WindowHandle).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/Loader.h"

class QWidget;

struct HWND__;
using HWND = HWND__*;
using UINT = std::uint32_t;
using DWORD = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LPSTR = char*;
using LPCSTR = const char*;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// --- Version ---

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    char szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFOA) == 148);

// Fills the record when its size field is 148; this system answers as version 6.1, or with the
// major version WinSystem.MajorVersion gives (0 makes the call fail).
BOOL GetVersionExA(OSVERSIONINFOA* info);

// --- Folders and drives ---

constexpr int CSIDL_PERSONAL = 5;
constexpr int CSIDL_MYMUSIC = 13;
constexpr int MAX_PATH = 260;

// The user's folder of that kind (the music folder is the XDG music directory, else ~/Music),
// created when missing and create is set. buffer takes MAX_PATH bytes.
BOOL SHGetSpecialFolderPathA(HWND owner, LPSTR buffer, int csidl, BOOL create);

BOOL SetCurrentDirectoryA(LPCSTR path);
// Bytes written without the ending zero, or the size needed when the buffer is too small.
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);

constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;

// The kind of the file system the folder lies on (its mount point): DRIVE_CDROM for optical
// file systems (iso9660, udf), DRIVE_REMOTE for network ones, DRIVE_NO_ROOT_DIR for a path that
// does not exist, else DRIVE_FIXED.
UINT GetDriveTypeA(LPCSTR rootPath);
// The same from a mount table in the form of /proc/self/mounts, for tests.
UINT DriveTypeFromMounts(const std::string& path, const std::string& mounts);

// --- Messages, hot keys and windows ---

constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_HOTKEY = 0x0312;

constexpr UINT MOD_ALT = 1;
constexpr UINT MOD_CONTROL = 2;
constexpr UINT MOD_SHIFT = 4;

constexpr UINT VK_F5 = 0x74;
constexpr UINT VK_F7 = 0x76;
constexpr UINT VK_F9 = 0x78;

// The handle of one of our windows, and the receiver of the messages posted to it.
HWND WindowHandle(QWidget* window);
using TMessageHandler = std::function<void(UINT msg, WPARAM wParam, LPARAM lParam)>;
void SetMessageHandler(HWND window, TMessageHandler handler);

// Posts a message: to one of our windows it runs that window's handler from the message loop;
// WM_QUIT or WM_CLOSE to another program's window asks the window manager to close it.
BOOL PostMessageA(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// The top-level window whose title is exactly windowName (the class name is not used here),
// or null. Without an X11 display there is none.
HWND FindWindowA(LPCSTR className, LPCSTR windowName);

// Grabs the key on the X11 root window, also with NumLock and CapsLock on; each press then posts
// WM_HOTKEY with the id to the window. False, with nothing grabbed, when another program holds
// the key, when the id is in use, or without an X11 display.
BOOL RegisterHotKey(HWND window, int id, UINT modifiers, UINT virtualKey);
BOOL UnregisterHotKey(HWND window, int id);

// --- Programs ---

constexpr UINT SW_HIDE = 0;
constexpr UINT SW_SHOWNORMAL = 1;
constexpr UINT SW_SHOWMAXIMIZED = 3;

// The program and arguments that a Windows command line stands for here: the recording mixer
// and the sound control panel are the PulseAudio mixer (pavucontrol); "zembrelapp.exe" is the
// running executable; anything else runs as its words say. Empty for an empty line.
std::vector<std::string> MapWindowsCommand(const std::string& commandLine);
// Starts the program without a shell and without waiting. Above 31 when it started; 2 when the
// program was not found, 0 when it could not be started otherwise.
UINT WinExec(LPCSTR commandLine, UINT showCommand);
// Opens a document or web address with the desktop's opener (xdg-open). Above 32 on success.
HINSTANCE ShellExecuteA(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters,
                        LPCSTR directory, int showCommand);
// What this layer asks of the system where tests put their own answers in; an empty entry is the
// system's own. StartProgram, the program starts of WinExec and ShellExecuteA, sees the program
// and arguments that would run ({"xdg-open", file} for ShellExecuteA) and gives WinExec's
// result: above 31 when it started. MajorVersion is the major version GetVersionExA reports.
struct WinSystemCalls {
    std::function<UINT(const std::vector<std::string>& argv)> StartProgram{};
    std::function<DWORD()> MajorVersion{};
};
extern WinSystemCalls WinSystem;

// --- Time and pointer ---

// Milliseconds since an arbitrary start, wrapping at 2^32.
DWORD GetTickCount();
struct POINT {
    std::int32_t x;
    std::int32_t y;
};
// The pointer's position on the screen; false without a window system.
BOOL GetCursorPos(POINT* point);
