// quorla-cli play with the built-in synthesizer on a PulseAudio server of the test's own that
// goes away while the song plays: the command says so, sounds again once a server is back, and
// fails when the song ends in silence instead of reporting a normal end.
#include <gtest/gtest.h>
#include <pulse/simple.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// A PulseAudio server with a null sink in a folder of its own, which the test stops (SIGTERM,
// waited for) and starts again on the same socket.
class OwnPulseServer {
public:
  explicit OwnPulseServer(const std::string& folder) : folder(folder) {
    std::filesystem::create_directories(folder + "/runtime/pulse");
    std::filesystem::create_directories(folder + "/state");
    std::filesystem::permissions(folder + "/runtime", std::filesystem::perms::owner_all);
    std::ofstream(folder + "/pulse.pa") << "load-module module-null-sink sink_name=loss_null rate=44100 channels=2\n"
                                           "load-module module-native-protocol-unix auth-anonymous=1\n"
                                           "set-default-sink loss_null\n"
                                           "set-default-source loss_null.monitor\n";
  }
  ~OwnPulseServer() { Stop(); }
  // Where a client finds this server.
  std::vector<std::pair<std::string, std::string>> Environment() const {
    return {{"XDG_RUNTIME_DIR", folder + "/runtime"},
            {"PULSE_RUNTIME_PATH", folder + "/runtime/pulse"},
            {"PULSE_STATE_PATH", folder + "/state"},
            {"PULSE_COOKIE", folder + "/cookie"},
            {"PULSE_SERVER", "unix:" + Socket()}};
  }
  bool Start() {
    pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // a test that crashes takes its server with it
      for (const auto& [name, value] : Environment()) setenv(name.c_str(), value.c_str(), 1);
      const int log = open((folder + "/pulse.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      dup2(log, 1);
      dup2(log, 2);
      setsid();
      const std::string script = folder + "/pulse.pa";
      execlp("pulseaudio", "pulseaudio", "--daemonize=no", "--system=false", "--exit-idle-time=-1", "--disallow-exit",
             "-n", "-F", script.c_str(), "--use-pid-file=no", "--log-target=stderr", static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 100 && pid > 0; ++i) {
      if (Answers()) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  void Stop() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
  }

private:
  std::string Socket() const { return folder + "/runtime/pulse/native"; }
  bool Answers() const {
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", Socket().c_str());
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(s);
    return ok;
  }
  std::string folder;
  pid_t pid = -1;
};

// A format 0 song at 120 BPM: a short note on every quarter for `quarters` quarters.
void WriteSong(const std::string& path, int quarters) {
  std::vector<unsigned char> track;
  for (int i = 0; i < quarters; ++i) {
    const unsigned char key = static_cast<unsigned char>(60 + i % 12);
    if (i == 0) track.push_back(0x00);
    else track.insert(track.end(), {0x81, 0x70});  // 240 ticks after the last note-off
    track.insert(track.end(), {0x90, key, 0x7F, 0x81, 0x70, 0x80, key, 0x00});  // 240 ticks long
  }
  for (unsigned char b : {0x00, 0xFF, 0x2F, 0x00}) track.push_back(b);
  std::ofstream out(path, std::ios::binary);
  const unsigned char header[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
  out.write(reinterpret_cast<const char*>(header), sizeof header);
  const uint32_t n = static_cast<uint32_t>(track.size());
  const unsigned char length[] = {static_cast<unsigned char>(n >> 24), static_cast<unsigned char>(n >> 16),
                                  static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)};
  out.write(reinterpret_cast<const char*>(length), 4);
  out.write(reinterpret_cast<const char*>(track.data()), static_cast<std::streamsize>(track.size()));
}

// quorla-cli play in a child process, what it prints (stdout and stderr) gathered as it comes.
class PlayingCli {
public:
  PlayingCli(const std::string& song, const OwnPulseServer& server, const std::string& folder) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return;
    pid = fork();
    if (pid == 0) {
      for (const auto& [name, value] : server.Environment()) setenv(name.c_str(), value.c_str(), 1);
      setenv("XDG_STATE_HOME", folder.c_str(), 1);
      setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
      dup2(pipeEnds[1], STDOUT_FILENO);
      dup2(pipeEnds[1], STDERR_FILENO);
      close(pipeEnds[0]);
      execl(QUORLA_CLI, QUORLA_CLI, "play", song.c_str(), "--audio-driver", "pulseaudio", "--soundfont",
            QUORLA_TEST_SOUNDFONT, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(pipeEnds[1]);
    errors = pipeEnds[0];
    fcntl(errors, F_SETFL, O_NONBLOCK);
  }
  ~PlayingCli() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (errors >= 0) close(errors);
  }
  // What the command printed so far.
  const std::string& Errors() {
    char buffer[512];
    for (ssize_t n; (n = read(errors, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    return text;
  }
  bool WaitFor(const std::string& words, std::chrono::milliseconds limit) {
    for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
      if (Errors().find(words) != std::string::npos) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  // The exit code once it ended by itself within `limit` (-1: it did not).
  int Wait(std::chrono::milliseconds limit) {
    for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        Errors();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(50ms);
    }
    return -1;
  }
  pid_t pid = -1;

private:
  int errors = -1;
  std::string text;
};

// The loudest sample the server's monitor carries over `ms` milliseconds, -1 without a server.
int PeakOnMonitor(const OwnPulseServer& server, int ms) {
  for (const auto& [name, value] : server.Environment()) setenv(name.c_str(), value.c_str(), 1);
  pa_sample_spec format{PA_SAMPLE_S16LE, 44100, 2};
  int error = 0;
  pa_simple* capture = pa_simple_new(nullptr, "quorla-test", PA_STREAM_RECORD, "@DEFAULT_MONITOR@", "capture", &format,
                                     nullptr, nullptr, &error);
  if (!capture) return -1;
  std::vector<int16_t> block(2 * 441);
  int peak = 0;
  for (int i = 0; i < ms / 10; ++i) {
    if (pa_simple_read(capture, block.data(), block.size() * sizeof(int16_t), &error) < 0) break;
    for (int16_t s : block) peak = std::max(peak, std::abs(static_cast<int>(s)));
  }
  pa_simple_free(capture);
  return peak;
}

class PlayAudioLossTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (std::system("command -v pulseaudio >/dev/null 2>&1") != 0) GTEST_SKIP() << "pulseaudio is not installed";
    char pattern[] = "/tmp/quorla-audio-loss.XXXXXX";
    folder = mkdtemp(pattern);
    server = std::make_unique<OwnPulseServer>(folder + "/pulse");
    ASSERT_TRUE(server->Start()) << "a PulseAudio server of the test's own";
  }
  void TearDown() override {
    server.reset();
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }
  std::string folder;
  std::unique_ptr<OwnPulseServer> server;
};

const char kGone[] = "le serveur audio est parti";
// Well above the null sink's silence (0), below a struck note's peak even when the capture
// catches only its tail.
constexpr int kHeard = 300;
const char kBack[] = "le serveur audio est revenu";

}  // namespace

TEST_F(PlayAudioLossTest, ServerThatComesBackIsFoundAgainAndSoundsTheSong) {
  WriteSong(folder + "/long.mid", 120);  // a minute
  PlayingCli cli(folder + "/long.mid", *server, folder);
  ASSERT_GT(cli.pid, 0);
  // The null sink takes about two seconds to start a new stream.
  EXPECT_GT(PeakOnMonitor(*server, 4000), kHeard) << "the song sounds " << cli.Errors();

  server->Stop();
  EXPECT_TRUE(cli.WaitFor(kGone, 10s)) << "the silence is told: " << cli.Errors();
  EXPECT_EQ(cli.Wait(0ms), -1) << "the song plays on meanwhile";
  ASSERT_TRUE(server->Start());
  EXPECT_TRUE(cli.WaitFor(kBack, 10s)) << cli.Errors();
  EXPECT_GT(PeakOnMonitor(*server, 4000), kHeard) << "the song sounds again";

  kill(cli.pid, SIGINT);
  EXPECT_EQ(cli.Wait(5s), 130) << cli.Errors();
}

TEST_F(PlayAudioLossTest, SongThatEndsInSilenceFailsWithTheReason) {
  WriteSong(folder + "/short.mid", 30);  // fifteen seconds
  PlayingCli cli(folder + "/short.mid", *server, folder);
  ASSERT_GT(cli.pid, 0);
  EXPECT_GT(PeakOnMonitor(*server, 4000), kHeard) << "the song sounds " << cli.Errors();
  server->Stop();
  EXPECT_EQ(cli.Wait(20s), 1) << cli.Errors();
  EXPECT_NE(cli.Errors().find(kGone), std::string::npos) << cli.Errors();
  EXPECT_NE(cli.Errors().find("quorla-cli : le synthétiseur intégré ne peut pas jouer : aucun serveur audio"),
            std::string::npos)
      << cli.Errors();
  EXPECT_EQ(cli.Errors().find("fin à"), std::string::npos) << "no normal end is reported";
}
