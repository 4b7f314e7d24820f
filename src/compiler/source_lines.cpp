// Placeholder; the line list lands shortly.
#include "compiler/source_lines.h"

std::vector<SourceLineRun> source_lines;
std::vector<uint32_t> text_blocks;
int32_t text_block_offset = kTextBlockSize;
