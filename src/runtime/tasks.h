// The task services: the task built-ins, the switch of the executor between tasks and the
// scheduler's wait. The bookkeeping they rest on is in task_table.h.
#pragma once

// Waits until the program clock reaches t: whole seconds asleep, the rest in short sleeps
// between readings of the clock. Returns the clock after the wait.
double wait_for_clock(double t);
