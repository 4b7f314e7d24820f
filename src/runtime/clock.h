// The interpreter's clock in one place: the seconds time() reports, the clock period the
// task scheduler works with, and the fast tick rate (tick_rate, the time profile) behind both.
//
// At the normal rate time() is the process clock plus an offset. While a fast rate is set a
// periodic timer signal counts ticks, and time() is the tick count times the fast period plus
// the time at which the rate was set; the offset keeps time() continuous when the rate ends.
#pragma once
#include <cstdint>

#include "core/object.h"

constexpr double kNormalTickRate = 18.2;
// Input frequency of the PC timer chip; a fast rate is a whole divisor of it.
constexpr double kTimerInputHz = 1193181.667;

// Seconds per clock tick: 1 / 18.2 at the normal rate, 1 / rate while a fast rate is set.
double clock_period();

// Seconds since start as time() reports them. Never decreases, also across rate changes.
double clock_time();

// Sets a fast rate in ticks per second (18.3 up to kTimerInputHz), or with 0 returns to the
// normal rate. The exit routine returns to the normal rate.
void clock_set_rate(double rate);

// Ticks counted since the fast rate was set (0 at the normal rate).
uint64_t clock_ticks();

// Called from the timer's signal handler once per signal while a fast rate is set (null:
// none). It runs asynchronously to everything else: it may only touch preallocated memory,
// and take no locks and make no stdio or allocation calls.
void set_tick_hook(void (*hook)());

// machine_proc 38: tick_rate(rate). Returns 1.
object tick_rate(object rate);
