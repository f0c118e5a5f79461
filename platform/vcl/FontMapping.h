// The font mapping of the forms' font "宋体": fonts.conf, which the build writes beside every
// program, handed to fontconfig through FONTCONFIG_FILE. Header-only, so that the program and
// every test program can call it before anything loads a font, without a library of its own.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

// Points FONTCONFIG_FILE at the fonts.conf beside the running program, unless it is set already
// or there is no such file. Call before the application object exists.
inline void UseFontMapping() {
    if (std::getenv("FONTCONFIG_FILE") != nullptr) return;
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return;
    const std::filesystem::path conf = program.parent_path() / "fonts.conf";
    if (std::filesystem::is_regular_file(conf, ec)) ::setenv("FONTCONFIG_FILE", conf.c_str(), 1);
}
