#include <signal.h>

#include "process/child_process_posix.h"
#include "process/process_runner.h"
#include "util/debug_print.h"

// Under slidarex's -debug only: the helper, which prints its own lines whenever it has them, keeps
// these to itself.
void TraceMessage(const char* message) {
  if (g_debug) DebugLine("%s", message);
}

int RunProcessCaptureOutput(const ChildCommand& command, std::string& output, const OutputWatch& watch) {
  if (command.arguments.empty() || command.arguments[0].empty()) return 0;
  ChildOptions options;
  options.arguments = command.arguments;
  if (!command.environment.empty()) options.environment = EnvironmentWith(command.environment);
  // The child stops what it runs and removes its scratch files when we die, however we die.
  options.deathSignal = SIGTERM;
  ChildProcess child;
  std::string error;
  const bool ran = RunWithOutputPipe(
      options,
      [&output, &watch](const char* chunk, std::size_t length) {
        std::string text;
        AppendChunkText(chunk, length, text);
        output += text;
        if (watch) watch(text);
      },
      child, &error, TraceMessage);
  if (!ran) TraceMessage(error.c_str());
  return ran ? 1 : 0;
}
