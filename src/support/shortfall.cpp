#include "support/shortfall.h"

namespace shortfall {

namespace {
// One thread does the jobs: no locking.
int g_count = 0;
}  // namespace

void Count() { ++g_count; }

int Read() { return g_count; }

}  // namespace shortfall
