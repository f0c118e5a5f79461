// Loading libraries at run time by their Windows names. "name.dll" is the shared library
// "libname.so": first the one beside the running executable, then the system's standard search.
// A handle of 32 or less, read as an unsigned number, means the library was not loaded; real
// handles are addresses and never that small.
#pragma once

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
using BOOL = int;
using FARPROC = void (*)();

HMODULE LoadLibraryA(const char* lpLibFileName);
// The entry point of that name, or null when the library has none.
FARPROC GetProcAddress(HMODULE hModule, const char* lpProcName);
// Non-zero when the library was released.
BOOL FreeLibrary(HMODULE hLibModule);
