// A file stream held exclusively (a recording's file) and the look at it that the folder scan
// and the file commands take: held for this process and another while open, and only then; a
// creation that a sweep gets ahead of; a creation over a held file; the restart's emptying.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/vcl/Classes.h"
#include "tests/support/files.h"
#include "tests/support/system_calls.h"

namespace {

using testfiles::ReadFile;
using testfiles::TempDir;
using testfiles::WriteFile;

// What a look from another process makes of the file: 1 held, 0 free, 2 not opened.
int LookFromAnotherProcess(const std::string& path) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const TFileShareProbe look(AT_FDCWD, path);
        ::_exit(look.Held() ? 1 : look.Free() ? 0 : 2);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ino_t Inode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(FileShare, AStreamHeldExclusivelyIsSeenHeldHereAndElsewhereUntilItCloses) {
    struct Case {
        unsigned mode;
        bool held;
    } cases[] = {{fmCreateNew | fmShareExclusive, true},
                 {fmCreate | fmShareExclusive, true},
                 {fmCreateNew, false},
                 {fmCreate, false}};
    TempDir dir;
    const std::string path = dir / "record001.wav";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        std::remove(path.c_str());
        {
            TFileStream stream(path, c.mode);
            stream.WriteBuffer("RIFF", 4);
            const TFileShareProbe here(AT_FDCWD, path);
            EXPECT_EQ(here.Held(), c.held);
            EXPECT_EQ(here.Free(), !c.held);
            EXPECT_EQ(LookFromAnotherProcess(path), c.held ? 1 : 0);
            // Two looks never stop each other.
            EXPECT_EQ(TFileShareProbe(AT_FDCWD, path).Held(), c.held);
        }
        EXPECT_TRUE(TFileShareProbe(AT_FDCWD, path).Free());
        EXPECT_EQ(LookFromAnotherProcess(path), 0);
    }
    EXPECT_EQ(LookFromAnotherProcess(dir / "none.wav"), 2);
}

TEST(FileShare, ACreationOverAFileAnotherStreamHoldsIsRefusedAndEmptiesNothing) {
    TempDir dir;
    const std::string path = dir / "record001.wav";
    TFileStream holder(path, fmCreateNew | fmShareExclusive);
    holder.WriteBuffer("what was recorded", 17);
    try {
        TFileStream second(path, fmCreate | fmShareExclusive);
        ADD_FAILURE() << "a held file was taken";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot create file \"" + path +
                      "\". The process cannot access the file because it is being used by "
                      "another process.");
    }
    EXPECT_THROW(TFileStream(path, fmCreateNew | fmShareExclusive), EFCreateError);
    EXPECT_EQ(ReadFile(path), "what was recorded");
    EXPECT_TRUE(TFileShareProbe(AT_FDCWD, path).Held());
}

// A sweep of small files looked at the new file before its lock and removed it (or someone put
// another file at the name): the stream makes its file again, or leaves the other one whole.
TEST(FileShare, ANewFileLostBeforeItsLockIsMadeAgainAndAnotherFileIsLeftWhole) {
    struct Case {
        const char* name;
        bool replaced;
    } cases[] = {{"removed", false}, {"replaced", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / "record001.wav";
        int locks = 0;
        testsupport::ScopedSystemCalls<StreamSystemCalls> calls(
            StreamSystem, StreamSystemCalls{.Lock = [&](int fd, int operation) {
                if (++locks == 1) {
                    std::remove(path.c_str());
                    if (c.replaced) WriteFile(path, "someone else's");
                }
                return ::flock(fd, operation);
            }});
        if (c.replaced) {
            EXPECT_THROW(TFileStream(path, fmCreateNew | fmShareExclusive), EFCreateError);
            EXPECT_EQ(ReadFile(path), "someone else's");
            continue;
        }
        TFileStream stream(path, fmCreateNew | fmShareExclusive);
        stream.WriteBuffer("RIFF", 4);
        EXPECT_EQ(locks, 2);
        EXPECT_EQ(ReadFile(path), "RIFF");
        EXPECT_TRUE(TFileShareProbe(AT_FDCWD, path).Held());
    }
}

// The restart empties the file it holds, without letting go of it; a file that is no longer at
// the name (removed, renamed) keeps what it has, and a new one is made and held.
TEST(FileShare, RecreateEmptiesTheFileInPlaceAndKeepsItHeld) {
    enum class Meanwhile { Nothing, Removed, Renamed };
    for (Meanwhile meanwhile : {Meanwhile::Nothing, Meanwhile::Removed, Meanwhile::Renamed}) {
        SCOPED_TRACE(static_cast<int>(meanwhile));
        TempDir dir;
        const std::string path = dir / "record001.wav";
        TFileStream stream(path, fmCreateNew | fmShareExclusive);
        stream.WriteBuffer("header", 6);
        stream.AppendLater("first take", 10);
        const ino_t before = Inode(path);
        if (meanwhile == Meanwhile::Removed) std::remove(path.c_str());
        if (meanwhile == Meanwhile::Renamed) std::rename(path.c_str(), (dir / "moved.wav").c_str());

        stream.Recreate();
        EXPECT_EQ(stream.Size(), 0);
        EXPECT_EQ(stream.Position(), 0);
        if (meanwhile == Meanwhile::Nothing) {
            EXPECT_EQ(Inode(path), before);
        }
        EXPECT_TRUE(TFileShareProbe(AT_FDCWD, path).Held());
        stream.AppendLater("second", 6);
        stream.WaitForWriter();
        EXPECT_EQ(ReadFile(path), "second");
        if (meanwhile == Meanwhile::Renamed) {
            EXPECT_EQ(ReadFile(dir / "moved.wav"), "headerfirst take");
            EXPECT_TRUE(TFileShareProbe(AT_FDCWD, dir / "moved.wav").Free());
        }
    }
}

}  // namespace
