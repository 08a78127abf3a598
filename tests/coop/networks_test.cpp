// The "LAN" attribute's text form and the shared-network rule. The real
// interface list is tested in network namespaces (networks_netns_test).
#include "coop/networks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace launcher;

namespace {

// Packs four octets with the first as the most significant byte; ip(192, 168, 1, 20) is
// 0xC0A80114.
constexpr uint32_t ip(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return a << 24 | b << 16 | c << 8 | d; }

TEST(ParseNetworkList, ReadsTheItemsThatParse) {
  struct Case {
    const char* text;
    std::vector<PrivateNetwork> expected;
  };
  // Items are split at commas and each must read as four octets of 0..255, then "/" and a prefix
  // of 1..32. Blanks are allowed only before a number, text after the prefix is ignored, and an
  // out-of-range or overflowing number drops just its own item. Empty text gives an empty list.
  const Case cases[] = {
      {"192.168.1.20/24", {{ip(192, 168, 1, 20), 24}}},
      {"192.168.1.20/24,10.0.0.5/8", {{ip(192, 168, 1, 20), 24}, {ip(10, 0, 0, 5), 8}}},
      {"0.0.0.0/1,255.255.255.255/32", {{0, 1}, {0xFFFFFFFFu, 32}}},
      {" 192. 168. 1. 20/ 24", {{ip(192, 168, 1, 20), 24}}},  // blanks before a number are read over
      {"10.1.2.3/16 (wifi),172.16.0.9/12xyz", {{ip(10, 1, 2, 3), 16}, {ip(172, 16, 0, 9), 12}}},
      {"+10.0.0.1/+8", {{ip(10, 0, 0, 1), 8}}},
      {"-0.0.0.1/8", {{1, 8}}},  // "-0" reads as 0, as the scan format does
      {"010.001.002.003/08", {{ip(10, 1, 2, 3), 8}}},  // decimal, leading zeros allowed
      // Items that do not parse are skipped; the others still count.
      {"256.1.1.1/24,10.0.0.1/8", {{ip(10, 0, 0, 1), 8}}},
      {"10.0.0.1/0,10.0.0.2/33,10.0.0.3/32", {{ip(10, 0, 0, 3), 32}}},
      {"10.0.0.1,10.0.0/24,10.0.0.1/,/24,10.0.0.4/24", {{ip(10, 0, 0, 4), 24}}},
      {"10 .0.0.1/8,10.0.0.1 /8,10.0.0.5/8", {{ip(10, 0, 0, 5), 8}}},  // no blanks before "." or "/"
      {"-1.0.0.1/8,10.0.0.1/-24,10.0.0.6/8", {{ip(10, 0, 0, 6), 8}}},
      {"99999999999999999999.0.0.1/8,10.0.0.1/99999999999999999999,10.0.0.7/8", {{ip(10, 0, 0, 7), 8}}},
      {"", {}},
      {",,,", {}},
      {"garbage", {}},
      {"1.2.3.4/24,", {{ip(1, 2, 3, 4), 24}}},  // addresses outside the private ranges are kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseNetworkList(c.text), c.expected);
  }
}

TEST(SharesNetwork, TheShorterPrefixDecides) {
  struct Case {
    const char* name;
    const char* lobby;
    const char* own;
    bool expected;
  };
  const Case cases[] = {
      {"same /24", "192.168.1.40/24", "192.168.1.23/24", true},
      {"other /24", "192.168.2.40/24", "192.168.1.23/24", false},
      {"lobby /16 over own /24", "192.168.7.40/16", "192.168.1.23/24", true},
      {"own /16 over lobby /24", "192.168.1.40/24", "192.168.9.23/16", true},
      {"/8 against another /8", "10.1.0.1/8", "10.200.0.1/8", true},
      {"/32 needs the same address", "10.0.0.1/32", "10.0.0.1/24", true},
      {"/32 of another address", "10.0.0.2/32", "10.0.0.1/32", false},
      {"any network of either list", "10.9.9.9/24,192.168.1.40/24", "172.16.0.1/12,192.168.1.23/24", true},
      {"public addresses take part like any other", "198.51.100.7/24", "198.51.100.9/24", true},
      {"empty lobby list", "", "192.168.1.23/24", false},
      {"empty own list", "192.168.1.40/24", "", false},
      {"unparsable lobby text", "192.168.1.40", "192.168.1.23/24", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sharesNetwork(parseNetworkList(c.lobby), parseNetworkList(c.own)), c.expected);
  }
}

TEST(FormatNetworkList, ReadsBackAsWritten) {
  const std::vector<PrivateNetwork> networks = {{ip(192, 168, 1, 23), 24}, {ip(10, 0, 0, 5), 8}, {0xFFFFFFFFu, 32}};
  // Items are joined by commas with no trailing one, and the text parses back to the same list; an
  // empty list formats as "".
  EXPECT_EQ(formatNetworkList(networks), "192.168.1.23/24,10.0.0.5/8,255.255.255.255/32");
  EXPECT_EQ(parseNetworkList(formatNetworkList(networks)), networks);
  EXPECT_EQ(formatNetworkList({}), "");
}

}  // namespace
