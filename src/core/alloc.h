// Storage allocator: size classes over the system heap, the double cache, all in linear memory.
// Every block is 8-byte aligned; addresses are linear-memory offsets (0 = none).
#pragma once
#include <cstdint>

void alloc_init();                          // set up linear memory and the heap (idempotent)
uint32_t alloc(uint32_t n);                 // at least n bytes; out of memory is fatal
void dealloc(uint32_t p);
uint32_t resize(uint32_t p, uint32_t n);    // at least n bytes with the old contents
uint32_t block_size(uint32_t p);            // usable size of a heap block

uint32_t alloc_double_block();              // a 12-byte block, from the double cache first
void free_double_block(uint32_t p);

extern bool return_to_heap_mode;            // set once a machine routine takes or returns objects
