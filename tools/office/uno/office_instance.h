// One LibreOffice instance of our own: soffice.bin started directly as our child, headless, in its
// own process group, with a private profile, pipe name and TMPDIR, and the UNO connection to it.
// Whatever the instance leaves behind (profile, temporary folders, its sockets in /tmp) is removed
// when it ends, however it ends.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "process/child_process_posix.h"
#include "system/office_sandbox.h"
#include "profile/profile_cache.h"
#include "system/watchdog.h"
#include "util/folders.h"
#include "util/run_lock.h"

// The folder that holds soffice.bin: the one behind `soffice` on PATH, else the usual install
// locations. Empty when there is none.
std::string FindOfficeProgramDir();

// A folder of our own inside `parent`, removed with everything in it when it goes. Made for a save:
// a folder that cannot be made throws SaveError.
class ScratchFolder {
 public:
  // Throws HelperError when it cannot be made.
  ScratchFolder(const std::string& parent, const std::string& prefix);
  ~ScratchFolder() { RemoveTree(path_); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string Join(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Paths of listening unix sockets that process `pid` holds (from /proc).
std::vector<std::string> UnixSocketsOfProcess(pid_t pid);

class OfficeInstance {
 public:
  OfficeInstance(std::string programDir, Watchdog& watchdog);
  ~OfficeInstance();
  OfficeInstance(const OfficeInstance&) = delete;
  OfficeInstance& operator=(const OfficeInstance&) = delete;

  // Starts the instance and connects to it within `limitMs`; throws HelperError.
  void Start(std::int64_t limitMs);
  // Whether the process still runs (it may have crashed or been killed) and its bridge is whole.
  bool Running();
  // For a call that found the bridge disposed: the office process is gone even where its sandbox's
  // processes have not ended yet.
  void MarkLost() { lost_ = true; }
  // Ends the instance: asks it to terminate, kills its process group if it does not, and removes
  // everything it left behind. Safe to call at any time, also when it never started.
  void Stop();
  // The same without asking: for an instance that crashed, hung or was killed.
  void Discard();

  pid_t group() const { return child_.pid(); }
  const css::uno::Reference<css::uno::XComponentContext>& context() const { return context_; }
  const css::uno::Reference<css::frame::XDesktop2>& desktop() const { return desktop_; }
  const std::string& build() const { return build_; }
  const std::string& version() const { return version_; }
  const std::string& scratchDir() const { return scratchDir_; }
  // Where decks are handed to LibreOffice in its sandbox (office_sandbox.h: StagedPath); "" where it
  // runs without one and opens decks where they are.
  std::string stageRoot() const;
  // The fontconfig file that LibreOffice reads: the machine's own with our look-alike fonts.
  std::string fontconfigFile() const { return scratchDir_ + "/fonts.conf"; }
  std::chrono::steady_clock::duration Age() const { return std::chrono::steady_clock::now() - started_; }
  int documentsLoaded = 0;

 private:
  void MakeScratchDir();
  void ChooseSandbox(const std::string& socket);
  std::string GstreamerRegistry(SandboxPlan* plan);
  void KeepGstreamerRegistry();
  void RestartAfterEarlyEnd(int restarts, bool* profileKept);
  void WriteFontconfigFile();
  void WriteFreshProfile();
  void Launch();
  bool TryConnect();
  void ReadVersion();
  void ListSockets();
  void Cleanup();

  std::string programDir_;
  Watchdog& watchdog_;
  ChildProcess child_;
  std::string scratchDir_;
  RunLock scratchLock_;  // held for as long as the scratch folder is this instance's
  std::string pipeName_;
  std::string sandbox_;  // the bwrap program; "" without a sandbox
  std::string machineFontconfig_;  // the fontconfig file that ours includes
  ProfileCache profileCache_{std::string(), std::string()};
  bool profileCopied_ = false;
  bool lost_ = false;
  std::vector<std::string> sockets_;
  std::string build_;
  std::string version_;
  std::chrono::steady_clock::time_point started_;
  css::uno::Reference<css::uno::XComponentContext> context_;
  css::uno::Reference<css::frame::XDesktop2> desktop_;
};

// Whatever a signal must clean up when the helper is told to end while it works: the running
// instance's process group and its scratch folder and sockets.
void RegisterForEmergencyCleanup(pid_t group, const std::string& scratchDir,
                                 const std::vector<std::string>& sockets);
void EmergencyCleanup();
