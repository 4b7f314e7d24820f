// The front end's entry points: set up the compiler, compile, then run or list.
#include "compiler/frontend.h"

#include <cstdio>
#include <cstdlib>

#include "compiler/declarations.h"
#include "compiler/emitter.h"
#include "compiler/expr_parser.h"
#include "compiler/il_dump.h"
#include "compiler/image_writer.h"
#include "compiler/stmt_parser.h"
#include "core/handoff.h"
#include "lexer/scanner.h"
#include "lexer/source_files.h"
#include "lexer/symtab.h"

// Initialises the symbol table, emitter, parsers and scanner and reads the first source line, then
// compiles the program. The result is either listed as IL or laid out in linear memory and passed
// to the backend.
bool il_listing_only = false;

void frontend_init() {
  symtab_init();
  emitter_init();
  declarations_init();
  expr_parser_init();
  stmt_parser_init();
  init_top_level();
  scanner_init();
  read_line();
}

void compile_program() {
  parse_program();
  if (il_listing_only) {
    dump_program_il();
    std::fflush(stdout);
    // Ends the process here, so listing mode never builds the image or reaches the backend.
    std::exit(0);
  }
  ProgramImage img = write_program_image();
  backend(img.symbols, img.lines, img.settings, img.literals);
}
