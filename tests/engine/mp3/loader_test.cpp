// The run-time loader: Windows library names mapped to the shared libraries beside the program.
#include "platform/win/Loader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/lame_enc/lame_enc.h"

namespace {

// A failed load can give a small non-null handle, so a null check alone would miss it: 32 still
// counts as failure, 33 as loaded.
bool Loaded(HMODULE h) {
    return reinterpret_cast<std::uintptr_t>(h) > 32;
}

TEST(Loader, MapsDllNamesInAnyLetterCaseToTheLibraryBesideTheProgram) {
    for (const char* name : {"lame_enc.dll", "LAME_ENC.DLL", "Lame_Enc.dll"}) {
        SCOPED_TRACE(name);
        HMODULE h = LoadLibraryA(name);
        ASSERT_TRUE(Loaded(h));
        auto version = reinterpret_cast<BEVERSION>(GetProcAddress(h, "beVersion"));
        ASSERT_NE(version, nullptr);
        // Zeroed first, so the 3 expected below can only come from the library's own call.
        BE_VERSION v{};
        version(&v);
        EXPECT_EQ(v.byMajorVersion, 3);
        // Nonzero means success. Releasing here keeps this pass's reference from helping the next
        // spelling to load.
        EXPECT_NE(FreeLibrary(h), 0);
    }
}

TEST(Loader, FailuresAreSmallHandlesAndNullEntries) {
    EXPECT_FALSE(Loaded(LoadLibraryA("no_such_library.dll")));
    EXPECT_FALSE(Loaded(LoadLibraryA("")));
    EXPECT_FALSE(Loaded(LoadLibraryA(nullptr)));
    EXPECT_FALSE(Loaded(LoadLibraryA("/nonexistent/liblame_enc.so")));
    EXPECT_EQ(FreeLibrary(nullptr), 0);
    EXPECT_EQ(GetProcAddress(nullptr, "beInitStream"), nullptr);

    // With a valid handle, the null results below come from the entry name, not from the handle.
    HMODULE h = LoadLibraryA("lame_enc.dll");
    ASSERT_TRUE(Loaded(h));
    EXPECT_EQ(GetProcAddress(h, "beNoSuchEntry"), nullptr);
    EXPECT_EQ(GetProcAddress(h, nullptr), nullptr);
    EXPECT_NE(FreeLibrary(h), 0);
}

}  // namespace
