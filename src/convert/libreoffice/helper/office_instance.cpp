/*
 * Runs one headless soffice.bin as a child process with a private scratch profile and talks to it
 * through a UNO pipe. Start makes the scratch directory, launches the process, polls until the
 * pipe answers or the time is up, then lists the process's sockets and reads its version. Stop
 * asks the office to end and then goes through Discard, which kills the process group, reaps the
 * child and removes sockets and scratch files. The child leads its own process group, and it is
 * reaped only after that group is killed, so the id cannot pass to a stranger in between. What has
 * to be killed or deleted is also copied into a process-wide record, from which EmergencyCleanup
 * works without the object.
 */
#include "office_instance.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <osl/file.hxx>
#include <random>
#include <rtl/ustring.hxx>
#include <set>
#include <sstream>
#include <thread>

#include "helper_error.h"
#include "uno_text.h"

extern char** environ;

using namespace css;

namespace {

constexpr int kFreshProfileExitCode = 81;
// Counts relaunches, not launches: the first launch and three more may end with the fresh-profile
// code, and the fourth such exit makes Start fail.
constexpr int kMaxFreshProfileRestarts = 3;
constexpr std::int64_t kTerminateLimitMs = 10000;

bool IsExecutable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

std::string DirName(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Follows symbolic links, so that a launcher such as /usr/bin/soffice leads to the directory it
// really lies in. That directory counts only if soffice.bin is there too; otherwise the result is
// empty.
std::string OfficeDirBehind(const std::string& launcher) {
  char resolved[PATH_MAX];
  if (!realpath(launcher.c_str(), resolved)) return std::string();
  std::string dir = DirName(resolved);
  return IsExecutable(dir + "/soffice.bin") ? dir : std::string();
}

std::string FromPathVariable() {
  const char* path = std::getenv("PATH");
  if (!path) return std::string();
  std::stringstream entries(path);
  std::string entry;
  while (std::getline(entries, entry, ':')) {
    if (entry.empty()) continue;
    std::string launcher = entry + "/soffice";
    if (!IsExecutable(launcher)) continue;
    // A launcher with no soffice.bin beside its real file, such as a wrapper script, does not end
    // the search; later PATH entries are still tried.
    std::string dir = OfficeDirBehind(launcher);
    if (!dir.empty()) return dir;
  }
  return std::string();
}

// Lists candidates such as /opt/libreoffice7.4/program by name alone; FindOfficeProgramDir checks
// whether soffice.bin is in them.
std::vector<std::string> OptInstalls() {
  std::vector<std::string> found;
  DIR* opt = opendir("/opt");
  if (!opt) return found;
  while (dirent* entry = readdir(opt)) {
    if (std::strncmp(entry->d_name, "libreoffice", 11) == 0)
      found.push_back(std::string("/opt/") + entry->d_name + "/program");
  }
  closedir(opt);
  // The newest version sorts last.
  std::sort(found.rbegin(), found.rend());
  return found;
}

// The component context of our own process: only the URE bridge, no office.
uno::Reference<uno::XComponentContext> LocalContext() {
  static uno::Reference<uno::XComponentContext> context = cppu::defaultBootstrap_InitialComponentContext();
  return context;
}

std::string IniValue(const std::string& file, const std::string& key) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    // Comparing the '=' as well keeps a longer key that merely begins with this one from matching.
    if (line.compare(0, key.size() + 1, key + "=") == 0) return line.substr(key.size() + 1);
  }
  return std::string();
}

// The nftw callback of RemoveTree. FTW_DP marks a directory whose contents have been visited
// already, so rmdir finds it empty. A nonzero result ends the walk.
int RemoveEntry(const char* path, const struct stat*, int type, struct FTW*) {
  if (type == FTW_DP) return rmdir(path);
  return unlink(path);
}

// Runs in the forked child. Descriptors 0 to 2 stay open; the loop is for kernels without
// close_range.
void CloseInheritedFiles() {
#ifdef SYS_close_range
  if (syscall(SYS_close_range, 3u, ~0u, 0u) == 0) return;
#endif
  for (int fd = 3; fd < 4096; ++fd) close(fd);
}

// Holds copies, not references to an OfficeInstance, so it can be used whatever state the object
// is in. A group of 0 means that no process is to be killed.
struct EmergencyState {
  std::mutex mutex;
  pid_t group = 0;
  std::string scratchDir;
  std::vector<std::string> sockets;
};

EmergencyState& Emergency() {
  static EmergencyState state;
  return state;
}

}  // namespace

void RemoveTree(const std::string& path) {
  // FTW_DEPTH visits contents before their directory, and FTW_PHYS removes a symbolic link itself
  // instead of following it out of the tree.
  if (!path.empty()) nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// Reads errno, so it has to be called right after the failed call, before another one can change
// it.
std::string SystemCallError(const std::string& call) { return call + " failed: " + std::strerror(errno); }

// The first hit wins: PATH, then the fixed directories, then /opt. An empty result means that none
// was found.
std::string FindOfficeProgramDir() {
  std::string dir = FromPathVariable();
  if (!dir.empty()) return dir;
  std::vector<std::string> candidates = {SLIDAREX_LO_PROGRAM_DIR, "/usr/lib/libreoffice/program",
                                         "/usr/local/lib/libreoffice/program",
                                         "/usr/lib64/libreoffice/program"};
  for (const std::string& opt : OptInstalls()) candidates.push_back(opt);
  for (const std::string& candidate : candidates) {
    if (IsExecutable(candidate + "/soffice.bin")) return candidate;
  }
  return std::string();
}

// Joins two tables by inode: a descriptor link "socket:[12345]" gives 12345, and the
// /proc/net/unix row with that inode gives the path. The process must still be alive, as its
// descriptor list is gone once it has ended.
std::vector<std::string> UnixSocketsOfProcess(pid_t pid) {
  std::set<std::string> inodes;
  std::string fdDir = "/proc/" + std::to_string(pid) + "/fd";
  if (DIR* dir = opendir(fdDir.c_str())) {
    while (dirent* entry = readdir(dir)) {
      char target[64];
      ssize_t n = readlink((fdDir + "/" + entry->d_name).c_str(), target, sizeof target - 1);
      // "." and ".." are not links, so readlink fails on them and they drop out here.
      if (n <= 0) continue;
      target[n] = '\0';
      if (std::strncmp(target, "socket:[", 8) == 0)
        inodes.insert(std::string(target + 8, std::strcspn(target + 8, "]")));
    }
    closedir(dir);
  }
  std::vector<std::string> paths;
  std::ifstream table("/proc/net/unix");
  std::string line;
  std::getline(table, line);  // header
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string num, refs, protocol, flags, type, state, inode, path;
    // An unnamed socket has no eighth field, so its row fails to parse and is skipped.
    if (!(fields >> num >> refs >> protocol >> flags >> type >> state >> inode >> path)) continue;
    // Only a path that starts with '/' is a file to delete; abstract sockets are shown with '@'
    // and leave nothing on disk.
    if (path[0] == '/' && inodes.count(inode)) paths.push_back(path);
  }
  return paths;
}

// Replaces the whole record, so each call must pass everything that is still to be cleaned up, not
// just what is new.
void RegisterForEmergencyCleanup(pid_t group, const std::string& scratchDir,
                                 const std::vector<std::string>& sockets) {
  EmergencyState& state = Emergency();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.group = group;
  state.scratchDir = scratchDir;
  state.sockets = sockets;
}

void EmergencyCleanup() {
  EmergencyState& state = Emergency();
  std::lock_guard<std::mutex> lock(state.mutex);
  // kill(-0) would hit our own process group and kill(-1) every process we may signal, hence the
  // test for more than 1.
  if (state.group > 1) kill(-state.group, SIGKILL);
  for (const std::string& socket : state.sockets) unlink(socket.c_str());
  RemoveTree(state.scratchDir);
}

OfficeInstance::OfficeInstance(std::string programDir, Watchdog& watchdog)
    : programDir_(std::move(programDir)), watchdog_(watchdog) {}

OfficeInstance::~OfficeInstance() { Stop(); }

void OfficeInstance::MakeScratchDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = (tmp && *tmp) ? tmp : "/tmp";
  std::string pattern = base + "/slidarex-office-XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable buffer that ends in a zero
  // byte.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) throw HelperError(SystemCallError("mkdtemp(\"" + pattern + "\")"));
  // Stored before the subdirectories are made, so that Cleanup can still remove the directory if
  // one of them fails.
  scratchDir_ = buffer.data();
  for (const char* sub : {"/profile", "/tmp"}) {
    if (mkdir((scratchDir_ + sub).c_str(), 0700) != 0) throw HelperError(SystemCallError("mkdir"));
  }
  std::random_device random;
  pipeName_ = "slidarex-" + std::to_string(getpid()) + "-" + std::to_string(random() % 1000000000u);
  // The file that LibreOffice creates for a named pipe: user 1000, process 4321 and random number
  // 77 give /tmp/OSL_PIPE_1000_slidarex-4321-77. Knowing it in advance lets it be removed even if
  // the office is killed before its sockets are listed.
  sockets_ = {"/tmp/OSL_PIPE_" + std::to_string(getuid()) + "_" + pipeName_};
  RegisterForEmergencyCleanup(0, scratchDir_, sockets_);
}

void OfficeInstance::Launch() {
  std::string program = programDir_ + "/soffice.bin";
  std::vector<std::string> args = {program,
                                   "-env:UserInstallation=" + Text(FileUrl(scratchDir_ + "/profile")),
                                   "--accept=pipe,name=" + pipeName_ + ";urp;StarOffice.ComponentContext",
                                   "--headless",
                                   "--invisible",
                                   "--nologo",
                                   "--norestore",
                                   "--nofirststartwizard",
                                   "--nodefault",
                                   "--nolockcheck"};
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    // Our own bootstrap setting would make soffice abort; TMPDIR is replaced by a private one.
    if (std::strncmp(*e, "URE_BOOTSTRAP=", 14) == 0 || std::strncmp(*e, "TMPDIR=", 7) == 0) continue;
    env.push_back(*e);
  }
  env.push_back("TMPDIR=" + scratchDir_ + "/tmp");
  // These pointers lead into the strings of args and env, which must not change from here on.
  // Everything is built before the fork because the child of a process with several threads may
  // not safely allocate memory.
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(&e[0]);
  envp.push_back(nullptr);
  sigset_t none;
  sigemptyset(&none);
  pid_t parent = getpid();

  pid_t pid = fork();
  if (pid < 0) throw HelperError(SystemCallError("fork"));
  if (pid == 0) {
    // A group of its own lets kill(-pid) reach the office together with the processes it starts.
    setpgid(0, 0);
    // Linux sends this signal when the thread that forked ends, not just the process, so Launch
    // belongs on a thread that outlives the office.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Had the parent died before the prctl call, no signal would ever come; a changed parent id
    // reveals that case.
    if (getppid() != parent) _exit(127);
    int devNull = open("/dev/null", O_RDWR);
    // Input and output go to /dev/null, while stderr stays shared with the helper.
    // CloseInheritedFiles then closes devNull itself.
    dup2(devNull, 0);
    dup2(devNull, 1);
    CloseInheritedFiles();
    // A signal mask survives execve, so signals blocked in the helper would stay blocked in the
    // office.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(argv[0], argv.data(), envp.data());
    // Reached only if execve failed. _exit skips the parent's exit handlers and buffered output,
    // and Start reports the 127 as the code the office ended with.
    _exit(127);
  }
  setpgid(pid, pid);  // also from this side, so that the group exists before we may kill it
  pid_ = pid;
  RegisterForEmergencyCleanup(pid_, scratchDir_, sockets_);
}

// False means only that nobody listens on the pipe yet, which is normal while the office starts;
// any other UNO exception goes through to the caller.
bool OfficeInstance::TryConnect() {
  try {
    uno::Reference<bridge::XUnoUrlResolver> resolver = bridge::UnoUrlResolver::create(LocalContext());
    rtl::OUString url = rtl::OUString::createFromAscii(
        ("uno:pipe,name=" + pipeName_ + ";urp;StarOffice.ComponentContext").c_str());
    uno::Reference<uno::XComponentContext> remote(resolver->resolve(url), uno::UNO_QUERY_THROW);
    desktop_ = frame::Desktop::create(remote);
    context_ = remote;
    return true;
  } catch (const connection::NoConnectException&) {
    return false;
  }
}

void OfficeInstance::ReadVersion() {
  build_ = IniValue(programDir_ + "/versionrc", "buildid");
  version_.clear();
  // The version is only informative, so a failed configuration query falls back to "LibreOffice"
  // instead of failing the start.
  try {
    uno::Reference<lang::XMultiServiceFactory> provider(
        context_->getServiceManager()->createInstanceWithContext(
            "com.sun.star.configuration.ConfigurationProvider", context_),
        uno::UNO_QUERY_THROW);
    beans::PropertyValue node;
    node.Name = "nodepath";
    node.Value <<= rtl::OUString("/org.openoffice.Setup/Product");
    uno::Any arg;
    arg <<= node;
    uno::Reference<container::XNameAccess> product(
        provider->createInstanceWithArguments("com.sun.star.configuration.ConfigurationAccess",
                                              uno::Sequence<uno::Any>(&arg, 1)),
        uno::UNO_QUERY_THROW);
    rtl::OUString name, about;
    product->getByName("ooName") >>= name;
    product->getByName("ooSetupVersionAboutBox") >>= about;
    version_ = Text(name) + " " + Text(about);
  } catch (const uno::Exception&) {
  }
  if (version_.empty()) version_ = "LibreOffice";
  if (build_.empty()) build_ = "unknown";
}

// Looks at least once, so a limit of 0 is a plain poll. The status is the exit code, or 128 plus
// the signal number: a process ended by SIGKILL (9) gives 137. The child is left unreaped, so the
// caller still has to call waitpid.
bool OfficeInstance::WaitForExit(std::int64_t limitMs, int* status) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  for (;;) {
    // WNOWAIT keeps the exited process as a zombie, so that its group id cannot be reused before
    // the group is killed.
    siginfo_t info{};
    // For a running child this returns 0 and si_pid stays 0. An error, such as no child with this
    // id, counts as ended and leaves *status untouched.
    if (waitid(P_PID, pid_, &info, WEXITED | WNOHANG | WNOWAIT) != 0) return true;
    if (info.si_pid == pid_) {
      if (status) *status = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void OfficeInstance::Start(std::int64_t limitMs) {
  // One deadline covers all relaunches; a restart does not extend it.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  MakeScratchDir();
  Launch();
  int restarts = 0;
  for (;;) {
    int status = 0;
    // Checked before connecting, so that an office that died is reported at once and not only when
    // the time is up.
    if (WaitForExit(0, &status)) {
      // Kills what the ended process may have left in its group; this must come before waitpid,
      // which frees the id.
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = 0;
      if (status != kFreshProfileExitCode || ++restarts > kMaxFreshProfileRestarts) {
        Cleanup();
        throw HelperError("LibreOffice (" + programDir_ + "/soffice.bin) ended at start with code " +
                          std::to_string(status));
      }
      Launch();  // a fresh profile's first run ends by design
      continue;
    }
    if (TryConnect()) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      Discard();
      throw HelperError("LibreOffice did not accept a connection within " + std::to_string(limitMs / 1000) +
                        " s");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Adds the sockets that the office opened beside the predicted pipe, since a killed office does
  // not delete them itself.
  for (const std::string& socket : UnixSocketsOfProcess(pid_)) {
    if (std::find(sockets_.begin(), sockets_.end(), socket) == sockets_.end()) sockets_.push_back(socket);
  }
  RegisterForEmergencyCleanup(pid_, scratchDir_, sockets_);
  // slidarex shows the helper's diagnostics under -debug only.
  std::fprintf(stderr, "[DEBUG] LibreOffice started: %s/soffice.bin, process %d, profile %s/profile\n",
               programDir_.c_str(), int(pid_), scratchDir_.c_str());
  started_ = std::chrono::steady_clock::now();
  documentsLoaded = 0;
  {
    // ReadVersion makes calls into the office, which could hang, so it runs under the watchdog
    // with the full limitMs again.
    WatchdogScope guard(watchdog_, pid_, limitMs);
    ReadVersion();
  }
}

bool OfficeInstance::Running() {
  if (pid_ == 0) return false;
  // A process that has ended but is not yet reaped counts as not running, although pid_ stays set
  // until Discard.
  return !WaitForExit(0, nullptr);
}

// Asks politely first and waits up to 10 seconds; Discard then kills whatever is left. With no
// process it goes straight to Discard, so a second call finds nothing to do.
void OfficeInstance::Stop() {
  if (pid_ != 0 && desktop_.is() && Running()) {
    try {
      WatchdogScope guard(watchdog_, pid_, kTerminateLimitMs);
      desktop_->terminate();
    } catch (const uno::Exception&) {
    }
    WaitForExit(kTerminateLimitMs, nullptr);
  }
  Discard();
}

// Ends the office without asking it, for one that does not answer. The order matters: list the
// sockets while the process lives, kill the group, reap, and only then delete its files, so that
// nothing can write them anew.
void OfficeInstance::Discard() {
  if (pid_ != 0) {
    // An instance that never answered has not had its sockets listed yet.
    for (const std::string& socket : UnixSocketsOfProcess(pid_)) {
      if (std::find(sockets_.begin(), sockets_.end(), socket) == sockets_.end()) sockets_.push_back(socket);
    }
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }
  // Released after the kill: a call on a bridge to a stopped process could otherwise wait.
  desktop_.clear();
  context_.clear();
  Cleanup();
}

// Expects the process to be gone already. The members are emptied so that a repeated call does
// nothing, and the emergency record is cleared last so that it still covers files not yet deleted.
void OfficeInstance::Cleanup() {
  for (const std::string& socket : sockets_) unlink(socket.c_str());
  sockets_.clear();
  RemoveTree(scratchDir_);
  scratchDir_.clear();
  RegisterForEmergencyCleanup(0, std::string(), {});
}
