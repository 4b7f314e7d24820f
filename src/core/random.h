// The random generator: two combined multiplicative congruential generators.
#pragma once
#include <cstdint>

#include "core/object.h"

// The next 32-bit output. Seeds of 0 are first replaced (fixed values after an explicit
// seeding, else from the clock).
uint32_t next_random();

// rand(x) with an integer x >= 1: (next output mod x) + 1. Executor's integer path:
// a value below 1 is fatal with "argument to rand() must be >= 1".
object rand_int(int32_t x);

// rand(x) for any x (element-wise over sequences); the general messages
// "argument to rand must be >= 1" and "argument to rand must be <= 1073741823".
object rand_object(object x);

// Sets the seeds from s (the machine service that seeds the generator).
void set_rand(int32_t s);
