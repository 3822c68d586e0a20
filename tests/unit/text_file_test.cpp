/*
 * Checks reading a whole text file and dropping a byte order mark. ReadTextFile gives either the
 * contents or a FileError, so the tests first ask which of the two they hold. The files live in
 * temporary directories.
 */
#include "util/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/binary_runner.h"

namespace sx::util {
namespace {

TEST(TextFile, ReadsFilesAndRefusesDirectoriesAndMissingFilesByName) {
  sx::testing::TempDir dir;
  dir.Write("plan.txt", "protect\n");
  EXPECT_EQ(std::get<std::string>(ReadTextFile(dir.File("plan.txt"))), "protect\n");
  std::filesystem::create_directory(dir.File("folder"));
  for (const char* name : {"folder", "missing.txt"}) {
    auto result = ReadTextFile(dir.File(name));
    ASSERT_TRUE(std::holds_alternative<FileError>(result)) << name;
    // rfind with position 0 matches only at the start, so the message must begin with the path;
    // the system's reason after it is left open.
    EXPECT_EQ(std::get<FileError>(result).message.rfind("cannot read " + dir.File(name) + ": ", 0),
              0u)
        << std::get<FileError>(result).message;
  }
}

TEST(TextFile, AFileWithoutReadPermissionIsRefused) {
  sx::testing::TempDir dir;
  dir.Write("secret.txt", "wait 10\n");
  ASSERT_EQ(chmod(dir.File("secret.txt").c_str(), 0200), 0);
  // The child must be able to enter the directory under another user, or the refusal would come
  // from there and not from the file.
  ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  // Root reads anything: the check runs in a child that has given up root.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first, because after setuid the right to change it is gone. Exit code 2 means
    // root could not be given up, 1 that the file was not refused.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    auto result = ReadTextFile(dir.File("secret.txt"));
    const bool refused =
        std::holds_alternative<FileError>(result) &&
        std::get<FileError>(result).message.find("Permission denied") != std::string::npos;
    _exit(refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(TextFile, OnlyALeadingByteOrderMarkIsDropped) {
  EXPECT_EQ(WithoutByteOrderMark("\xEF\xBB\xBFwait 10"), "wait 10");
  EXPECT_EQ(WithoutByteOrderMark("wait 10"), "wait 10");
  EXPECT_EQ(WithoutByteOrderMark("x\xEF\xBB\xBF"), "x\xEF\xBB\xBF");
  // Two of the mark's three bytes are not a mark and stay.
  EXPECT_EQ(WithoutByteOrderMark("\xEF\xBB"), "\xEF\xBB");
}

}  // namespace
}  // namespace sx::util
