/*
 * Tests HelperConnection with real child processes and pipes. The test binary starts itself again
 * in a child mode in which FakeHelper reads request lines, logs them and answers or misbehaves as
 * its script says. The tests then compare replies, process ids, the generation number and the log
 * to see when a helper is kept, stopped or replaced. A second child mode plays a client that dies,
 * to check that its helper ends as well.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "convert/automation.h"
#include "convert/libreoffice/office_connection_posix.h"
#include "util/office_protocol.h"
#include "unit/test_support.h"
#include "util/process_memory_posix.h"

namespace {

using Fields = std::vector<std::string>;

// A stand-in helper: answers the protocol on standard input and output, logs each request line to
// argv[0], and misbehaves at the verb that argv[1] names ("die-at=open", "hang-at=open",
// "garbage-at=open", "deaf": ignores SIGTERM and never answers "quit"; "hold=<MB>": holds that much
// memory, as a LibreOffice grown by many decks does). Started with "--progress" among its further
// arguments, it sends two progress messages before its reply to "save".
int FakeHelper(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string log = argv[0], script = argv[1];
  bool progress = false;
  for (int i = 2; i < argc; ++i) progress = progress || std::string(argv[i]) == "--progress";
  if (script == "deaf") signal(SIGTERM, SIG_IGN);
  std::vector<char> held;
  // Filling the block with 'x' touches its pages, so that the memory counts as resident and is not
  // merely reserved. "hold=128" gives 128 << 20 bytes.
  if (script.rfind("hold=", 0) == 0) held.assign(std::size_t(std::stoi(script.substr(5))) << 20, 'x');
  office::LineBuffer buffer;
  std::string line;
  char chunk[512];
  int nextId = 1;
  for (;;) {
    // One read may bring part of a line or several lines, so buffered lines are used up before the
    // next blocking read.
    while (!buffer.NextLine(&line)) {
      ssize_t n = read(0, chunk, sizeof chunk);
      // End of input also ends the helper, which happens once nobody holds the writing end of its
      // pipe.
      if (n <= 0) return 0;
      buffer.Append(chunk, std::size_t(n));
    }
    // The temporary stream is closed at the end of the statement, so the request is in the file
    // before the helper answers, hangs or exits. Appending lets successive helpers share one log.
    std::ofstream(log, std::ios::app) << line << "\n";
    Fields request;
    office::DecodeMessage(line, &request);
    const std::string& verb = request[0];
    if (script == "die-at=" + verb) return 3;
    if (script == "hang-at=" + verb || (script == "deaf" && verb == "quit")) {
      // pause returns after a handled signal, hence the loop. SIGTERM still ends a "hang-at"
      // helper, but not a "deaf" one.
      for (;;) pause();
    }
    std::string reply;
    if (script == "garbage-at=" + verb) {
      reply = "ok\\q\n";
    } else if (verb == "echo") {
      Fields echoed = request;
      echoed[0] = "ok";
      reply = office::EncodeMessage(echoed);
    } else if (verb == "open" && request.size() > 1 && request[1].find("bad") != std::string::npos) {
      reply = office::EncodeMessage({"error", "Cannot open \"" + request[1] + "\": damaged."});
    } else if (verb == "open") {
      // Ids start at 1 in each process, so an id of 1 after a replacement comes from the new
      // helper's own count.
      reply = office::EncodeMessage({"ok", std::to_string(nextId++), "3"});
    } else if (verb == "hello") {
      // The process id in the build text lets a test tell two helpers apart by their answers.
      reply = office::EncodeMessage({"ok", "build " + std::to_string(getpid()), "version"});
    } else {
      reply = office::EncodeMessage({"ok"});
    }
    if (progress && verb == "save") {
      // Both progress messages and the reply go out in one write, so the connection must separate
      // messages that can arrive together.
      reply = office::EncodeMessage(office::ProgressFields({office::kProgressPictures, 1, 2})) +
              office::EncodeMessage(office::ProgressFields({office::kProgressPictures, 2, 2})) + reply;
    }
    if (write(1, reply.data(), reply.size()) != ssize_t(reply.size())) return 4;
    if (verb == "quit") return 0;
  }
}
// Registers FakeHelper under the name that Command passes in --child-mode. The arguments after it
// become the helper's argv, starting with the log path at argv[0].
ChildMode fakeHelperMode("fake-office-helper", FakeHelper);

class HelperConnectionTest : public ::testing::Test {
 protected:
  std::vector<std::string> Command(const std::string& script) {
    return {TestBinaryPath(), "--child-mode=fake-office-helper", log(), script};
  }
  std::string log() const { return scratch.Join("requests.log"); }
  // Returns a marker when nothing is thrown, so that a comparison with the expected text fails
  // readably.
  std::string DescriptionOf(HelperConnection& connection, const Fields& request,
                            std::int64_t limitMs = 1000) {
    try {
      connection.Call(request, limitMs);
    } catch (const COleDispatchException& e) {
      return e.description();
    }
    return "(no exception)";
  }
  ScratchDir scratch;
};

TEST_F(HelperConnectionTest, RequestsAndRepliesCrossThePipeIntact) {
  HelperConnection connection(Command("normal"), 10000);
  // Tab and newline separate fields and messages in the protocol, and the backslash escapes. With
  // the empty last field, these are the values that careless encoding would lose.
  const Fields request = {"echo", "/a b/tab\there.pptx", "new\nline", "back\\slash", ""};
  Fields reply = connection.Call(request, 1000);
  EXPECT_EQ(Fields(request.begin() + 1, request.end()), reply);
  EXPECT_EQ(1u, connection.generation());
  pid_t helper = connection.pid();
  connection.Stop();
  EXPECT_TRUE(ProcessGone(helper));
  // The added "quit" shows that Stop asks the helper to end before anything stronger is needed.
  EXPECT_EQ(office::EncodeMessage(request) + "quit\n", ReadTextFile(log()));
}

TEST_F(HelperConnectionTest, ProgressMessagesReachTheSinkBeforeTheReply) {
  for (bool watched : {true, false}) {
    HelperConnection connection(Command("normal"), 10000);
    std::vector<std::string> heard;
    if (watched) {
      connection.SetProgressSink([&heard](const office::Progress& p) {
        heard.push_back(p.step + " " + std::to_string(p.done) + "/" + std::to_string(p.total));
      });
    }
    EXPECT_EQ(Fields(), connection.Call({"save", "1", "/x/a.wmv", "37", "1000"}, 1000)) << watched;
    // Only a watched helper is asked for them.
    EXPECT_EQ(watched ? std::vector<std::string>({"pictures 1/2", "pictures 2/2"}) : std::vector<std::string>(),
              heard);
    // A further call must get its own reply, which fails if a progress message was left unread in
    // the stream.
    EXPECT_EQ((Fields{"1", "3"}), connection.Call({"open", "/x/a.pptx", "1"}, 1000)) << watched;
  }
}

TEST_F(HelperConnectionTest, AnErrorReplyIsTheDescriptionAndKeepsTheHelper) {
  HelperConnection connection(Command("normal"), 10000);
  connection.Call({"hello"}, 1000);
  pid_t helper = connection.pid();
  EXPECT_EQ("Cannot open \"/x/bad.pptx\": damaged.", DescriptionOf(connection, {"open", "/x/bad.pptx", "1"}));
  // An error reply is a regular answer, so the same process goes on serving.
  EXPECT_EQ(helper, connection.pid());
  EXPECT_EQ((Fields{"1", "3"}), connection.Call({"open", "/x/good.pptx", "1"}, 1000));
}

TEST_F(HelperConnectionTest, AFailedHelperIsStoppedAndTheNextCallGetsANewOne) {
  struct Case {
    const char* script;
    const char* description;
  };
  const Case cases[] = {
      {"die-at=open", "The LibreOffice helper ended unexpectedly (exit code 3)."},
      {"hang-at=open", "LibreOffice did not answer within 1 s; it was stopped."},
      {"garbage-at=open", "The LibreOffice helper gave a malformed answer."},
  };
  for (const Case& c : cases) {
    // Each script fails only at "open", so the first "hello" works, and so does the one sent to
    // the replacement, which runs the same script.
    HelperConnection connection(Command(c.script), 200);
    connection.Call({"hello"}, 1000);
    pid_t first = connection.pid();
    // The 100 ms limit appears as "1 s" in the expected text, so the message rounds up to whole
    // seconds.
    EXPECT_EQ(c.description, DescriptionOf(connection, {"open", "/x/a.pptx", "1"}, 100)) << c.script;
    // A pid of 0 means that no helper is running; the next Call starts one and raises the
    // generation from 1 to 2.
    EXPECT_EQ(0, connection.pid()) << c.script;
    EXPECT_TRUE(ProcessGone(first)) << c.script;
    Fields hello = connection.Call({"hello"}, 1000);
    EXPECT_EQ(2u, connection.generation()) << c.script;
    EXPECT_NE("build " + std::to_string(first), hello.at(0)) << c.script;
  }
}

TEST_F(HelperConnectionTest, AHelperThatEndedBetweenCallsIsReplacedSilently) {
  HelperConnection connection(Command("normal"), 10000);
  connection.Call({"hello"}, 1000);
  pid_t first = connection.pid();
  // Waiting until the process is gone makes sure the next call meets a dead helper and not one
  // still dying.
  kill(first, SIGKILL);
  while (!ProcessGone(first)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ((Fields{"1", "3"}), connection.Call({"open", "/x/a.pptx", "1"}, 1000));
  EXPECT_NE(first, connection.pid());
  EXPECT_EQ(2u, connection.generation());
}

// The mark lies 64 MiB above this process's own size. A helper holding 128 MiB more is over it,
// and a plain one stays under it.
TEST_F(HelperConnectionTest, AHelperHoldingMoreThanTheMarkIsRenewedAtAConversionsStartOnly) {
  // The stand-in helper is this binary: it holds about what this process holds, plus what it is told to.
  const std::int64_t mark = ResidentBytesOfTree(getpid()) + (std::int64_t(64) << 20);
  struct Case {
    const char* script;
    bool renewed;
  };
  for (const Case& c : {Case{"hold=128", true}, Case{"normal", false}}) {
    // Both rounds use the same path and helpers append, so the first round's lines would spoil the
    // comparison.
    std::remove(log().c_str());
    HelperConnection connection(Command(c.script), 10000, mark);
    connection.Call({"hello"}, 1000);
    const pid_t first = connection.pid();
    // A document may be open between two calls: no renewal then.
    connection.Call({"open", "/x/a.pptx", "1"}, 1000);
    connection.Call({"close", "1", "1"}, 1000);
    EXPECT_EQ(first, connection.pid()) << c.script;
    // "hello" begins a conversion, when no document is open, so this is where an oversized helper
    // is exchanged.
    connection.Call({"hello"}, 1000);
    EXPECT_EQ(c.renewed, connection.pid() != first) << c.script;
    EXPECT_EQ(c.renewed ? 2u : 1u, connection.generation()) << c.script;
    if (c.renewed) {
      EXPECT_TRUE(ProcessGone(first)) << c.script;
      // The order in the log shows that the old helper got its "quit" before the new one got
      // "hello".
      EXPECT_EQ("hello\nopen\t/x/a.pptx\t1\nclose\t1\t1\nquit\nhello\n", ReadTextFile(log())) << c.script;
    }
  }
}

// The path in the scratch directory was never created. The error has to name it along with the
// system's reason, and the generation stays 0 because no helper ever ran.
TEST_F(HelperConnectionTest, AMissingHelperIsAClearError) {
  HelperConnection connection({scratch.Join("slidarex-office")}, 1000);
  std::string description = DescriptionOf(connection, {"hello"});
  EXPECT_NE(std::string::npos, description.find(scratch.Join("slidarex-office"))) << description;
  EXPECT_NE(std::string::npos, description.find("No such file")) << description;
  EXPECT_EQ(0u, connection.generation());
}

// This helper neither answers "quit" nor reacts to SIGTERM, so SIGKILL is what remains. The inner
// scope makes the connection's destructor do the stopping.
TEST_F(HelperConnectionTest, StoppingADeafHelperKillsIt) {
  pid_t helper = 0;
  {
    HelperConnection connection(Command("deaf"), 200);
    connection.Call({"hello"}, 1000);
    helper = connection.pid();
  }
  EXPECT_TRUE(ProcessGone(helper));
}

// A slidarex that dies without a word: its helper must not outlive it.
int DyingClient(int argc, char** argv) {
  if (argc < 2) return 2;
  // Never deleted, and _exit runs no destructors, so the helper gets no "quit" and must notice the
  // death by itself.
  HelperConnection* connection =
      new HelperConnection({argv[0], "--child-mode=fake-office-helper", argv[1], "normal"}, 10000);
  connection->Call({"hello"}, 1000);
  std::printf("%d\n", int(connection->pid()));
  // _exit does not flush stdio buffers, so without this the pid would never reach the test.
  std::fflush(stdout);
  _exit(0);
}
ChildMode dyingClientMode("dying-office-client", DyingClient);

TEST_F(HelperConnectionTest, TheHelperEndsWithItsParent) {
  // The client receives the binary's path as argv[0] and the log as argv[1]. The quotes keep a
  // path with spaces in one piece for the shell.
  std::string command = "'" + TestBinaryPath() + "' --child-mode=dying-office-client '" + TestBinaryPath() +
                        "' '" + log() + "'";
  FILE* client = popen(command.c_str(), "r");
  ASSERT_TRUE(client);
  int helper = 0;
  ASSERT_EQ(1, std::fscanf(client, "%d", &helper));
  // pclose waits for the command to end, so the client is dead before the helper is checked.
  pclose(client);
  ASSERT_GT(helper, 1);
  // The helper is not a child of this process and ends some time after its parent, so the check
  // has to allow for a delay.
  EXPECT_TRUE(EventuallyGone(helper));
}

}  // namespace
