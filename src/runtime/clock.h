// The interpreter's clock in one place: the seconds time() reports, the clock period the
// task scheduler works with, and the fast tick rate (tick_rate, the time profile) behind both.
#pragma once
#include <cstdint>

constexpr double kNormalTickRate = 18.2;
// Input frequency of the PC timer chip; a fast rate is a whole divisor of it.
constexpr double kTimerInputHz = 1193181.667;

// Seconds per clock tick: 1 / 18.2 at the normal rate, 1 / rate while a fast rate is set.
double clock_period();

// Seconds since start as time() reports them. Never decreases, also across rate changes.
double clock_time();
