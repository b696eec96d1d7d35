// The growable array behind the language file's line index.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <climits>
#include <cstdio>

#include "lang/array.h"

namespace {

// What any growth policy must keep: room for every element, every element
// where it was, and few enough reallocations that pushing stays linear.
TEST(Array, PushingKeepsEveryElementWithRoomForAll) {
  Array<int> array;
  EXPECT_EQ(0, array.Count());
  EXPECT_LE(array.Count(), array.Capacity());
  const int kPushes = 100000;
  int growths = 0;
  int capacity = array.Capacity();
  for (int n = 0; n < kPushes; ++n) {
    array.Push(n * 7 - 3);
    ASSERT_EQ(n + 1, array.Count());
    ASSERT_LE(array.Count(), array.Capacity());
    ASSERT_EQ(n * 7 - 3, array[n]);
    if (array.Capacity() != capacity) {
      ASSERT_GT(array.Capacity(), capacity) << "a push never shrinks the block";
      capacity = array.Capacity();
      ++growths;
    }
  }
  for (int i = 0; i < kPushes; ++i) ASSERT_EQ(i * 7 - 3, array[i]) << "element " << i;
  EXPECT_EQ(kPushes, array.end() - array.begin());
  // Growth in proportion to the size: a few dozen blocks for 100,000
  // elements, where growth by a constant step would take thousands.
  EXPECT_LE(growths, 64);
}

TEST(Array, AddingItemsMakesRoomForThemAndKeepsTheElementsBefore) {
  const struct {
    const char* name;
    int first;
    int second;
  } cases[] = {
      {"nothing added", 0, 0},
      {"a few", 5, 0},
      {"many at once", 100, 0},
      {"many after a few", 10, 200},
      {"a few after a few", 40, 30},
      {"nothing after many", 1000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Array<int> array;
    array.AddItems(c.first);
    EXPECT_EQ(c.first, array.Count());
    EXPECT_LE(array.Count(), array.Capacity());
    for (int i = 0; i < c.first; ++i) array.begin()[i] = i + 1;
    array.AddItems(c.second);
    EXPECT_EQ(c.first + c.second, array.Count());
    EXPECT_LE(array.Count(), array.Capacity());
    EXPECT_EQ(c.first + c.second, array.end() - array.begin());
    for (int i = 0; i < c.first; ++i) ASSERT_EQ(i + 1, array[i]) << "element " << i;
    // The new elements are there to be written, all of them (the sanitizer
    // sees a write past the block).
    for (int i = c.first; i < array.Count(); ++i) array.begin()[i] = -i;
    for (int i = c.first; i < array.Count(); ++i) ASSERT_EQ(-i, array[i]);
  }
}

TEST(Array, ClearForgetsTheElementsAndKeepsTheBlock) {
  Array<int> array;
  for (int n = 0; n < 100; ++n) array.Push(n);
  const int capacity = array.Capacity();
  array.Clear();
  EXPECT_EQ(0, array.Count());
  EXPECT_EQ(array.begin(), array.end());
  EXPECT_EQ(capacity, array.Capacity());
  array.Push(42);
  EXPECT_EQ(1, array.Count());
  EXPECT_EQ(42, array[0]);
  EXPECT_EQ(capacity, array.Capacity()) << "room enough: no new block";
}

}  // namespace

// A failed allocation must come back as null, as it does without the
// sanitizer, whether or not the test runs under ctest's ASAN_OPTIONS.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

// Keeps the process's address space just above what it uses, so a large
// allocation really fails (AddressSanitizer then returns null, as ctest sets
// allocator_may_return_null=1).
void LimitAddressSpace() {
  unsigned long pages = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  const rlim_t limit = static_cast<rlim_t>(pages) * 4096u + (256u << 20);
  const rlimit r{limit, limit};
  setrlimit(RLIMIT_AS, &r);
}

TEST(ArrayDeathTest, ExhaustedMemoryEndsTheProcessWithCode8) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        LimitAddressSpace();
        Array<int> array;
        array.Push(1);
        array.AddItems(400 * 1000 * 1000);
      },
      testing::ExitedWithCode(8), "");
}

TEST(ArrayDeathTest, CountsBeyondTheAddressableEndTheProcessWithCode8) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* name;
    int first;
    int second;
  } cases[] = {
      {"more bytes than an int can count", INT_MAX / 4 + 1, 0},
      {"the largest count", INT_MAX, 0},
      {"count overflows", 10, INT_MAX - 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          Array<int> array;
          array.AddItems(c.first);
          array.AddItems(c.second);
        },
        testing::ExitedWithCode(8), "");
  }
}

}  // namespace
