#include "uno/office_instance.h"

#include <dirent.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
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

#include "fonts/font_aliases.h"
#include "profile/office_profile.h"
#include "system/office_sandbox.h"
#include "system/publish_file.h"
#include "uno/helper_error.h"
#include "uno/uno_text.h"
#include "util/debug_print.h"
#include "util/folders.h"
#include "util/path_text.h"
#include "util/paths.h"
#include "util/posix_support.h"
#include "util/temp_files.h"

extern char** environ;

using namespace css;

namespace {

constexpr int kFreshProfileExitCode = 81;
constexpr int kMaxFreshProfileRestarts = 3;
constexpr std::int64_t kTerminateLimitMs = 10000;

bool IsExecutable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

std::string OfficeDirBehind(const std::string& launcher) {
  char resolved[PATH_MAX];
  if (!realpath(launcher.c_str(), resolved)) return std::string();
  std::string dir = FolderPart(resolved);
  return IsExecutable(dir + "/soffice.bin") ? dir : std::string();
}

// The installation behind the soffice that PATH names.
std::string FromPathVariable() {
  const std::string launcher = FindProgramOnPath("soffice");
  return launcher.empty() ? std::string() : OfficeDirBehind(launcher);
}

std::vector<std::string> OptInstalls() {
  std::vector<std::string> found;
  DirHandle opt(opendir("/opt"));
  if (!opt) return found;
  while (dirent* entry = readdir(opt.get())) {
    if (std::strncmp(entry->d_name, "libreoffice", 11) == 0)
      found.push_back(std::string("/opt/") + entry->d_name + "/program");
  }
  // The newest version first.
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
    if (line.compare(0, key.size() + 1, key + "=") == 0) return line.substr(key.size() + 1);
  }
  return std::string();
}

constexpr char kScratchPrefix[] = "slidarex-office-";

// The start of the pipe name of the instance whose scratch folder is `folderName`
// ("slidarex-office-<pid>-<unique>" gives "slidarex-<pid>-<unique>-").
std::string PipeNamePrefix(const std::string& folderName) {
  return "slidarex-" + folderName.substr(std::strlen(kScratchPrefix)) + "-";
}

// LibreOffice's sockets of a dead run's instance, found by the name of its scratch folder: a killed
// instance leaves them in /tmp, where a per-instance TMPDIR does not reach.
void RemoveDeadInstanceSockets(const std::string& folderName) {
  const std::string prefix = "OSL_PIPE_" + std::to_string(getuid()) + "_" + PipeNamePrefix(folderName);
  std::vector<std::string> sockets;
  if (DirHandle dir{opendir("/tmp")}) {
    while (dirent* entry = readdir(dir.get())) {
      if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0) sockets.push_back(entry->d_name);
    }
  }
  for (const std::string& name : sockets) {
    const std::string path = "/tmp/" + name;
    struct stat info;
    // The socket itself, or (LibreOffice in its sandbox) the link to it in the instance's folder.
    if (lstat(path.c_str(), &info) == 0 && (S_ISSOCK(info.st_mode) || S_ISLNK(info.st_mode)) &&
        info.st_uid == geteuid())
      unlink(path.c_str());
  }
}

// LibreOffice's environment: ours, without our bootstrap setting (which would make soffice abort),
// with a private TMPDIR, home and caches inside the scratch folder, and no desktop settings backend,
// so that nothing is written into the user's home and nothing asks for one. No session bus and GIO's
// local file access only: GIO's virtual file systems would otherwise fetch a deck's smb:, dav: or
// ftp: links through daemons outside the closed network of this process (network_block.h).
std::vector<std::string> OfficeEnvironment(const std::string& scratchDir,
                                           const std::string& gstreamerRegistry) {
  static const char* const kReplaced[] = {
      "URE_BOOTSTRAP=",     "TMPDIR=",          "HOME=",
      "XDG_CONFIG_HOME=",   "XDG_CACHE_HOME=",  "XDG_DATA_HOME=",
      "GSETTINGS_BACKEND=", "GST_REGISTRY=",    "DBUS_SESSION_BUS_ADDRESS=",
      "GIO_USE_VFS=",       "FONTCONFIG_FILE=", "XDG_RUNTIME_DIR="};
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    bool replaced = false;
    for (const char* name : kReplaced) replaced = replaced || std::strncmp(*e, name, std::strlen(name)) == 0;
    if (!replaced) env.push_back(*e);
  }
  env.push_back("TMPDIR=" + scratchDir + "/tmp");
  env.push_back("HOME=" + scratchDir + "/home");
  env.push_back("XDG_CONFIG_HOME=" + scratchDir + "/home/.config");
  env.push_back("XDG_CACHE_HOME=" + scratchDir + "/cache");
  env.push_back("XDG_DATA_HOME=" + scratchDir + "/home/.local/share");
  env.push_back("GSETTINGS_BACKEND=memory");
  env.push_back("GIO_USE_VFS=local");
  env.push_back("FONTCONFIG_FILE=" + scratchDir + "/fonts.conf");
  env.push_back("GST_REGISTRY=" + (gstreamerRegistry.empty() ? scratchDir + "/cache/gstreamer-registry.bin"
                                                             : gstreamerRegistry));
  return env;
}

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

ScratchFolder::ScratchFolder(const std::string& parent, const std::string& prefix)
    : path_(MakePrivateFolder(parent + "/" + prefix + "XXXXXX")) {
  if (path_.empty()) throw SaveError(CallFailed("mkdtemp(\"" + parent + "/" + prefix + "XXXXXX\")"));
}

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

std::vector<std::string> UnixSocketsOfProcess(pid_t pid) {
  std::set<std::string> inodes;
  std::string fdDir = "/proc/" + std::to_string(pid) + "/fd";
  if (DirHandle dir{opendir(fdDir.c_str())}) {
    while (dirent* entry = readdir(dir.get())) {
      char target[64];
      ssize_t n = readlink((fdDir + "/" + entry->d_name).c_str(), target, sizeof target - 1);
      if (n <= 0) continue;
      target[n] = '\0';
      if (std::strncmp(target, "socket:[", 8) == 0)
        inodes.insert(std::string(target + 8, std::strcspn(target + 8, "]")));
    }
  }
  std::vector<std::string> paths;
  std::ifstream table("/proc/net/unix");
  std::string line;
  std::getline(table, line);  // header
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string num, refs, protocol, flags, type, state, inode, path;
    if (!(fields >> num >> refs >> protocol >> flags >> type >> state >> inode >> path)) continue;
    if (path[0] == '/' && inodes.count(inode)) paths.push_back(path);
  }
  return paths;
}

void RegisterForEmergencyCleanup(pid_t group, const std::string& scratchDir,
                                 const std::vector<std::string>& sockets) {
  EmergencyState& state = Emergency();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.group = group;
  state.scratchDir = scratchDir;
  state.sockets = sockets;
}

void EmergencyCleanup() {
  RemovePublishInProgress();
  EmergencyState& state = Emergency();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (state.group > 1) {
    kill(-state.group, SIGKILL);
    // A killed process may still finish the call it was in (creating a file in the scratch folder,
    // say): the folder goes once the whole group is gone, or after two seconds at most.
    for (int waited = 0; waited < 200; ++waited) {
      waitpid(state.group, nullptr, WNOHANG);
      if (kill(-state.group, 0) != 0 && errno == ESRCH) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  for (const std::string& socket : state.sockets) unlink(socket.c_str());
  RemoveTree(state.scratchDir);
}

OfficeInstance::OfficeInstance(std::string programDir, Watchdog& watchdog)
    : programDir_(std::move(programDir)), watchdog_(watchdog) {}

OfficeInstance::~OfficeInstance() { Stop(); }

void OfficeInstance::MakeScratchDir() {
  // The folder of the run's other temporary files, so that one setting decides where they all go.
  std::string base = TempDirectory();
  if (base.empty() || base.back() != '/') base += '/';
  RemoveDeadRunsLeftovers(base.substr(0, base.size() - 1), kScratchPrefix, RemoveDeadInstanceSockets);
  const std::string pattern = base + kScratchPrefix + std::to_string(getpid()) + "-XXXXXX";
  scratchDir_ = MakePrivateFolder(pattern);
  if (scratchDir_.empty()) throw HelperError(CallFailed("mkdtemp(\"" + pattern + "\")"));
  std::string error;
  if (!scratchLock_.Hold(scratchDir_ + "/" + kRunLockName, false, &error)) throw HelperError(error);
  for (const char* sub : {"/profile", "/profile/user", "/tmp", "/home", "/cache", "/pipe", "/deck"}) {
    if (mkdir((scratchDir_ + sub).c_str(), 0700) != 0) throw HelperError(CallFailed("mkdir"));
  }
  WriteFontconfigFile();
  profileCache_ = ProfileCache(
      ProfileCacheFolder(), ProfileCacheName(programDir_, IniValue(programDir_ + "/versionrc", "buildid")));
  profileCopied_ = profileCache_.CopyInto(scratchDir_ + "/profile/user");
  if (!profileCopied_) WriteFreshProfile();
  std::random_device random;
  // Named after the scratch folder, so that a later run that finds the folder dead finds its sockets.
  pipeName_ =
      PipeNamePrefix(scratchDir_.substr(scratchDir_.rfind('/') + 1)) + std::to_string(random() % 1000000000u);
  const std::string socket = "OSL_PIPE_" + std::to_string(getuid()) + "_" + pipeName_;
  sockets_ = {"/tmp/" + socket};
  RegisterForEmergencyCleanup(0, scratchDir_, sockets_);
  ChooseSandbox(socket);
}

void OfficeInstance::ChooseSandbox(const std::string& socket) {
  std::string why;
  sandbox_ = UsableSandboxProgram(&why);
  if (sandbox_.empty()) {
    DebugLine("LibreOffice runs without its sandbox: %s", why.c_str());
    return;
  }
  // LibreOffice makes its pipe socket in the sandbox's /tmp, a folder of ours; the helper finds it
  // where it looks for it, in the real /tmp, through a link (a name of this instance alone).
  const std::string link = sockets_[0];
  if (symlink((scratchDir_ + "/pipe/" + socket).c_str(), link.c_str()) != 0 &&
      !(errno == EEXIST && unlink(link.c_str()) == 0 &&
        symlink((scratchDir_ + "/pipe/" + socket).c_str(), link.c_str()) == 0)) {
    throw HelperError(CallFailed("symlink(\"" + link + "\")"));
  }
}

std::string OfficeInstance::stageRoot() const {
  return sandbox_.empty() ? std::string() : scratchDir_ + "/deck";
}

// GStreamer's list of its plugins, kept beside the kept profile. In the sandbox LibreOffice reads the
// kept one and writes none: where there is none yet, it makes one in the scratch folder, which the
// instance keeps when it ends.
std::string OfficeInstance::GstreamerRegistry(SandboxPlan* plan) {
  const std::string kept = profileCache_.FilePath("gstreamer-registry.bin");
  if (sandbox_.empty() || kept.empty()) return kept;
  if (access(kept.c_str(), R_OK) == 0) {
    plan->readOnly.push_back(kept);
    return kept;
  }
  return scratchDir_ + "/cache/gstreamer-registry.bin";
}

void OfficeInstance::KeepGstreamerRegistry() {
  const std::string made = scratchDir_ + "/cache/gstreamer-registry.bin";
  const std::string kept =
      sandbox_.empty() ? std::string() : profileCache_.FilePath("gstreamer-registry.bin");
  if (kept.empty() || access(made.c_str(), R_OK) != 0 || access(kept.c_str(), F_OK) == 0) return;
  std::string error;
  const std::string part = kept + ".part-" + std::to_string(getpid());
  if (CopyToNewFile(made, part, &error) && std::rename(part.c_str(), kept.c_str()) != 0) unlink(part.c_str());
}

void OfficeInstance::WriteFontconfigFile() {
  // The configuration that fontconfig would read for us (FONTCONFIG_FILE honoured), included whole.
  FcChar8* machine = FcConfigFilename(nullptr);
  machineFontconfig_ = machine ? reinterpret_cast<const char*>(machine) : "/etc/fonts/fonts.conf";
  const std::string text = FontconfigAliasesText(machineFontconfig_);
  if (machine) FcStrFree(machine);
  std::ofstream out(fontconfigFile());
  out << text;
  out.close();
  if (!out) throw HelperError(CallFailed("write(\"" + fontconfigFile() + "\")"));
}

void OfficeInstance::WriteFreshProfile() {
  // Whatever a copy of the kept profile left there goes first.
  const std::string user = scratchDir_ + "/profile/user";
  RemoveTree(user);
  if (mkdir(user.c_str(), 0700) != 0) throw HelperError(CallFailed("mkdir"));
  profileCopied_ = false;
  // Without this LibreOffice runs its graphics self-tests at each start of a fresh profile.
  const std::string version =
      SetupVersionFromRegistry(ReadWholeFile(programDir_ + "/../share/registry/main.xcd"));
  if (!version.empty()) {
    std::ofstream settings(user + "/registrymodifications.xcu");
    settings << ProfileSettingsText(version);
  }
}

void OfficeInstance::Launch() {
  std::string program = programDir_ + "/soffice.bin";
  ChildOptions options;
  options.arguments = {program,
                       "-env:UserInstallation=" + Utf8(FileUrl(scratchDir_ + "/profile")),
                       "--accept=pipe,name=" + pipeName_ + ";urp;StarOffice.ComponentContext",
                       "--headless",
                       "--invisible",
                       "--nologo",
                       "--norestore",
                       "--nofirststartwizard",
                       "--nodefault",
                       "--nolockcheck"};
  // GStreamer's list of its plugins (LibreOffice reads a deck's media through it) is kept beside the
  // kept profile: building it anew costs half a second on every run with media.
  SandboxPlan plan{scratchDir_, scratchDir_ + "/pipe", {}};
  options.environment = OfficeEnvironment(scratchDir_, GstreamerRegistry(&plan));
  if (!sandbox_.empty()) {
    // An installation outside /usr (/opt/libreoffice7.6/program) is shown as a whole.
    const std::string installation = FolderPart(programDir_);
    if (installation.compare(0, 5, "/usr/") != 0) plan.readOnly.push_back(installation);
    // A fontconfig file of the user's own (FONTCONFIG_FILE), which ours includes.
    if (machineFontconfig_.compare(0, 5, "/etc/") != 0 && access(machineFontconfig_.c_str(), R_OK) == 0)
      plan.readOnly.push_back(machineFontconfig_);
    std::vector<std::string> wrapped = {sandbox_};
    for (const std::string& argument : SandboxArguments(plan, SystemEntries())) wrapped.push_back(argument);
    options.arguments.insert(options.arguments.begin(), wrapped.begin(), wrapped.end());
  }
  options.output = kChildStreamNull;
  options.ownProcessGroup = true;
  options.deathSignal = SIGKILL;
  std::string error;
  if (!child_.Start(options, &error)) throw HelperError(error);
  RegisterForEmergencyCleanup(child_.pid(), scratchDir_, sockets_);
}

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
    version_ = Utf8(name) + " " + Utf8(about);
  } catch (const uno::Exception& e) {
    DebugLine("LibreOffice's version cannot be read: %s", Utf8(e.Message).c_str());
  }
  if (version_.empty()) version_ = "LibreOffice";
  if (build_.empty()) build_ = "unknown";
}

void OfficeInstance::RestartAfterEarlyEnd(int restarts, bool* profileKept) {
  // A fresh profile's first start sets the profile up and ends by design; a copy of the kept profile
  // that LibreOffice does not start from is dropped for a fresh one; anything else is a failure.
  enum class EarlyEnd { kProfileSetUp, kKeptProfileRefused, kFailed };
  const EarlyEnd end = child_.ExitedWith(kFreshProfileExitCode) ? EarlyEnd::kProfileSetUp
                       : profileCopied_                         ? EarlyEnd::kKeptProfileRefused
                                                                : EarlyEnd::kFailed;
  if (end == EarlyEnd::kFailed || restarts > kMaxFreshProfileRestarts) {
    Cleanup();
    throw HelperError("LibreOffice (" + programDir_ + "/soffice.bin) ended at start with " + child_.EndText());
  }
  if (end == EarlyEnd::kProfileSetUp) {
    DebugLine("LibreOffice set its profile up and starts again");
    if (!*profileKept) {
      // The profile as a start that set it up leaves it, no document ever opened in it: a fresh one,
      // or a kept one that LibreOffice brought up to date (after an extension was installed, say).
      if (profileCopied_) profileCache_.Forget();
      profileCache_.Keep(scratchDir_ + "/profile/user");
      *profileKept = true;
    }
  } else {
    DebugLine("LibreOffice did not start from the profile kept in %s (%s); it is removed",
              profileCache_.Path().c_str(), child_.EndText().c_str());
    profileCache_.Forget();
    WriteFreshProfile();
  }
  Launch();
}

void OfficeInstance::Start(std::int64_t limitMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  MakeScratchDir();
  Launch();
  int restarts = 0;
  bool profileKept = false;
  for (;;) {
    if (child_.Wait(0)) {
      RestartAfterEarlyEnd(++restarts, &profileKept);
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
  ListSockets();
  RegisterForEmergencyCleanup(child_.pid(), scratchDir_, sockets_);
  // slidarex shows the helper's diagnostics under -debug only.
  DebugLine("LibreOffice started: %s/soffice.bin, process %d, profile %s/profile%s", programDir_.c_str(),
            int(child_.pid()), scratchDir_.c_str(),
            profileCopied_ ? (" (a copy of " + profileCache_.Path() + ")").c_str() : "");
  started_ = std::chrono::steady_clock::now();
  documentsLoaded = 0;
  {
    WatchdogScope guard(watchdog_, child_.pid(), limitMs);
    ReadVersion();
  }
}

bool OfficeInstance::Running() { return !lost_ && child_.Running() && !child_.Wait(0); }

void OfficeInstance::Stop() {
  if (desktop_.is() && Running()) {
    try {
      WatchdogScope guard(watchdog_, child_.pid(), kTerminateLimitMs);
      desktop_->terminate();
    } catch (const uno::Exception& e) {
      // It is stopped below in any case.
      DebugLine("LibreOffice did not end when asked: %s", Utf8(e.Message).c_str());
    }
    child_.Wait(kTerminateLimitMs);
  }
  Discard();
}

void OfficeInstance::Discard() {
  if (child_.Running()) {
    // An instance that never answered has not had its sockets listed yet.
    ListSockets();
    child_.Signal(SIGKILL);
    child_.Wait(-1);
  }
  // Released after the kill: a call on a bridge to a stopped process could otherwise wait.
  desktop_.clear();
  context_.clear();
  Cleanup();
}

void OfficeInstance::ListSockets() {
  for (const std::string& socket : UnixSocketsOfProcess(child_.pid())) {
    if (std::find(sockets_.begin(), sockets_.end(), socket) == sockets_.end()) sockets_.push_back(socket);
  }
}

void OfficeInstance::Cleanup() {
  if (!scratchDir_.empty()) KeepGstreamerRegistry();
  for (const std::string& socket : sockets_) unlink(socket.c_str());
  sockets_.clear();
  RemoveTree(scratchDir_);
  scratchDir_.clear();
  scratchLock_ = RunLock();
  RegisterForEmergencyCleanup(0, std::string(), {});
}
