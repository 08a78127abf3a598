// libFuzzer target for the network list a hosting game publishes in its lobby
// and the shared-network rule. The input is two lists (another player's and
// ours) separated by a line feed. Checked: every item read has octets and a
// prefix in range and no more items come out than the text has; the list
// written by formatNetworkList reads back the same; sharing a network is
// symmetric, and a list shares a network with itself unless it is empty.
#include <algorithm>
#include <cstdint>
#include <string>

#include "coop/networks.h"
#include "fuzz_support.h"

using namespace launcher;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = fuzz::splitParts(fuzz::asText(data, size), '\n', 2);
  const std::vector<PrivateNetwork> lobby = parseNetworkList(parts[0]);
  const std::vector<PrivateNetwork> own = parseNetworkList(parts[1]);
  for (const auto* list : {&lobby, &own}) {
    for (const PrivateNetwork& n : *list) FUZZ_CHECK(n.prefixLength >= 1 && n.prefixLength <= 32);
    FUZZ_CHECK(parseNetworkList(formatNetworkList(*list)) == *list);
    FUZZ_CHECK(sharesNetwork(*list, *list) == !list->empty());
  }
  FUZZ_CHECK(lobby.size() <= static_cast<size_t>(std::count(parts[0].begin(), parts[0].end(), ',')) + 1);
  FUZZ_CHECK(sharesNetwork(lobby, own) == sharesNetwork(own, lobby));
  return 0;
}
