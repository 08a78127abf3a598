// Private-network detection through getifaddrs, the "LAN" attribute's text
// form, and the shared-network rule.
//
// The attribute comes from other players' games, so its items are read by
// hand rather than with sscanf: "%u.%u.%u.%u/%d" is the accepted form (blanks
// before a number, an optional sign, anything after the prefix), but a number
// too large for its type must not be undefined behaviour here.
#include "coop/networks.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>
#include <string_view>

#include "base/text.h"

namespace launcher {

namespace {

constexpr const char* kExcludedPrefixes[] = {"docker", "br-", "veth", "virbr"};

bool excludedName(const char* name) {
  if (name == nullptr) return false;  // a nameless entry stays in
  for (const char* prefix : kExcludedPrefixes) {
    if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) return true;
  }
  return false;
}

bool isPrivate(uint32_t address) {
  return (address >> 24) == 10 || (address & 0xFFF00000u) == 0xAC100000u || (address & 0xFFFF0000u) == 0xC0A80000u;
}

// Consecutive one bits from the top of the mask.
int leadingOnes(uint32_t mask) {
  int n = 0;
  while (n < 32 && (mask & (0x80000000u >> n)) != 0) ++n;
  return n;
}

uint32_t hostOrder(const sockaddr* sa) {
  const auto* in = reinterpret_cast<const sockaddr_in*>(sa);
  return ntohl(in->sin_addr.s_addr);
}

bool readLiteral(std::string_view text, size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

// An octet: "-0" is 0 as with %u; any other negative wraps far above 255.
bool readOctet(std::string_view text, size_t& pos, uint32_t& octet) {
  const LeadingInt n = parseLeadingInt(text, pos);
  pos = n.end;
  if (!n.found || n.magnitude > 255 || (n.negative && n.magnitude != 0)) return false;
  octet = static_cast<uint32_t>(n.magnitude);
  return true;
}

bool parseItem(std::string_view item, PrivateNetwork& network) {
  size_t pos = 0;
  uint32_t address = 0;
  for (int i = 0; i < 4; ++i) {
    uint32_t octet = 0;
    if (!readOctet(item, pos, octet)) return false;
    if (!readLiteral(item, pos, i < 3 ? '.' : '/')) return false;
    address = (address << 8) | octet;
  }
  const LeadingInt prefix = parseLeadingInt(item, pos);
  if (!prefix.found || prefix.negative || prefix.magnitude < 1 || prefix.magnitude > 32) return false;
  network.address = address;
  network.prefixLength = static_cast<int32_t>(prefix.magnitude);
  return true;
}

}  // namespace

std::vector<PrivateNetwork> listPrivateNetworks() {
  std::vector<PrivateNetwork> networks;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return networks;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_netmask == nullptr) continue;
    if (entry->ifa_addr->sa_family != AF_INET) continue;
    if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
    if (excludedName(entry->ifa_name)) continue;
    const int prefix = leadingOnes(hostOrder(entry->ifa_netmask));
    if (prefix == 0) continue;
    const uint32_t address = hostOrder(entry->ifa_addr);
    if (!isPrivate(address)) continue;
    networks.push_back({address, prefix});
  }
  ::freeifaddrs(list);
  return networks;
}

std::vector<PrivateNetwork> parseNetworkList(const std::string& text) {
  std::vector<PrivateNetwork> networks;
  const std::string_view all(text);
  size_t start = 0;
  for (;;) {
    const size_t comma = all.find(',', start);
    PrivateNetwork network;
    if (parseItem(all.substr(start, comma == std::string_view::npos ? all.npos : comma - start), network)) {
      networks.push_back(network);
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return networks;
}

bool sharesNetwork(const std::vector<PrivateNetwork>& lobby, const std::vector<PrivateNetwork>& own) {
  for (const PrivateNetwork& theirs : lobby) {
    for (const PrivateNetwork& ours : own) {
      const int p = theirs.prefixLength < ours.prefixLength ? theirs.prefixLength : ours.prefixLength;
      const uint32_t mask = p >= 32 ? 0xFFFFFFFFu : p <= 0 ? 0u : ~(0xFFFFFFFFu >> p);
      if ((theirs.address & mask) == (ours.address & mask)) return true;
    }
  }
  return false;
}

std::string formatNetworkList(const std::vector<PrivateNetwork>& networks) {
  std::string text;
  for (const PrivateNetwork& n : networks) {
    if (!text.empty()) text += ',';
    text += std::to_string(n.address >> 24) + '.' + std::to_string((n.address >> 16) & 0xFF) + '.' +
            std::to_string((n.address >> 8) & 0xFF) + '.' + std::to_string(n.address & 0xFF) + '/' +
            std::to_string(n.prefixLength);
  }
  return text;
}

}  // namespace launcher
