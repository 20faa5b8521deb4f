// The sandbox that LibreOffice runs in (bubblewrap, `bwrap`): a deck may come from a stranger, and
// LibreOffice, GStreamer and every library they load then see only what a conversion needs:
//   - the system's programs, libraries, fonts and the few settings files they read, read-only
//     (/usr, the root's links into it, chosen files of /etc, fontconfig's caches);
//   - the instance's scratch folder, read-write, at its own path: profile, home, caches, TMPDIR, the
//     saves, and each deck as the helper hands it over (a copy, see DeckStage) - not the deck's folder,
//     so that a picture or object linked to a file of the machine shows as a link that cannot load;
//   - a folder of the scratch folder as /tmp, where LibreOffice makes its pipe socket (the helper
//     reaches it through a link in the real /tmp);
//   - /proc of its own processes, and no devices but null, zero, full, random, urandom and tty (so no
//     camera, CD drive or sound card for GStreamer to open);
//   - no /run (no name-service, D-Bus or resolver socket to hand a host name to), no home, no network
//     namespace of the host, no controlling terminal, and it dies with the helper.
// The helper's seccomp filter (network_block.h) holds inside it as well.
#pragma once

#include <string>
#include <vector>

struct SandboxPlan {
  std::string scratchDir;  // read-write at its own path
  std::string pipeDir;     // read-write as /tmp
  std::vector<std::string>
      readOnly;  // more read-only paths at their own place (an installation in /opt, ...)
};

// An entry of the machine shown in the sandbox: a folder or file bound read-only, or, where
// `linkTarget` is set, a symbolic link made anew (the root's "bin -> usr/bin").
struct SystemEntry {
  std::string path;
  std::string linkTarget;
};

// Where a deck is handed to LibreOffice in the sandbox: under `stageRoot` (a folder of the scratch
// folder) at the deck's own absolute path, so that a link relative to the deck resolves to a path
// that names the user's file once `stageRoot` is taken away again (UserPath), "../" and all.
std::string StagedPath(const std::string& stageRoot, const std::string& deck);
// `path` (as LibreOffice resolved it) with `stageRoot` taken away; other paths unchanged.
std::string UserPath(const std::string& stageRoot, const std::string& path);

// bwrap's arguments for `plan` (after the program's name, up to and including "--").
std::vector<std::string> SandboxArguments(const SandboxPlan& plan, const std::vector<SystemEntry>& system);

// The entries of this machine that the sandbox shows: those of the fixed list that exist.
std::vector<SystemEntry> SystemEntries();

// `command` (the program first) in a sandbox of its own, for the programs that the helper starts on
// a deck's media and its outputs (ffprobe, ffmpeg, Ghostscript): the system read-only, each file that
// an argument names ("/x" or "file:/x", an existing regular file) read-only, `writableDir` (may be
// empty) read-write, a private /tmp, no network, no /run, no devices but the harmless ones. Where no
// sandbox can be set up, `command` as it is.
std::vector<std::string> SandboxedCommand(const std::vector<std::string>& command,
                                          const std::string& writableDir);

// The bwrap program when it is installed and can set a sandbox up here (it cannot where user
// namespaces are switched off and it is not installed setuid); else "" with `why` set. Asked once.
std::string UsableSandboxProgram(std::string* why);
