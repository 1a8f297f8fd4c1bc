/*
 * Takes one connection on standard input from handshake to running door. ServeConnection loads the
 * setup, reads the handshake, checks the member's key or port and then its address, claims a free
 * node, writes that node's configuration and drop file, and replaces the process with the door by
 * execv. Until acceptance a message to the caller begins with byte 1; acceptance itself is a
 * single NUL, and later messages are plain text. Standard error serves as the log. Return values
 * are exit codes, seen only when the door did not take over.
 */
#include "hub/hub_front.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "doorkit/base/outside_text.h"
#include "doorkit/base/text_lines.h"
#include "doorkit/base/write_all.h"
#include "doorkit/call_hand_over.h"
#include "game/node_presence.h"
#include "game/shared_file.h"
#include "hub/failures.h"
#include "hub/handshake.h"

namespace hub {

namespace {

// Also the value returned, as a plain 1, when the door cannot be started or an exception ends the
// call.
constexpr int kExitRefused = 1;
constexpr int kExitSetup = 2;

// The whole text must be the number: "10s", " 10" and "+10" all fail. `out` may be changed on
// failure, since 601 against a limit of 600 is stored before the range is tested, so callers must
// not use it then.
bool ParseInt(std::string_view text, int low, int high, int& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc{} && end == text.data() + text.size() && out >= low && out <= high;
}

// "H1" into "H" and 1.
bool SplitNodeId(std::string_view id, std::string& prefix, int& number) {
  // Walks back over the trailing digits: for "H12" it stops at 1, giving prefix "H" and number 12.
  // An identifier without digits fails in ParseInt, and a digit further forward, as in "H1X2",
  // fails the letters check.
  size_t digits = id.size();
  while (digits > 0 && id[digits - 1] >= '0' && id[digits - 1] <= '9') --digits;
  prefix = std::string(id.substr(0, digits));
  for (char c : prefix) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  }
  return ParseInt(id.substr(digits), 0, 9999, number);
}

struct Peer {
  // Used for the log and as the key of the failure count, so connections whose address cannot be
  // found share the one entry "unknown".
  std::string address = "unknown";
  // Empty when the peer has no IP address; the member's network check then fails whatever networks
  // are listed.
  std::optional<Address> parsed;
  int localPort = 0;
};

Peer PeerOf(int fd) {
  Peer p;
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  // Fails when the descriptor is no connected socket; the defaults of Peer then stand.
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&ss), &len) == 0) {
    char buf[INET6_ADDRSTRLEN] = {};
    if (ss.ss_family == AF_INET) {
      ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&ss)->sin_addr, buf, sizeof buf);
    } else if (ss.ss_family == AF_INET6) {
      ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&ss)->sin6_addr, buf, sizeof buf);
    }
    if (buf[0] != '\0') {
      p.parsed = ParseAddress(buf);
      if (p.parsed) p.address = AddressText(*p.parsed);
    }
  }
  // getpeername has overwritten `len` with the size it filled in, so the full buffer size is set
  // again.
  len = sizeof ss;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) == 0) {
    if (ss.ss_family == AF_INET) p.localPort = ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
    if (ss.ss_family == AF_INET6) {
      p.localPort = ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port);
    }
  }
  return p;
}

// kMalformed also stands for a connection closed or broken before the handshake was complete.
enum class Read { kDone, kMalformed, kTimedOut };

// The handshake, one byte at a time so that nothing the client sends after it
// is taken from the door's line; at most kMostHandshakeBytes, within `seconds`.
Read ReadHandshakeFrom(int fd, int seconds, Handshake& out) {
  // One deadline for the whole handshake, on a clock that time changes do not move: a client
  // sending a byte now and then gains no extra time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  std::string bytes;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return Read::kTimedOut;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    // An interrupted wait goes round again and recomputes what is left, so signals do not lengthen
    // it.
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return ready == 0 ? Read::kTimedOut : Read::kMalformed;
    char c;
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Read::kMalformed;
    bytes += c;
    // The whole buffer is parsed again for each byte. It stays small, because ReadHandshake calls
    // 512 bytes without an end malformed, which also bounds this loop.
    switch (ReadHandshake(bytes, out)) {
      case HandshakeState::kComplete:
        return Read::kDone;
      case HandshakeState::kMalformed:
        return Read::kMalformed;
      case HandshakeState::kIncomplete:
        break;
    }
  }
}

std::string ConfigPathFor(const std::string& programDir, const std::string& name) {
  // A name with a slash is used as given; a bare one is appended directly to `programDir`, which
  // must therefore end in a slash.
  if (name.find('/') != std::string::npos) return name;
  return programDir + name;
}

std::string Door32Text(const std::string& name, int minutes, int nodeNumber) {
  // The reader finds these values by position, so the order and the number of lines matter:
  // minutes are the ninth line, the node number the eleventh.
  const std::string lines[] = {"0",  // the door takes the line as QUINTARA_CALLER says
                               "0",
                               "38400",
                               "Quintara league hub",
                               "1",
                               name,
                               name,
                               "10",
                               std::to_string(minutes),
                               "1",  // ANSI
                               std::to_string(nodeNumber)};
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

// HUB.CFG with the call's node identifier and drop file in place of its first two
// lines; the bulletin paths and the sysop's settings stay the hub's.
std::string CallConfigText(std::string_view hubConfig, const std::string& nodeId,
                           const std::string& dropPath) {
  std::vector<std::string> lines;
  for (std::string_view l : doorkit::SplitLines(hubConfig)) lines.emplace_back(l);
  // A short file is padded with empty lines, so the two assignments below have lines to replace; a
  // longer one keeps all its lines.
  if (lines.size() < 12) lines.resize(12);
  lines[0] = nodeId;
  lines[1] = dropPath;
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

}  // namespace

std::string HubCallConfigPath(const std::string& programDir, const std::string& nodeId) {
  return programDir + "hub/" + nodeId + ".cfg";
}

bool WantsHubFront(int argc, char** argv) {
  // Starts after the program's name. ServeConnection starts the door with a configuration path as
  // its sole argument, so that run does not come back to the front.
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]).starts_with("--rlogin=")) return true;
  }
  return false;
}

std::optional<HubOptions> ParseHubOptions(const std::vector<std::string>& args,
                                          std::string& error) {
  HubOptions o;
  for (const std::string& a : args) {
    std::string_view w = a;
    if (w.starts_with("--rlogin=")) {
      o.membersPath = std::string(w.substr(9));
    } else if (w.starts_with("--nodes=")) {
      const std::string_view range = w.substr(8);
      const size_t dash = range.find('-');
      std::string p1, p2;
      // The tests run in order, each relying on the ones before: both ends must split before
      // prefixes and numbers are compared. Only the last node's length is measured, as no lower
      // number is longer: H1-H999 fits in 4 characters, HUB1-HUB10 does not.
      if (dash == std::string_view::npos || !SplitNodeId(range.substr(0, dash), p1, o.firstNode) ||
          !SplitNodeId(range.substr(dash + 1), p2, o.lastNode) || p1 != p2 ||
          o.firstNode > o.lastNode || (p2 + std::to_string(o.lastNode)).size() > 4) {
        error = "--nodes=" + std::string(range) +
                " is not FIRST-LAST of one prefix (H1-H999): node identifiers have 4 characters";
        return std::nullopt;
      }
      o.nodePrefix = p1;
    } else if (w.starts_with("--standings=")) {
      o.standingsPath = std::string(w.substr(12));
    } else if (w.starts_with("--handshake-seconds=")) {
      // On failure the options are dropped altogether, so a value out of range left in
      // `handshakeSeconds` is not used.
      if (!ParseInt(w.substr(20), 1, 600, o.handshakeSeconds)) {
        error = "--handshake-seconds takes 1 to 600";
        return std::nullopt;
      }
    } else if (w.starts_with("--")) {
      error = "unknown option " + a;
      return std::nullopt;
    } else if (o.configName.empty()) {
      o.configName = a;
    } else {
      error = "one configuration file only";
      return std::nullopt;
    }
  }
  // The members file and the configuration have no defaults; the other options keep those of
  // HubOptions.
  if (o.membersPath.empty() || o.configName.empty()) {
    error =
        "usage: quintara --rlogin=MEMBERS [--nodes=FIRST-LAST] [--standings=FILE] "
        "[--handshake-seconds=N] HUB.CFG";
    return std::nullopt;
  }
  return o;
}

namespace {

int ServeConnection(int argc, char** argv, const std::string& programDir) {
  // Nothing the front does waits on a caller: a lock another connection holds
  // is simply waited for.
  const game::FileAccess files{game::RealFileCalls(), {}};
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const auto options = ParseHubOptions(args, error);
  std::vector<Member> members;
  std::string hubConfig;
  // Each step runs only if the one before succeeded, so `error` holds the first failure. Past the
  // check below, `options` has a value and is used without further tests.
  if (options && LoadMembers(ConfigPathFor(programDir, options->membersPath), members, error)) {
    const std::string cfg = ConfigPathFor(programDir, options->configName);
    if (!game::ReadFileShared(cfg, hubConfig, files.calls)) error = "cannot read " + cfg;
  }
  if (!error.empty()) {
    std::fprintf(stderr, "quintara hub: %s\n", error.c_str());
    doorkit::WriteAll(STDOUT_FILENO,
                      "\x01The league hub is not set up right. Please tell its sysop.\r\n");
    return kExitSetup;
  }

  const Peer peer = PeerOf(STDIN_FILENO);
  const FailureLog failures(programDir + "hubfail.dat", files);
  const auto now = [] { return static_cast<int64_t>(std::time(nullptr)); };
  // Captured by reference in `refuse`: log lines show "-" until the handshake has named a tag, and
  // the tag from then on.
  std::string tag = "-";
  // One line to the caller, one to the hub's log (the key never goes in it).
  const auto refuse = [&](const std::string& reason, const std::string& toCaller, bool count) {
    // Counted before the answer is written, so the failure is on record even if the client has
    // already gone.
    if (count) failures.Count(peer.address, now());
    std::fprintf(stderr, "quintara hub: refused %s tag %s: %s\n", peer.address.c_str(), tag.c_str(),
                 reason.c_str());
    doorkit::WriteAll(STDOUT_FILENO, "\x01" + toCaller + "\r\n");
    return kExitRefused;
  };

  // Tested before a byte of the handshake is read. This refusal is not itself counted, so trying
  // again during the block does not prolong it.
  if (failures.Blocked(peer.address, now())) {
    return refuse("too many failures in a minute", "Too many failed connections: try again later.",
                  false);
  }
  Handshake hs;
  switch (ReadHandshakeFrom(STDIN_FILENO, options->handshakeSeconds, hs)) {
    case Read::kTimedOut:
      return refuse("handshake not complete in " + std::to_string(options->handshakeSeconds) + " s",
                    "The connection's handshake did not come in time.", true);
    case Read::kMalformed:
      return refuse("malformed handshake", "The connection's handshake is not rlogin's.", true);
    case Read::kDone:
      break;
  }
  const auto claim = ClaimOf(hs.serverUser);
  if (!claim) {
    return refuse("server user is neither TAG:KEY nor [TAG]name",
                  "The connection's handshake is not rlogin's.", true);
  }
  // The shortened and cleaned tag is for the log; the lookup below uses the tag as it was sent.
  tag = doorkit::CleanText(claim->tag.substr(0, 16));
  const Member* member = FindMember(members, claim->tag);
  if (member == nullptr)
    return refuse("unknown tag", "This BBS is not a member of the league.", true);
  // Asks whether a key was sent, not whether it is empty: "ZEPH:" comes here and fails, because a
  // key in the members file has at least one character.
  if (claim->key) {
    if (!KeysEqual(*claim->key, member->key)) {
      return refuse("wrong key", "This BBS's key is not the league's.", true);
    }
  } else if (member->port == 0 || peer.localPort != member->port) {
    return refuse(
        "[TAG] handshake on port " + std::to_string(peer.localPort) + ", not the member's own",
        "This BBS must connect through its own tunnel.", true);
  }
  // Applies to both forms: a right key or port from an address outside the member's networks is
  // still refused.
  bool allowed = false;
  for (const Network& n : member->from)
    allowed = allowed || (peer.parsed && Contains(n, *peer.parsed));
  if (!allowed) {
    return refuse("address not the member's", "This BBS may not connect from this address.", true);
  }

  // Accepted: the rlogin answer, then the call is the door's.
  doorkit::WriteAll(STDOUT_FILENO, std::string_view("\0", 1));
  // Holds the node until execv or return, so it must outlive everything below that writes the
  // node's files.
  std::optional<game::NodePresence> presence;
  std::string nodeId;
  int nodeNumber = 0;
  // Takes the first free node. The claim is tested before the names change again, so `nodeId` and
  // `nodeNumber` are those of the claimed node: with H1 and H2 busy they end as "H3" and 3.
  for (int n = options->firstNode; n <= options->lastNode && !presence; ++n) {
    nodeId = options->nodePrefix + std::to_string(n);
    nodeNumber = n;
    presence = game::NodePresence::Claim(programDir, nodeId, -1, files.calls);
  }
  // A full hub is no failure of the caller: nothing is counted, and the exit code is 0.
  if (!presence) {
    std::fprintf(stderr, "quintara hub: %s tag %s: all nodes in use\n", peer.address.c_str(),
                 member->tag.c_str());
    doorkit::WriteAll(STDOUT_FILENO,
                      "\r\nAll nodes of the league hub are in use. Please call again later.\r\n");
    return 0;
  }

  // Files are named by node: H3 gets hub/H3.cfg and hub/H3.d/DOOR32.SYS. They are written only
  // once the node is claimed, so calls on other nodes do not touch them.
  const std::string callDir = programDir + "hub/";
  ::mkdir(callDir.c_str(), 0755);
  const std::string dropPath = callDir + nodeId + ".d/DOOR32.SYS";
  ::mkdir((callDir + nodeId + ".d").c_str(), 0755);
  const std::string name = doorkit::CleanText(hs.clientUser);
  game::ReplaceFileAtomically(dropPath, Door32Text(name, member->minutes, nodeNumber), files.calls);
  const std::string configPath = HubCallConfigPath(programDir, nodeId);
  game::ReplaceFileAtomically(configPath, CallConfigText(hubConfig, nodeId, dropPath), files.calls);

  ::setenv("QUINTARA_CALLER", "rlogin", 1);
  ::setenv("QUINTARA_CHARSET", CharsetForTerminal(hs.terminal).c_str(), 1);
  ::setenv("QUINTARA_LEAGUE_TAG", member->tag.c_str(), 1);
  if (!options->standingsPath.empty()) {
    // A bare name is the door directory's, as the other files of the command line:
    // inetd starts the door anywhere.
    ::setenv("QUINTARA_STANDINGS", ConfigPathFor(programDir, options->standingsPath).c_str(), 1);
  }
  std::fprintf(stderr, "quintara hub: %s tag %s: %s on node %s\n", peer.address.c_str(),
               member->tag.c_str(), name.c_str(), nodeId.c_str());
  // The door starts the call itself; what it takes over is the node: the
  // presence lock (no moment in which the node is seen free) and its end mark.
  doorkit::CallHandOver handOver;
  // execv keeps the process number, so this is the door's as well.
  handOver.pid = static_cast<int64_t>(::getpid());
  handOver.nodeId = nodeId;
  handOver.presenceFd = presence->fd();
  doorkit::CarryAcrossExec(handOver);
  const std::string program = programDir + "quintara";
  // execv takes pointers to non-const characters but does not change the strings. When it succeeds
  // no destructor runs here, so `presence` is not released on the way into the door.
  char* const door[] = {const_cast<char*>(program.c_str()), const_cast<char*>(configPath.c_str()),
                        nullptr};
  ::execv(program.c_str(), door);
  // Reached only if execv failed, since it does not return otherwise.
  doorkit::UndoCarry(handOver);
  std::fprintf(stderr, "quintara hub: cannot start %s: %s\n", program.c_str(),
               std::strerror(errno));
  doorkit::WriteAll(STDOUT_FILENO,
                    "The door could not be started. Please tell the hub's sysop.\r\n");
  return 1;
}

}  // namespace

int RunHubFront(int argc, char** argv, const std::string& programDir) {
  // A client gone mid-answer is a closed connection, not a death.
  ::signal(SIGPIPE, SIG_IGN);
  // Leaving ServeConnection by an exception destroys its locals, the node's presence among them,
  // before the message is written.
  try {
    return ServeConnection(argc, argv, programDir);
  } catch (const std::exception& e) {
    // A file of the door directory that cannot be used (a full disk, a link).
    std::fprintf(stderr, "quintara hub: %s\n", e.what());
    doorkit::WriteAll(STDOUT_FILENO,
                      "\r\nThe league hub cannot take the call now. Please tell its sysop.\r\n");
    return 1;
  }
}

}  // namespace hub
