#include <windows.h>

#include <cstring>
#include <vector>

#include "transcode/process_runner.h"
#include "util/win32_support.h"

namespace {

// The handles of one run, closed in the order child thread, child process, read end, write end.
struct ChildHandles {
  ScopedHandle pipeWrite;
  ScopedHandle pipeRead;
  ScopedHandle process;
  ScopedHandle thread;

  void CloseAll() {
    thread.Close();
    process.Close();
    pipeRead.Close();
    pipeWrite.Close();
  }
};

bool StartChild(const char* commandLine, ChildHandles& handles) {
  // CreateProcessA may write into the command line, so it gets a copy of its own.
  std::vector<char> line(commandLine, commandLine + strlen(commandLine) + 1);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  startup.hStdInput = nullptr;
  startup.hStdOutput = handles.pipeWrite.Get();
  startup.hStdError = handles.pipeWrite.Get();
  PROCESS_INFORMATION info = {};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info))
    return false;
  handles.process.Reset(info.hProcess);
  handles.thread.Reset(info.hThread);
  return true;
}

// Our own copy of the write end stays open, so the pipe never reports its end: the loop stops when
// the pipe is empty and the child has ended, which also drains all the child wrote before it ended.
void CollectOutput(ChildHandles& handles, std::string& output) {
  char buffer[kChildReadChunk + 1] = {};
  for (;;) {
    char peeked = 0;
    DWORD peekedBytes = 0;
    if (!PeekNamedPipe(handles.pipeRead.Get(), &peeked, 1, &peekedBytes, nullptr, nullptr)) return;
    if (peekedBytes == 0) {
      if (WaitForSingleObject(handles.process.Get(), 0) == WAIT_OBJECT_0) return;
      Sleep(100);
      continue;
    }
    DWORD got = 0;
    if (!ReadFile(handles.pipeRead.Get(), buffer, kChildReadChunk, &got, nullptr)) {
      TraceMessage("ReadFile failed.");
      return;
    }
    buffer[got] = '\0';
    AppendChunkText(buffer, got, output);
  }
}

}  // namespace

int RunProcessCaptureOutput(const ChildCommand& command, std::string& output) {
  const char* commandLine = command.commandLine.c_str();
  if (*commandLine) {
    OutputDebugStringA(commandLine);
    OutputDebugStringA("\n\n");
  }
  SECURITY_ATTRIBUTES inheritable = {};
  inheritable.nLength = sizeof inheritable;
  inheritable.lpSecurityDescriptor = nullptr;
  inheritable.bInheritHandle = TRUE;
  ChildHandles handles;
  if (!CreatePipe(handles.pipeRead.Receive(), handles.pipeWrite.Receive(), &inheritable, 0)) return 0;
  if (!StartChild(commandLine, handles)) return 0;
  CollectOutput(handles, output);
  handles.CloseAll();
  return 1;
}

void TraceMessage(const char*) {}
