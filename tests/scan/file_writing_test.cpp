/*
 * Checks how write_file_replacing swaps a file's contents: the text goes to a new file beside the
 * target, which then takes the target's name by a rename. The tests look into the folder during
 * the write, after a signal and after a refused rename, to see which files are there and what the
 * target holds. The cases that end the process run in a child, and the parent inspects the folder
 * afterwards.
 */
#include "scan/file_writing.h"

#include "fixture_project.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tavrel {
namespace {

namespace fs = std::filesystem;

// A file that can't be opened gives an empty text, so comparing with "old" or "new" also fails
// when the target is gone.
std::string contents_of(const fs::path &path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The new files being written beside the target.
std::vector<fs::path> new_files_in(const fs::path &folder)
{
    std::vector<fs::path> found;
    for (const auto &entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".tavrel-") != std::string::npos)
            found.push_back(entry.path());
    return found;
}

#ifndef _WIN32

TEST(FileWriting, NewFileHasTheOldFilesModeAndOwnerWhileTheTextIsWritten)
{
    // With this umask a file created as 0666 would come out as 0644, so the 0666 case passes only
    // if the mode is set apart from creation. The umask belongs to the whole process and is put
    // back at the end.
    const mode_t umask_before = ::umask(022);
    for (const fs::perms mode : {fs::perms(0600), fs::perms(0640), fs::perms(0666)}) {
        testing::FixtureProject folder;
        folder.write_file("out.txt", "old");
        const fs::path target = folder.root() / "out.txt";
        fs::permissions(target, mode);
        std::vector<fs::perms> seen;
        std::ostringstream err;
        EXPECT_TRUE(write_file_replacing(target.string(), "findings",
                                         [&](std::ostream &out) {
                                             // Looked up inside the callback, because the new file
                                             // is there only while the write is under way.
                                             for (const fs::path &file : new_files_in(folder.root()))
                                                 seen.push_back(fs::status(file).permissions());
                                             out << "new";
                                         },
                                         err))
            << err.str();
        // One entry is expected, so this also fails if no new file, or more than one, stood beside
        // the target.
        EXPECT_EQ(seen, std::vector<fs::perms>{mode}) << int(mode);
        EXPECT_EQ(fs::status(target).permissions(), mode);
        EXPECT_EQ(contents_of(target), "new");
        // Root, replacing a user's file, leaves it the user's.
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(target.c_str(), 1234, 1234), 0);
            EXPECT_TRUE(write_file_replacing(target.string(), "findings", [](std::ostream &out) { out << "again"; }, err));
            struct stat facts {};
            ASSERT_EQ(::stat(target.c_str(), &facts), 0);
            EXPECT_EQ(facts.st_uid, 1234u);
            EXPECT_EQ(facts.st_gid, 1234u);
            EXPECT_EQ(contents_of(target), "again");
        }
    }
    ::umask(umask_before);
}

TEST(FileWritingDeathTest, InterruptedWriteRemovesItsNewFile)
{
    for (const int signal_number : {SIGINT, SIGTERM}) {
        testing::FixtureProject folder;
        folder.write_file("out.txt", "old");
        const std::string target = (folder.root() / "out.txt").string();
        // The signal itself must end the child: a handler that cleaned up and then exited with a
        // code would not match, and reaching _Exit(0) means that the signal was survived.
        EXPECT_EXIT(
            {
                std::ostringstream err;
                write_file_replacing(target, "findings",
                                     [&](std::ostream &out) {
                                         // Flushed so that the text doesn't just sit in the
                                         // stream's buffer when the signal comes.
                                         out << "half of it" << std::flush;
                                         std::raise(signal_number);
                                     },
                                     err);
                std::_Exit(0);
            },
            ::testing::KilledBySignal(signal_number), "");
        EXPECT_EQ(new_files_in(folder.root()), std::vector<fs::path>{}) << signal_number;
        EXPECT_EQ(contents_of(target), "old");
    }
}

// A sticky folder lets only a file's owner replace it: the failing step is
// named, and the old file stays.
TEST(FileWritingDeathTest, RenameRefusedInAStickyFolderIsSaidAsSuch)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a file of another user takes root";
    testing::FixtureProject folder;
    folder.write_file("shared/out.txt", "old");
    const fs::path shared = folder.root() / "shared";
    const fs::path target = shared / "out.txt";
    // The child gives up root and must still be able to pass through this folder to reach the
    // shared one.
    fs::permissions(folder.root(), fs::perms(0755));
    // Anyone may create files here, so the new file can be made, but the sticky bit keeps others
    // from replacing the target.
    fs::permissions(shared, fs::perms(01777));
    // Writable by all, so that the refusal can't come from the target's own mode.
    fs::permissions(target, fs::perms(0666));
    ASSERT_EQ(::chown(target.c_str(), 1234, 1234), 0);
    // The group is dropped first, since without root the process could no longer change it. Exit
    // code 2 means the drop failed, 0 that the write went through and 4 that it was refused; the
    // message goes to stderr, where the pattern is matched.
    EXPECT_EXIT(
        {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                std::_Exit(2);
            std::ostringstream err;
            const bool written =
                write_file_replacing(target.string(), "findings", [](std::ostream &out) { out << "new"; }, err);
            std::fputs(err.str().c_str(), stderr);
            std::_Exit(written ? 0 : 4);
        },
        ::testing::ExitedWithCode(4), "could not be renamed to it \\(Operation not permitted\\); the old file is as it was");
    EXPECT_EQ(contents_of(target), "old");
    EXPECT_EQ(new_files_in(shared), std::vector<fs::path>{});
}

#endif

} // namespace
} // namespace tavrel
