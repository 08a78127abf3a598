// This PC's private IPv4 networks, the text form a hosting game publishes in
// its lobby ("192.168.1.20/24,10.0.0.5/8"), and the rule that decides whether
// two PCs share a network. The lobby search is global; this is what keeps the
// LAN page to games on the player's own network.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace launcher {

struct PrivateNetwork {
  uint32_t address = 0;  // the interface's own address, first octet most significant; not masked
  int32_t prefixLength = 0;  // 1 to 32

  bool operator==(const PrivateNetwork&) const = default;
};

// Up, non-loopback IPv4 interfaces with a 10/8, 172.16/12 or 192.168/16
// address, in the order the system lists them. Container and virtual-machine
// bridges (docker*, br-*, veth*, virbr*) are left out. Empty when the system
// cannot be asked.
std::vector<PrivateNetwork> listPrivateNetworks();

// Items separated by ","; each "a.b.c.d/p" with octets up to 255 and p in
// 1..32. Items that do not read are skipped.
std::vector<PrivateNetwork> parseNetworkList(const std::string& text);

// True when some network of `lobby` and some network of `own` agree on the
// top bits of the shorter of their two prefixes.
bool sharesNetwork(const std::vector<PrivateNetwork>& lobby, const std::vector<PrivateNetwork>& own);

// "a.b.c.d/p" items joined by "," (what a hosting game would publish).
std::string formatNetworkList(const std::vector<PrivateNetwork>& networks);

}  // namespace launcher
