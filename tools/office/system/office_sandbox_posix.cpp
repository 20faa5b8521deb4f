#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "process/child_process_posix.h"
#include "system/office_sandbox.h"
#include "util/folders.h"
#include "util/temp_files.h"

namespace {

// What the system's programs read at run time: the loader's cache, the user and group names, the
// time zone, fonts and their caches, LibreOffice's own settings, MIME types.
constexpr const char* kSystemPaths[] = {
    "/usr",
    "/bin",
    "/sbin",
    "/lib",
    "/lib32",
    "/lib64",
    "/libx32",
    "/etc/ld.so.cache",
    "/etc/ld.so.conf",
    "/etc/ld.so.conf.d",
    "/etc/passwd",
    "/etc/group",
    "/etc/nsswitch.conf",
    "/etc/localtime",
    "/etc/fonts",
    "/etc/libreoffice",
    "/etc/alternatives",
    "/etc/mime.types",
    "/etc/locale.alias",
    "/etc/gtk-3.0",
    "/var/cache/fontconfig",
};

std::vector<std::string> Join(std::vector<std::string> to, const std::vector<std::string>& more) {
  to.insert(to.end(), more.begin(), more.end());
  return to;
}

}  // namespace

std::string StagedPath(const std::string& stageRoot, const std::string& deck) { return stageRoot + deck; }

std::string UserPath(const std::string& stageRoot, const std::string& path) {
  const bool staged = !stageRoot.empty() && path.size() > stageRoot.size() + 1 &&
                      path.compare(0, stageRoot.size(), stageRoot) == 0 && path[stageRoot.size()] == '/';
  return staged ? path.substr(stageRoot.size()) : path;
}

std::vector<std::string> SandboxArguments(const SandboxPlan& plan, const std::vector<SystemEntry>& system) {
  std::vector<std::string> args = {
      "--unshare-all", "--die-with-parent", "--new-session", "--cap-drop", "ALL", "--proc", "/proc", "--dev",
      "/dev"};
  for (const SystemEntry& entry : system) {
    args = Join(args, entry.linkTarget.empty()
                          ? std::vector<std::string>{"--ro-bind", entry.path, entry.path}
                          : std::vector<std::string>{"--symlink", entry.linkTarget, entry.path});
  }
  // /tmp before the files and folders that may lie in it, which are bound over it.
  args = Join(args, plan.pipeDir.empty() ? std::vector<std::string>{"--tmpfs", "/tmp"}
                                         : std::vector<std::string>{"--bind", plan.pipeDir, "/tmp"});
  for (const std::string& path : plan.readOnly) args = Join(args, {"--ro-bind", path, path});
  if (!plan.scratchDir.empty())
    args = Join(args, {"--bind", plan.scratchDir, plan.scratchDir, "--chdir", plan.scratchDir});
  args = Join(args, {"--remount-ro", "/", "--"});
  return args;
}

std::vector<SystemEntry> SystemEntries() {
  std::vector<SystemEntry> entries;
  for (const char* path : kSystemPaths) {
    struct stat info;
    if (lstat(path, &info) != 0) continue;
    SystemEntry entry{path, ""};
    // A link at the root (merged /usr) is made again as a link; one deeper is bound as what it names.
    const bool atRoot = std::string(path).find('/', 1) == std::string::npos;
    if (S_ISLNK(info.st_mode) && atRoot) {
      char target[PATH_MAX];
      const ssize_t length = readlink(path, target, sizeof target - 1);
      if (length <= 0) continue;
      entry.linkTarget.assign(target, std::size_t(length));
    } else if (stat(path, &info) != 0) {
      continue;
    }
    entries.push_back(entry);
  }
  return entries;
}

std::vector<std::string> SandboxedCommand(const std::vector<std::string>& command,
                                          const std::string& writableDir) {
  std::string why;
  const std::string bwrap = UsableSandboxProgram(&why);
  if (bwrap.empty() || command.empty()) return command;
  SandboxPlan plan{writableDir, "", {}};
  for (std::size_t i = 0; i < command.size(); ++i) {
    std::string path = command[i].compare(0, 5, "file:") == 0 ? command[i].substr(5) : command[i];
    struct stat info;
    const bool file =
        !path.empty() && path[0] == '/' && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    const bool inside = !writableDir.empty() && UserPath(writableDir, path) != path;
    // The program itself where it lies outside /usr, and the files its arguments name.
    if (file && !inside && (i > 0 || path.compare(0, 5, "/usr/") != 0)) plan.readOnly.push_back(path);
  }
  // The sandbox's /tmp is its own: a temporary folder named outside does not exist inside.
  std::vector<std::string> wrapped =
      Join({bwrap, "--setenv", "TMPDIR", "/tmp"}, SandboxArguments(plan, SystemEntries()));
  return Join(wrapped, command);
}

std::string UsableSandboxProgram(std::string* why) {
  static std::string program, reason;
  static bool asked = false;
  if (!asked) {
    asked = true;
    program = FindProgramOnPath("bwrap");
    if (program.empty()) {
      reason = "bwrap (the package bubblewrap) is not installed";
    } else {
      // A trial with the real sandbox's shape, around a program that does nothing.
      std::string base = TempDirectory();
      if (base.empty() || base.back() != '/') base += '/';
      // Named as the instance's scratch folders are, so that a run killed meanwhile leaves nothing for good.
      const std::string folder =
          MakePrivateFolder(base + "slidarex-office-" + std::to_string(getpid()) + "-trial-XXXXXX");
      const bool made = !folder.empty();
      ChildOptions options;
      options.arguments = Join({program}, SandboxArguments({folder, folder, {}}, SystemEntries()));
      options.arguments.push_back("true");
      options.output = options.error = kChildStreamNull;
      options.deathSignal = SIGKILL;
      ChildProcess child;
      std::string error;
      const bool ran = made && child.Start(options, &error) && child.Wait(10000) && child.ExitedWith(0);
      if (made) RemoveTree(folder);  // with the mount point that bwrap made in it
      if (!ran) {
        reason = "bwrap cannot set a sandbox up here (user namespaces may be switched off)";
        program.clear();
      }
    }
  }
  *why = reason;
  return program;
}
