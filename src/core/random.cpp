// The random generator and its seeding.
#include "core/random.h"

#include <ctime>
#include <sys/time.h>

#include "core/arith.h"
#include "core/fatal_entry.h"
#include "core/opcodes.h"

static int32_t seed1 = 0;
static int32_t seed2 = 0;
static bool seed_set = false;     // the program seeded the generator explicitly

static void fresh_seeds() {
  if (seed_set) {
    seed1 = 123456;
    seed2 = 9999;
    return;
  }
  // Seed 1 from the time of day (changes from run to run); seed 2 the seconds of the year.
  timeval tv;
  gettimeofday(&tv, nullptr);
  time_t now = tv.tv_sec;
  tm lt;
  localtime_r(&now, &lt);
  seed1 = int32_t(uint32_t(tv.tv_sec % 86400) * 1000003u + uint32_t(tv.tv_usec)) & 0x7FFFFFFF;
  seed2 = lt.tm_yday * 86400 + lt.tm_hour * 3600 + lt.tm_min * 60 + lt.tm_sec;
  if (seed1 == 0) seed1 = 1;
  if (seed2 == 0) seed2 = 1;
}

// One step of each generator; the differences wrap like 32-bit machine arithmetic.
uint32_t next_random() {
  if (seed1 == 0 || seed2 == 0) fresh_seeds();
  int32_t q = seed1 / 53668, r = seed1 % 53668;
  int32_t p1 = 40014 * r, p2 = 12211 * q;
  uint32_t s = uint32_t(p1) - uint32_t(p2);
  if (p1 <= p2) s += 2147483563u;
  seed1 = int32_t(s);
  q = seed2 / 52774;
  r = seed2 % 52774;
  p1 = 40692 * r;
  p2 = 3791 * q;
  s = uint32_t(p1) - uint32_t(p2);
  if (p1 <= p2) s += 2147483399u;
  seed2 = int32_t(s);
  return ((uint32_t(seed1) * 2u) & 0xFFFF0000u) | ((uint32_t(seed2) >> 14) & 0xFFFFu);
}

object rand_int(int32_t x) {
  if (x < 1) run_fatal("argument to rand() must be >= 1");
  return object(next_random() % uint32_t(x)) + 1;
}

object rand_object(object x) {
  if (IS_INT(x)) {
    if (x < 1) run_fatal("argument to rand must be >= 1");
    return object(next_random() % uint32_t(x)) + 1;
  }
  return unary_op(op::RAND, x);
}

void set_rand(int32_t s) {
  seed1 = int32_t(uint32_t(s) + 1u);
  seed2 = int32_t(998u - uint32_t(s));
  if (seed1 == 0) seed1 = 1;
  if (seed2 == 0) seed2 = 1;
  seed_set = true;
}
