// Shared libraries of the host and the 64-bit address model. Program addresses below 2^32
// are offsets into the linear memory; host memory outside it (a library's data, what its
// routines return) is named by atoms at or above 2^32. Host addresses become usable by the
// memory built-ins once the program has opened a library.
#pragma once
#include <cstdint>

#include "core/object.h"

object machine_open_library(object name);       // 50: a handle, or 0
object machine_library_variable(object args);   // 56: {handle, name} -> address, or -1

// The library of a handle returned by code 50, or null when x is no such handle.
void* library_of(object x);
bool libraries_open();

// Host pointer of a program address (a linear offset, or a host address at or above 2^32);
// 0 stays null.
void* host_pointer(uint64_t program_address);
// Program address of a host pointer: an offset when it lies in the linear memory.
uint64_t program_address(const void* p);
// An address as a value: an integer, or an atom above the integer range.
object address_value(uint64_t a);

// A value taken as an address of either kind: an integer or atom truncated, negative values
// as unsigned 32-bit ones; a sequence fails naming `name`. Addresses of 2^32 or more fail
// with "memory at #%x is not available" until a library is open.
uint64_t get_memory_address(const char* name, object x);
inline bool is_host_address(uint64_t a) { return a >> 32 != 0; }
