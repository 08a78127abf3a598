// Prints this PC's private networks as listPrivateNetworks finds them, one
// "a.b.c.d/p" per line. The namespace tests run it inside network namespaces.
#include <cstdio>

#include "coop/networks.h"

using namespace launcher;

int main() {
  for (const PrivateNetwork& n : listPrivateNetworks()) std::printf("%s\n", formatNetworkList({n}).c_str());
  return 0;
}
