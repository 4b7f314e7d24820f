// Lays the compiled program out in linear memory for the execution core: symbol records,
// code blocks, line tables, the line block, the settings block and the literal block.
#include "compiler/image_writer.h"

#include <cstring>
#include <string>

#include "compiler/declarations.h"
#include "core/alloc.h"
#include "core/symbol_record.h"
#include "lexer/options.h"
#include "lexer/source_files.h"
#include "lexer/source_lines.h"
#include "lexer/symtab.h"
#include "support/diagnostics.h"

namespace {

// Copies words into a fresh block of 32-bit words; returns its address.
uint32_t write_words(const std::vector<int32_t>& w) {
  uint32_t p = alloc(uint32_t(w.size() * 4 + 4));
  if (!w.empty()) std::memcpy(at(p), w.data(), w.size() * 4);
  return p;
}

uint32_t write_text(const std::string& s) {
  uint32_t p = alloc(uint32_t(s.size() + 1));
  std::memcpy(at(p), s.data(), s.size());
  *at(p + uint32_t(s.size())) = 0;
  return p;
}

bool routine_record(const SymEntry& e) {
  return e.mode == M_NORMAL && e.is_routine_entry &&
         (e.token == TOK_PROC || e.token == TOK_FUNC || e.token == TOK_TYPE);
}

// Symbol records; constants get the offset of their value in the literal bytes for now.
uint32_t write_symbols(std::vector<uint8_t>& literals, std::vector<uint32_t>& literal_slots) {
  const int32_t n = int32_t(symtab.size()) - 1;
  const uint32_t block = alloc(uint32_t(n + 1) * kSymRecSize);
  std::memset(at(block), 0, size_t(n + 1) * kSymRecSize);
  store32(block, uint32_t(n));

  // Every name in one block; nameless entries share its first (empty) text.
  size_t name_bytes = 1;
  for (int32_t i = 1; i <= n; ++i)
    if (!symtab[size_t(i)].name.empty()) name_bytes += symtab[size_t(i)].name.size() + 1;
  const uint32_t names = alloc(uint32_t(name_bytes));
  *at(names) = 0;
  uint32_t name_pos = names + 1;

  for (int32_t i = 1; i <= n; ++i) {
    const SymEntry& e = symtab[size_t(i)];
    SymRec* r = at<SymRec>(block + kSymRecSize * uint32_t(i));
    if (e.mode == M_CONSTANT && e.obj != NOVALUE) {
      literal_slots.push_back(uint32_t(i));
      r->obj = object(literals.size());
      encode_literal(e.obj, literals);
    }
    r->next = uint32_t(e.next);
    r->mode = uint8_t(e.mode);
    r->scope = uint8_t(e.scope);
    r->file_no = uint8_t(e.file_no);
    if (e.name.empty()) {
      r->name = names;
    } else {
      r->name = name_pos;
      std::memcpy(at(name_pos), e.name.data(), e.name.size());
      name_pos += uint32_t(e.name.size());
      *at(name_pos++) = 0;
    }
    r->token = e.token;
    if (e.is_routine_entry) {
      if (routine_record(e) && !e.code.empty()) r->code = write_words(e.code);
      if (!e.linetab.empty()) r->linetab = write_words(e.linetab);
      r->firstline = e.firstline;
      r->temps = uint32_t(e.temps);
      r->num_args = e.num_args;
      r->stack_space = e.stack_space;
    }
  }
  return block;
}

// One 8-byte entry per line read, indexed by global line number (entry 0 unused).
uint32_t write_line_block(int32_t& count) {
  count = source_line_count();
  const uint32_t block = alloc(uint32_t(count + 1) * 8u);
  std::memset(at(block), 0, size_t(count + 1) * 8u);
  int32_t k = 1;
  auto put = [&](uint32_t text, int32_t line, int32_t file, int32_t opts) {
    if (k > count) return;
    uint32_t e = block + 8u * uint32_t(k++);
    store32(e, text);
    uint16_t ln = uint16_t(line);
    std::memcpy(at(e + 4), &ln, 2);
    *at(e + 6) = uint8_t(file);
    *at(e + 7) = uint8_t(opts);
  };
  for (const SourceLineRun& r : source_lines) {
    put(text_address(r.text_pos), r.line, r.file_no, r.options);
    for (int32_t j = 1; j <= r.count; ++j) put(0, r.line + j, r.file_no, 0);
  }
  return block;
}

uint32_t write_settings(int32_t line_count) {
  const int32_t f = int32_t(file_name.size()) - 1;
  const int32_t w = int32_t(warning_list.size());
  std::vector<int32_t> s(size_t(9 + f + w), 0);
  s[0] = max_stack_space;
  s[1] = count_profile_requested;
  s[2] = time_profile_requested;
  s[3] = sample_size;
  s[4] = line_count;
  s[5] = 0;
  s[6] = w;
  s[7] = f;
  for (int32_t i = 1; i <= f; ++i) s[size_t(7 + i)] = int32_t(write_text(file_name[size_t(i)]));
  s[size_t(8 + f)] = int32_t(write_text(src_name));
  for (int32_t i = 0; i < w; ++i) s[size_t(9 + f + i)] = int32_t(write_text(warning_list[size_t(i)]));
  return write_words(s);
}

}  // namespace

ProgramImage write_program_image() {
  ProgramImage img;
  std::vector<uint8_t> literals;
  std::vector<uint32_t> slots;
  img.symbols = write_symbols(literals, slots);
  img.literals = alloc(uint32_t(literals.size() + 1));
  if (!literals.empty()) std::memcpy(at(img.literals), literals.data(), literals.size());
  // Constants now point at their encoded values.
  for (uint32_t i : slots) {
    SymRec* r = at<SymRec>(img.symbols + kSymRecSize * i);
    r->obj = object(img.literals + uint32_t(r->obj));
  }
  int32_t count = 0;
  img.lines = write_line_block(count);
  img.settings = write_settings(count);
  return img;
}
