/*
 * Runs the test binary as a child through RunProcessCaptureOutput and compares the text it
 * collects with what each child mode is known to write. ChildRun builds the command for a mode,
 * and the child answers on stdout or stderr. The result is checked only as zero or not: zero for a
 * command that cannot start, something else for one that ran, even where the child itself returns
 * 3. AppendChunkText, the cut at a NUL, is also tested directly, without a process.
 */
#include "process/process_runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "unit/test_support.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// Children: the test binary itself, re-run in one of these modes.

void WriteRaw(std::FILE* stream, const char* bytes, std::size_t length) {
#ifdef _WIN32
  _setmode(_fileno(stream), _O_BINARY);  // the bytes as written, no CR added
#endif
  std::fwrite(bytes, 1, length, stream);
  // Flushed on every write, so that pieces written in turn to stdout and stderr leave the child in
  // that order.
  std::fflush(stream);
}

// A pattern long enough to take several reads and to show a lost or repeated piece.
std::string BurstText() {
  std::string text;
  // The size is checked before each line is added, so the text ends on a whole line at 30000 bytes
  // or slightly more.
  for (int line = 0; text.size() < 30000; ++line) text += "line " + std::to_string(line) + "\n";
  return text;
}

const ChildMode kSilent("runner-silent", [](int, char**) { return 3; });
const ChildMode kBurst("runner-burst", [](int, char**) {
  std::string text = BurstText();
  WriteRaw(stdout, text.data(), text.size());
  return 0;
});
const ChildMode kInterleaved("runner-interleaved", [](int, char**) {
  for (int i = 0; i < 3; ++i) {
    std::string out = "out" + std::to_string(i) + "\n", err = "err" + std::to_string(i) + "\n";
    WriteRaw(stdout, out.data(), out.size());
    WriteRaw(stderr, err.data(), err.size());
  }
  return 0;
});
const ChildMode kNul("runner-nul", [](int, char**) {
  // The length is given as 7 (three letters, the NUL, three letters) because strlen would stop at
  // 3 and never send the tail.
  WriteRaw(stdout, "abc\0def", 7);
  return 0;
});
// The expected text holds only the extra arguments, so argv must begin after the mode switch,
// without the program name.
const ChildMode kEcho("runner-echo", [](int argc, char** argv) {
  for (int i = 0; i < argc; ++i) std::printf("[%s]", argv[i]);
  return 0;
});
const ChildMode kEnvironment("runner-env", [](int argc, char** argv) {
  for (int i = 0; i < argc; ++i) {
    const char* value = std::getenv(argv[i]);
    // An unset variable gets a visible mark, since printf must not be handed a null string.
    std::printf("[%s=%s]", argv[i], value ? value : "(unset)");
  }
  return 0;
});
const ChildMode kStdin("runner-stdin", [](int, char**) {
  char c;
  // Nothing read means end of file; if the child's stdin were left open without data, this call
  // would block.
  std::printf(std::fread(&c, 1, 1, stdin) == 0 ? "no input" : "input");
  return 0;
});

// Quotes inside the text are not escaped, so such an argument is right only in the argument
// vector.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Fills the command line and the argument vector side by side; both must describe the same call,
// so an argument is added to each.
ChildCommand ChildRun(const std::string& mode, const std::vector<std::string>& args = {}) {
  ChildCommand command{Quoted(TestBinaryPath()) + " --child-mode=" + mode,
                       {TestBinaryPath(), "--child-mode=" + mode}};
  for (const std::string& arg : args) {
    command.commandLine += " " + Quoted(arg);
    command.arguments.push_back(arg);
  }
  return command;
}

TEST(RunProcessCaptureOutputTest, AppendsAllTheChildWroteInWriteOrder) {
  struct Case {
    const char* mode;
    std::string expected;
  };
  const Case cases[] = {
      {"runner-silent", ""},
      {"runner-burst", BurstText()},
      {"runner-interleaved", "out0\nerr0\nout1\nerr1\nout2\nerr2\n"},
      {"runner-nul", "abc"},  // the rest of a chunk after a NUL is dropped
      {"runner-stdin", "no input"},
  };
  for (const Case& c : cases) {
    // The text already there shows that output is appended to, not replaced; its five characters
    // are the 5 in the size message below.
    std::string output = "kept|", watched = "kept|";
    EXPECT_NE(0, RunProcessCaptureOutput(ChildRun(c.mode), output,
                                         [&watched](const std::string& text) { watched += text; }))
        << c.mode;
    // The watch sees, as it comes, exactly what the output gets.
    EXPECT_TRUE(watched == output) << c.mode;
    // Compared without printing: a burst would flood the log.
    EXPECT_TRUE("kept|" + c.expected == output)
        << c.mode << ": " << output.size() << " bytes, expected " << c.expected.size() + 5 << ", begins "
        << output.substr(0, 40);
  }
}

TEST(RunProcessCaptureOutputTest, ArgumentsReachTheChildIntact) {
  std::vector<std::string> args = {"plain", "with blank", "C:\\a dir\\f.wmv"};
#ifndef _WIN32
  // Only the argument vector reaches a POSIX child: no shell and no re-splitting of the text.
  for (const char* hostile : {"\"; rm -rf x; \"", "$HOME `id` ;|&", "it's", "*"}) args.push_back(hostile);
#endif
  std::string expected;
  for (const std::string& arg : args) expected += "[" + arg + "]";
  std::string output;
  ASSERT_NE(0, RunProcessCaptureOutput(ChildRun("runner-echo", args), output));
  EXPECT_EQ(expected, output);
}

#ifndef _WIN32
TEST(RunProcessCaptureOutputTest, TheChildGetsOurEnvironmentWithTheSettingsAdded) {
  ScopedEnv replaced("SLIDAREX_RUNNER_REPLACED", "ours"), kept("SLIDAREX_RUNNER_KEPT", "kept");
  ScopedEnv absent("SLIDAREX_RUNNER_ADDED", nullptr);
  ChildCommand command =
      ChildRun("runner-env", {"SLIDAREX_RUNNER_ADDED", "SLIDAREX_RUNNER_REPLACED", "SLIDAREX_RUNNER_KEPT"});
  // One setting is new and one overrides an inherited value: the child must see "theirs" for
  // REPLACED, while KEPT, not listed here, comes through from this process.
  command.environment = {"SLIDAREX_RUNNER_ADDED=1", "SLIDAREX_RUNNER_REPLACED=theirs"};
  std::string output;
  ASSERT_NE(0, RunProcessCaptureOutput(command, output));
  EXPECT_EQ("[SLIDAREX_RUNNER_ADDED=1][SLIDAREX_RUNNER_REPLACED=theirs][SLIDAREX_RUNNER_KEPT=kept]", output);
  EXPECT_STREQ("ours", std::getenv("SLIDAREX_RUNNER_REPLACED"));  // ours stays as it was
}
#endif

TEST(RunProcessCaptureOutputTest, UnstartableCommandFailsAndLeavesOutputAlone) {
  ScratchDir scratch;
  std::string missing = scratch.Join("no-such-program.exe");
  std::string notAProgram = scratch.Join("text.txt");
  WriteTextFile(notAProgram, "just text\n");
  // A missing file, a directory, a text file, an empty command and an empty program name. In the
  // last one the two forms differ: the command line names the missing program, the vector holds an
  // empty string.
  const ChildCommand commands[] = {
      {Quoted(missing) + " -i a b", {missing, "-i", "a", "b"}},
      {Quoted(scratch.path()), {scratch.path()}},
      {Quoted(notAProgram), {notAProgram}},
      {"", {}},
      {Quoted(missing), {""}},
  };
  for (const ChildCommand& command : commands) {
    std::string output = "untouched";
    EXPECT_EQ(0, RunProcessCaptureOutput(command, output)) << command.commandLine;
    EXPECT_EQ("untouched", output) << command.commandLine;
  }
}

TEST(AppendChunkTextTest, CutsAtTheFirstNul) {
  struct Case {
    std::string chunk;
    const char* expected;
  };
  // The chunks with a NUL give their length, as the string constructor would otherwise stop at it:
  // "ab", NUL, "cd", NUL, "ef" is 8 bytes, of which only "ab" is kept.
  const Case cases[] = {
      {"", ""},
      {"whole chunk", "whole chunk"},
      {std::string("ab\0cd\0ef", 8), "ab"},
      {std::string("\0tail", 5), ""},
  };
  for (const Case& c : cases) {
    std::string output = ">";
    AppendChunkText(c.chunk.data(), c.chunk.size(), output);
    EXPECT_EQ(std::string(">") + c.expected, output);
  }
}

}  // namespace
