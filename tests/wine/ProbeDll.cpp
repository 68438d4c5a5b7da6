// An empty DLL built beside the Win32 suite: loaded by its bare name, it is found only where
// the program lets the loader search beside the executable.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE /*instance*/, DWORD /*reason*/, LPVOID /*reserved*/) {
    return TRUE;
}
