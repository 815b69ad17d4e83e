// Takes shipment ids from the SHIPNO counter of a data directory and prints each on its own
// line: the other program of the test of two programs numbering at once.
//   kv_take_shipment_ids DATA-DIRECTORY COUNT
#include <cstdio>
#include <cstdlib>

#include "shipment/shipment_numbering.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DATA-DIRECTORY COUNT\n", argv[0]);
    return 2;
  }
  kv::shipment::TNumberCounters counters(argv[1]);
  const long count = std::atol(argv[2]);
  for (long i = 0; i < count; ++i) {
    const long id = counters.NextShipmentId();
    if (id == 0) {
      std::fprintf(stderr, "%s\n", counters.ErrorText().c_str());
      return 1;
    }
    std::printf("%ld\n", id);
  }
  return 0;
}
