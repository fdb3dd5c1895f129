#include "platform/linux/peer.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/test_peer.h"

namespace msgbridge {
namespace {

using testing::ScopedEnv;
using testing::TempDir;
using testing::TestPeer;

TEST(PeerTest, AnswersAndTheirAbsence) {
  TempDir home;
  ScopedEnv at("HOME", home.path().string());
  EXPECT_EQ(platform::askPeer({{"op", "x"}}), std::nullopt) << "no peer";

  TestPeer peer(home.path(), [](const nlohmann::json& request) -> std::optional<std::string> {
    if (request["op"] == "echo") return request.dump();
    if (request["op"] == "garbage") return "{oops";
    if (request["op"] == "slow") std::this_thread::sleep_for(std::chrono::milliseconds(600));
    return std::nullopt;
  });
  EXPECT_EQ(platform::askPeer({{"op", "echo"}}), (nlohmann::json{{"op", "echo"}}));
  EXPECT_EQ(platform::askPeer({{"op", "garbage"}}), std::nullopt);
  EXPECT_EQ(platform::askPeer({{"op", "hang up"}}), std::nullopt);
  EXPECT_EQ(platform::askPeer({{"op", "slow"}}, std::chrono::milliseconds(100)), std::nullopt);
}

// A peer serving the socket under another user id is no peer at all.
TEST(PeerTest, APeerOfAnotherUserIsAbsent) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to serve as another user";
  TempDir home;
  ScopedEnv at("HOME", home.path().string());
  const auto folder = home / "Library/Messages";
  std::filesystem::create_directories(folder);
  std::filesystem::permissions(home.path(), std::filesystem::perms::all);
  std::filesystem::permissions(folder, std::filesystem::perms::all);
  const std::string path = (folder / "automation.sock").string();

  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  if (child == 0) {
    // As nobody: serve one connection with an answer that would be accepted.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(1);
    int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 1) != 0) {
      ::_exit(1);
    }
    (void)!::write(ready[1], "r", 1);
    int connection = ::accept(listener, nullptr, nullptr);
    char buffer[512];
    (void)!::read(connection, buffer, sizeof buffer);
    (void)!::write(connection, "{\"status\":0}\n", 13);
    ::_exit(0);
  }
  char byte;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  EXPECT_EQ(platform::askPeer({{"op", "permission"}}), std::nullopt);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
}

}  // namespace
}  // namespace msgbridge
