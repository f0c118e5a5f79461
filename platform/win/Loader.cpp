/*
 * Gives dlopen, dlsym and dlclose the shape of the Windows calls. A bare name is translated, then
 * tried beside the executable and after that in the system's search; failure comes back as null or
 * 0.
 */
#include "platform/win/Loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace {

std::string ExecutableFolder() {
    char path[4096];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    std::string exe(path, static_cast<std::size_t>(n));
    std::size_t slash = exe.rfind('/');
    // A program directly under the root gives an empty folder, and LoadLibraryA then skips the
    // attempt beside it.
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

bool EndsWithNoCase(const std::string& s, const std::string& tail) {
    if (s.size() < tail.size()) return false;
    return std::equal(tail.begin(), tail.end(), s.end() - static_cast<long>(tail.size()),
                      [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

// "Name.DLL" -> "libname.so" (Windows names ignore letter case; ours are lower case).
std::string SharedLibraryName(const std::string& name) {
    // Other names pass unchanged, so libm.so.6 can be asked for directly.
    if (!EndsWithNoCase(name, ".dll")) return name;
    std::string base = name.substr(0, name.size() - 4);
    std::transform(base.begin(), base.end(), base.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return "lib" + base + ".so";
}

}  // namespace

HMODULE LoadLibraryA(const char* lpLibFileName) {
    if (lpLibFileName == nullptr || *lpLibFileName == '\0') return nullptr;
    std::string name(lpLibFileName);
    if (name.find('/') != std::string::npos) {
        // A name with a slash is taken as a path and not translated. RTLD_NOW makes unresolved
        // functions fail the load here instead of at a later call.
        return static_cast<HMODULE>(::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL));
    }
    std::string file = SharedLibraryName(name);
    std::string folder = ExecutableFolder();
    if (!folder.empty()) {
        std::string beside = folder + "/" + file;
        if (void* h = ::dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            return static_cast<HMODULE>(h);
        }
    }
    return static_cast<HMODULE>(::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL));
}

FARPROC GetProcAddress(HMODULE hModule, const char* lpProcName) {
    // A null handle has to stop here: glibc reads it as RTLD_DEFAULT and would search the global
    // scope instead of one library.
    if (hModule == nullptr || lpProcName == nullptr) return nullptr;
    return reinterpret_cast<FARPROC>(::dlsym(hModule, lpProcName));
}

BOOL FreeLibrary(HMODULE hLibModule) {
    if (hLibModule == nullptr) return 0;
    // dlclose counts references, so each successful load needs its own release.
    return ::dlclose(hLibModule) == 0 ? 1 : 0;
}
