/*
 * Rewrites one IL block in place, turning symbol indexes and word positions into linear-memory
 * addresses. Instruction lengths come from the shape, or from the operands for calls and lists,
 * and are checked against the block end before anything is converted. A block must not be
 * converted twice, since its addresses would be taken for indexes.
 */
#include "core/loader.h"

#include "core/code_shadow.h"
#include "core/fatal_entry.h"
#include "core/linear_memory.h"
#include "core/opcodes.h"
#include "core/symbol_record.h"

const char* shape_operand_kinds(Shape s) {
  switch (s) {
    case Shape::NONE: return "";
    case Shape::S: return "S";
    case Shape::J: return "J";
    case Shape::N: return "N";
    case Shape::SS: return "SS";
    case Shape::SJ: return "SJ";
    case Shape::SSS: return "SSS";
    case Shape::SSJ: return "SSJ";
    case Shape::SSSS: return "SSSS";
    case Shape::JSSS: return "JSSS";
    case Shape::LOOP: return "SSSSSJ";
    case Shape::RID: return "SNSNS";
    default: return nullptr;
  }
}

void load_code(uint32_t code_block, uint32_t symbols) {
  int32_t* code = at<int32_t>(code_block);
  const int32_t n = code[0];
  auto sym = [&](int32_t& w) {
    if (w != 0) w = int32_t(symbols + kSymRecSize * uint32_t(w));
  };
  // The last word used is i + len - 1: with n = 4, a 3-word instruction fits at i = 2 but is fatal
  // at i = 3.
  auto overrun = [&](int i, int len) {
    if (int64_t(i) + len - 1 > n) run_fatal("BAD IL OPCODE: i is %d, word is %d, len is %d", i, code[i], n);
  };
  int i = 1;
  while (i <= n) {
    const int32_t w = code[i];
    if (w < 1 || w > kMaxOpcode) run_fatal("BAD IL OPCODE: i is %d, word is %d, len is %d", i, w, n);
    const OpInfo& oi = op_info[w];
    switch (oi.shape) {
      case Shape::INTERNAL:
        run_fatal("UNKNOWN IL OPCODE");
      case Shape::CALL: {
        overrun(i, 2);
        // Read while still an index; the loop below replaces this word by an address.
        const int32_t callee = code[i + 1];
        const SymRec* r = at<SymRec>(symbols + kSymRecSize * uint32_t(callee));
        // Two arguments make 4 words, or 5 with a target.
        const int len = 2 + r->num_args + (r->token != TOK_PROC ? 1 : 0);
        overrun(i, len);
        for (int k = 1; k < len; ++k) sym(code[i + k]);
        i += len;
        break;
      }
      case Shape::LIST: {
        overrun(i, 2);
        const int len = code[i + 1] + 3;
        if (code[i + 1] < 0) run_fatal("BAD IL OPCODE: i is %d, word is %d, len is %d", i, w, n);
        overrun(i, len);
        for (int k = 2; k < len; ++k) sym(code[i + k]);
        i += len;
        break;
      }
      default: {
        const char* kinds = shape_operand_kinds(oi.shape);
        overrun(i, oi.len);
        for (int k = 1; kinds[k - 1]; ++k) {
          int32_t& x = code[i + k];
          switch (kinds[k - 1]) {
            case 'S': sym(x); break;
            // Positions count 4-byte words: J = 5 in a block at 0x1000 becomes 0x1014.
            case 'J': x = int32_t(code_block + 4 * uint32_t(x)); break;
            default: break;
          }
        }
        i += oi.len;
        break;
      }
    }
  }
  // Called only after the whole block has been converted.
  shadow_code_block(code_block);
}
