// Control-C and the termination signals (SIGTERM, SIGHUP, SIGQUIT) during a run.
//
// The handlers only note the signal, stop the executor before its next instruction
// (core/interrupts.h) and write a byte to a pipe that every blocking wait watches. The
// run then ends through the normal exit routine at a point where nothing is half done:
// the terminal is restored and every file is flushed whole. Control-C ends with status 1;
// a termination signal ends the process by that same signal once the exit routine is done.
// A repeat of a signal that has waited a second or more ends the process at once (after
// restoring the terminal), for code that never comes back to a stopping point.
#pragma once

namespace sig {

// Installs the handlers; once, when the run starts.
void install();

// allow_break: with breaks off, Control-C is only counted.
void allow_break(bool on);
// Control-C presses counted while breaks were off, since the last call.
int take_break_count();

// A signal asks the run to end and the exit routine has not yet started.
bool exit_pending();

// The exit routine has started: a signal from now on waits for it to finish.
void exit_started();

// Waits until `fd` is readable (fd < 0: just waits) for up to `seconds` (< 0: forever).
// Returns 1 readable, 0 timed out, -1 when a signal asks the run to end; before
// returning -1 it calls the executor's interrupt hook, which ends the run unless the exit
// routine is already under way. Other signals (the clock's timer, Control-Z and fg, a
// resized window) let the wait go on, or with `report_others` return 2.
int wait_readable(int fd, double seconds, bool report_others = false);

// Sleeps; false when cut short because the run is ending.
bool pause_for(double seconds);

}  // namespace sig
