// listPrivateNetworks on real interfaces: network namespaces of our own, joined
// by a veth pair, with container bridges (docker0, br-*), a virtual-machine
// bridge, a veth end, an interface that is down, a loopback alias and public
// addresses beside the ones that count. The probe program runs inside each
// namespace through `ip netns exec`. Nothing is sent anywhere: the interfaces
// only get addresses.
//
// Needs root and iproute2; elsewhere the tests skip and say why.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "coop/networks.h"
#include "support/programs.h"
#include "support/temp_folder.h"

using namespace launcher;

namespace {

namespace fs = std::filesystem;
using testing_support::runProgram;

fs::path findIp() {
  std::vector<std::string> dirs = {"/usr/sbin", "/sbin", "/usr/bin", "/bin"};
  if (const char* path = std::getenv("PATH")) {
    std::stringstream in(path);
    std::string dir;
    while (std::getline(in, dir, ':')) dirs.insert(dirs.begin(), dir);
  }
  for (const std::string& dir : dirs) {
    std::error_code ec;
    const fs::path candidate = fs::path(dir) / "ip";
    if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0 && fs::is_regular_file(candidate, ec)) return candidate;
  }
  return {};
}

class NetworkNamespaces : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "network namespaces need root; run the tests as root to cover this";
    ip_ = findIp();
    if (ip_.empty()) GTEST_SKIP() << "iproute2's ip is not installed (scripts/fetch_deps.sh installs it)";
    prefix_ = "qln" + std::to_string(::getpid()) + "-";
    if (!addNamespace("probe")) GTEST_SKIP() << "this machine does not let us create network namespaces";
  }

  void TearDown() override {
    for (const std::string& name : namespaces_) runProgram(ip_, {"netns", "delete", name});
  }

  std::string ns(const std::string& shortName) const { return prefix_ + shortName; }

  bool addNamespace(const std::string& shortName) {
    if (runProgram(ip_, {"netns", "add", ns(shortName)}).exitCode != 0) return false;
    namespaces_.push_back(ns(shortName));
    return true;
  }

  // `ip -n <namespace> args...`; the test fails when ip does.
  void ipIn(const std::string& shortName, std::vector<std::string> args) {
    args.insert(args.begin(), {"-n", ns(shortName)});
    std::string line;
    for (const std::string& a : args) line += a + " ";
    ASSERT_EQ(runProgram(ip_, args).exitCode, 0) << "ip " << line;
  }

  // An interface with an address, up or not. A dummy interface where the kernel
  // has them, otherwise a bridge without ports: both only hold addresses here.
  void addInterface(const std::string& where, const std::string& name, const std::string& address, bool up) {
    std::vector<std::string> dummy = {"-n", ns(where), "link", "add", name, "type", "dummy"};
    if (runProgram(ip_, dummy).exitCode != 0) ipIn(where, {"link", "add", name, "type", "bridge"});
    ipIn(where, {"addr", "add", address, "dev", name});
    if (up) ipIn(where, {"link", "set", name, "up"});
  }

  // What the probe prints inside the namespace, sorted.
  std::vector<std::string> networksIn(const std::string& shortName) {
    const testing_support::ProgramRun run = runProgram(ip_, {"netns", "exec", ns(shortName), QLN_NETWORKS_PROBE});
    EXPECT_EQ(run.exitCode, 0);
    std::vector<std::string> lines;
    std::stringstream in(run.out);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  fs::path ip_;
  std::string prefix_;
  std::vector<std::string> namespaces_;
};

TEST_F(NetworkNamespaces, OnlyUpPrivateNonBridgeInterfacesCount) {
  ASSERT_TRUE(addNamespace("peer"));
  // The home network: a veth pair between this PC and another one.
  ipIn("probe", {"link", "add", "lan0", "type", "veth", "peer", "name", "lan0", "netns", ns("peer")});
  ipIn("probe", {"addr", "add", "192.168.77.10/24", "dev", "lan0"});
  ipIn("probe", {"addr", "add", "172.20.5.5/12", "dev", "lan0"});
  ipIn("probe", {"link", "set", "lan0", "up"});
  ipIn("peer", {"addr", "add", "192.168.77.20/24", "dev", "lan0"});
  ipIn("peer", {"link", "set", "lan0", "up"});

  addInterface("probe", "corp0", "10.20.30.40/8", true);
  // Left out: bridges of containers and virtual machines, a veth end, a down
  // interface, addresses outside the private ranges, and loopback.
  addInterface("probe", "docker0", "172.17.0.1/16", true);
  addInterface("probe", "br-5f3a9c0d1e2f", "172.18.0.1/16", true);
  ipIn("probe", {"link", "add", "virbr0", "type", "bridge"});
  ipIn("probe", {"addr", "add", "192.168.122.1/24", "dev", "virbr0"});
  ipIn("probe", {"link", "set", "virbr0", "up"});
  ipIn("probe", {"link", "add", "veth9f1a", "type", "veth", "peer", "name", "vpeer0"});
  ipIn("probe", {"addr", "add", "10.88.0.1/16", "dev", "veth9f1a"});
  ipIn("probe", {"link", "set", "veth9f1a", "up"});
  addInterface("probe", "wlan9", "10.44.0.1/16", false);
  addInterface("probe", "pub0", "198.51.100.7/24", true);
  ipIn("probe", {"addr", "add", "172.32.0.1/16", "dev", "pub0"});
  ipIn("probe", {"link", "set", "lo", "up"});
  ipIn("probe", {"addr", "add", "10.255.0.1/8", "dev", "lo", "label", "lo:1"});

  EXPECT_EQ(networksIn("probe"),
            (std::vector<std::string>{"10.20.30.40/8", "172.20.5.5/12", "192.168.77.10/24"}));
  EXPECT_EQ(networksIn("peer"), (std::vector<std::string>{"192.168.77.20/24"}));

  // The two ends share the home network; the peer's list as its lobby would publish it.
  std::string own, theirs;
  for (const std::string& n : networksIn("probe")) own += n + ",";
  for (const std::string& n : networksIn("peer")) theirs += n + ",";
  EXPECT_TRUE(sharesNetwork(parseNetworkList(theirs), parseNetworkList(own)));
}

TEST_F(NetworkNamespaces, APcWithOnlyContainerBridgesHasNoHomeNetwork) {
  addInterface("probe", "docker0", "172.17.0.1/16", true);
  addInterface("probe", "br-0a1b2c3d4e5f", "192.168.49.1/24", true);
  ipIn("probe", {"link", "set", "lo", "up"});
  EXPECT_EQ(networksIn("probe"), std::vector<std::string>{});
}

}  // namespace
