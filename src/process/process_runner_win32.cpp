#include <windows.h>

#include <cstring>
#include <vector>

#include "process/process_runner.h"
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
  return StartWin32Child(nullptr, commandLine, handles.pipeWrite.Get(), &handles.process, &handles.thread);
}

// Our own copy of the write end stays open, so the pipe never reports its end: the loop stops when
// the pipe is empty and the child has ended, which also drains all the child wrote before it ended.
void CollectOutput(ChildHandles& handles, std::string& output, const OutputWatch& watch) {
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
    std::string text;
    AppendChunkText(buffer, got, text);
    output += text;
    if (watch) watch(text);
  }
}

}  // namespace

int RunProcessCaptureOutput(const ChildCommand& command, std::string& output, const OutputWatch& watch) {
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
  CollectOutput(handles, output, watch);
  handles.CloseAll();
  return 1;
}

void TraceMessage(const char*) {}
