// The program level of the parser: items until the main file ends, declarations, routines
// and with/without options.
#include "compiler/declarations.h"

#include <cmath>
#include <string>

#include "compiler/emitter.h"
#include "compiler/expr_parser.h"
#include "compiler/stmt_parser.h"
#include "core/opcodes.h"
#include "lexer/options.h"
#include "lexer/scanner.h"
#include "lexer/source_files.h"
#include "lexer/symtab.h"
#include "lexer/tokens.h"
#include "support/cp866.h"
#include "support/diagnostics.h"
#include "support/messages.h"

// Turns program text into symbol table entries and emitted code, one top-level item at a time.
// parse_program dispatches on the first token of an item; declarations, routines and options are
// handled here, while expressions and other statements go to their own parsers, and code comes out
// through gen_op. parse_routine brackets its work with leave_top_level and enter_top_level, so the
// top-level code is set aside while a routine body is built. private_count numbers the frame slots
// of parameters and private declarations in one sequence, and a token that a list does not take
// goes back through unget_token for the next reader.
int32_t private_count = 0;
int32_t max_stack_space = 1;

namespace {

inline SymEntry& sym(int32_t s) { return symtab[size_t(s)]; }

[[noreturn]] void error(MsgId id) { compile_error(msg(id)); }

bool is_plain_name(int32_t code) {
  return code == tok::VARIABLE || code == tok::FUNC || code == tok::TYPE || code == tok::PROC;
}

// A new entry for the name of s at the head of its bucket, hiding s there.
int32_t shadow_entry(int32_t s, int32_t varnum, int32_t scope, int32_t token, int32_t vtype) {
  const std::string name = sym(s).name;
  int32_t h = sym(s).hashval;
  // The old bucket head is read here, before the bucket is repointed at e, because it is the link
  // to the entries that the new one hides.
  int32_t e = new_entry(name, varnum, scope, token, h, buckets[size_t(h)], vtype);
  buckets[size_t(h)] = e;
  return e;
}

// The closing RETURNT must be in il_code before finish_top_level runs, because that call copies
// the buffer into the top-level entry and words added later would be missing from the stored code.
void end_program() {
  gen_op(op::RETURNT);
  straighten_jumps();
  finish_top_level();
}

}  // namespace

void declarations_init() {
  private_count = 0;
  max_stack_space = 1;
}

// program -> { declaration | routine | option | include | statement } end-of-main-file
void parse_program() {
  Token t = get_token();
  for (;;) {
    switch (t.code) {
      case tok::VARIABLE:
      case tok::QUALIFIED_VARIABLE:
        begin_line(true);
        parse_assignment(t);
        straighten_jumps();
        break;
      case tok::PROCEDURE:
      case tok::FUNCTION:
      case tok::TYPE_DECL:
        parse_routine(t.code, false);
        break;
      case tok::GLOBAL:
        t = get_token();
        if (t.code == tok::TYPE) {
          parse_declarations(t.value, true);
        } else if (t.code == tok::CONSTANT) {
          parse_declarations(0, true);
          straighten_jumps();
        } else if (t.code == tok::PROCEDURE || t.code == tok::FUNCTION ||
                   t.code == tok::TYPE_DECL) {
          parse_routine(t.code, true);
        } else {
          if (t.code == tok::VARIABLE || t.code == tok::QUALIFIED_VARIABLE) check_declared(t.value);
          error(MSG_GLOBAL_FOLLOWED);
        }
        break;
      case tok::TYPE:
      case tok::QUALIFIED_TYPE:
        parse_declarations(t.value, false);
        break;
      case tok::CONSTANT:
        parse_declarations(0, false);
        straighten_jumps();
        break;
      case tok::IF:
      case tok::FOR:
      case tok::WHILE:
        begin_line(true);
        if (t.code == tok::IF) parse_if();
        else if (t.code == tok::FOR) parse_for();
        else parse_while();
        straighten_jumps();
        break;
      case tok::PROC:
      case tok::QUALIFIED_PROC:
        begin_line(true);
        parse_call_statement(t);
        straighten_jumps();
        break;
      case tok::FUNC:
      case tok::QUALIFIED_FUNC:
        // error does not return, so this case and the other error cases need no break.
        error(MSG_FUNCTION_RESULT);
      case tok::RETURN:
        parse_return();
        break;
      case tok::EXIT:
        error(MSG_EXIT_OUTSIDE);
      case tok::INCLUDE:
        include_scan();
        break;
      case tok::WITH:
        set_option(1);
        break;
      case tok::WITHOUT:
        set_option(0);
        break;
      case tok::END_OF_FILE:
        // A true result from include_pop means an including file is still to be continued:
        // read_line moves on in it and the loop goes on. A false result means the main file itself
        // has ended.
        if (!include_pop()) {
          end_program();
          return;
        }
        read_line();
        break;
      case tok::QUESTION_MARK:
        begin_line(true);
        parse_print();
        straighten_jumps();
        break;
      case tok::ILLEGAL_CHAR:
        error(MSG_ILLEGAL_CHAR);
      default:
        error(MSG_UNKNOWN_COMMAND);
    }
    // This also picks up a token put back by a declaration list, such as the first word after
    // `integer a, b`, so the handlers must leave the input at the start of the next item.
    t = get_token();
  }
}

// [global] type-name name {, name}  |  [global] constant name = expr {, name = expr}
void parse_declarations(int32_t type, bool is_global) {
  for (;;) {
    Token t = get_token();
    if (!is_plain_name(t.code)) error(MSG_NAME_EXPECTED);
    int32_t s = t.value;
    defined_yet(s);
    if (sym(s).scope == SC_GLOBAL || sym(s).scope == SC_PREDEF)
      s = shadow_entry(s, 0, 0, tok::VARIABLE, 0);
    sym(s).scope = is_global ? SC_GLOBAL : SC_LOCAL;
    if (type == 0) {
      // The initialising expression must not see the name being declared.
      SymEntry& c = sym(s);
      c.mode = M_CONSTANT;
      int32_t h = c.hashval;
      // Unlinking by overwriting the bucket head is right only while s is that head. An outer
      // symbol of the same name then becomes visible, so in `constant c = c + 1` the c on the
      // right is the outer one.
      buckets[size_t(h)] = c.samehash;
      expect_token(tok::EQUALS);
      begin_line(false);
      // The target goes on the operand stack before the expression, because the ASSIGN request
      // pops the source first and the target second.
      push_operand(s);
      Expr();
      buckets[size_t(h)] = s;
      // The token after the expression was scanned while the name was out of its chain: the
      // name there (a next line `c = 2`) is the constant itself, not an undeclared name.
      if (has_put_back && is_plain_name(put_back_token.code) && put_back_token.value != s &&
          sym(put_back_token.value).name == sym(s).name)
        put_back_token = Token{sym(s).token, s};
      sym(s).usage = U_WRITTEN;
      gen_op(op::ASSIGN);
    } else {
      sym(s).mode = M_NORMAL;
      sym(s).vtype = type;
    }
    t = get_token();
    if (t.code != tok::COMMA) {
      unget_token(t);
      return;
    }
  }
}

// (procedure | function | type) name ( [type-name name {, type-name name}] )
//   { type-name name {, name} } statement-list end (procedure | function | type)
void parse_routine(int32_t kind, bool is_global) {
  leave_top_level();
  Token t = get_token();
  if (!is_plain_name(t.code)) error(MSG_NAME_EXPECTED);
  int32_t s = t.value;
  defined_yet(s);
  int32_t rt = kind == tok::PROCEDURE ? tok::PROC : kind == tok::FUNCTION ? tok::FUNC : tok::TYPE;
  if (sym(s).scope == SC_PREDEF || sym(s).scope == SC_GLOBAL) {
    if (sym(s).scope == SC_PREDEF) add_warning(msg_format(MSG_BUILTIN_REDEFINED, sym(s).name.c_str()));
    s = shadow_entry(s, 0, 0, rt, 0);
  }
  // From here on new temporaries belong to this routine, since new_temp searches the list of
  // current_routine. Its own count starts at zero for the frame size worked out at the end.
  current_routine = s;
  temp_count = 0;
  {
    SymEntry& r = sym(s);
    r.scope = is_global ? SC_GLOBAL : SC_LOCAL;
    r.token = rt;
    r.extend_routine();
    r.code.clear();
    r.linetab.clear();
    r.effect = 0;
    r.temps = 0;
    r.firstline = gline_number;
    r.book22 = r.book23 = r.book24 = 0;
  }
  begin_line(false);

  expect_token(tok::LEFT_PAREN);
  t = get_token();
  // Parameters take the slots from 0 upwards and the private declarations that follow continue the
  // same count: with two parameters, the first private gets varnum 2.
  private_count = 0;
  while (t.code != tok::RIGHT_PAREN) {
    if (t.code != tok::TYPE && t.code != tok::QUALIFIED_TYPE) {
      if (t.code == tok::VARIABLE || t.code == tok::QUALIFIED_VARIABLE) check_declared(t.value);
      error(MSG_TYPE_EXPECTED);
    }
    int32_t type = t.value;
    t = get_token();
    if (!is_plain_name(t.code) && t.code != tok::NAMESPACE) error(MSG_PARAM_NAME_EXPECTED);
    int32_t p = SetPS(t.value, type, private_count);
    ++private_count;
    sym(p).usage = U_WRITTEN;
    t = get_token();
    if (t.code == tok::COMMA) {
      // The token after a comma is read here so that a list ending in a comma, as in `(integer
      // a,)`, is reported instead of being accepted by the loop condition.
      t = get_token();
      if (t.code == tok::RIGHT_PAREN) error(MSG_PARAM_DECL_EXPECTED);
    } else if (t.code != tok::RIGHT_PAREN) {
      error(MSG_BAD_PARAM_LIST);
    }
  }
  // The count must be stored before the body is parsed, because a recursive call in the body reads
  // num_args to know how many operands to take.
  sym(s).num_args = private_count;
  if (rt == tok::TYPE && private_count != 1) error(MSG_TYPE_ONE_PARAM);

  t = get_token();
  while (t.code == tok::TYPE || t.code == tok::QUALIFIED_TYPE) {
    parse_private_declarations(t.value);
    t = get_token();
  }

  // Arguments are checked against their declared types on entry.
  const int32_t nargs = sym(s).num_args;
  // Parameters are the first nargs entries on the chain after the routine. The count stops the
  // walk before the privates, which hold no value yet on entry.
  for (int32_t k = 0, p = sym(s).next; k < nargs && p != 0; ++k, p = sym(p).next)
    emit_type_check(p);
  if (options.trace) {
    gen_op(op::ERASE_PRIVATE_NAMES);
    gen_word(s);
    for (int32_t k = 0, p = sym(s).next; k < nargs && p != 0; ++k, p = sym(p).next) {
      gen_op(op::DISPLAY_VAR);
      gen_word(p);
    }
    gen_op(op::UPDATE_GLOBALS);
  }

  // The token that ended the private declarations is already the first one of the body, or `end`.
  // The entry checks above are emitted before it is handed back, so they precede the code of the
  // first statement.
  unget_token(t);
  // Cleared for each routine so that a return in an earlier one cannot satisfy the test after the
  // body.
  return_seen = false;
  Statement_list();
  expect_token(tok::END);
  for (int32_t e = sym(s).next; e != 0 && sym(e).scope == SC_PRIVATE; e = sym(e).next) {
    hide(e);
    warn_idle(e, s);
  }
  expect_token(kind);

  if (rt != tok::PROC) {
    if (!return_seen) error(rt == tok::FUNC ? MSG_NO_VALUE_RETURNED : MSG_TYPE_TRUE_FALSE);
    // Placed after the last statement, this is reached at run time when control runs off the end
    // of a function or type without returning a value.
    gen_op(op::BADRETURNF);
  } else {
    begin_line(true);
    if (options.trace) {
      gen_op(op::ERASE_PRIVATE_NAMES);
      gen_word(s);
    }
    gen_op(op::RETURNP);
  }
  // The frame holds one slot for each distinct temporary and each private: 2 parameters, 1 private
  // and 3 temporaries give 6. Temporaries that were reused count once.
  sym(s).stack_space = temp_count + private_count;
  if (sym(s).stack_space > max_stack_space) max_stack_space = sym(s).stack_space;
  // This has to come before enter_top_level, which stores the routine's code and refills il_code
  // with the top-level code.
  straighten_jumps();
  enter_top_level();
}

// type-name name {, name}   (inside a routine, before its statements)
void parse_private_declarations(int32_t type) {
  for (;;) {
    Token t = get_token();
    if (!is_plain_name(t.code) && t.code != tok::NAMESPACE) error(MSG_VARIABLE_EXPECTED);
    SetPS(t.value, type, private_count);
    ++private_count;
    t = get_token();
    if (t.code != tok::COMMA) {
      unget_token(t);
      return;
    }
  }
}

// Returns the symbol that now stands for the private: s itself when the name had no definition or
// an ambiguous one, or a new entry in front of s when it names something outside the routine.
// Callers must go on with the returned index, not with s.
int32_t SetPS(int32_t s, int32_t type, int32_t n) {
  int32_t scope = sym(s).scope;
  if (scope == SC_PRIVATE || scope == SC_LOOP_VAR) {
    // A name that is already a private or loop variable here is a duplicate. If defined_yet came
    // back, control would fall through to the internal error at the end.
    defined_yet(s);
  } else if (scope == SC_UNDEFINED || scope == SC_MULTIPLY_DEFINED) {
    SymEntry& e = sym(s);
    e.scope = SC_PRIVATE;
    e.varnum = n;
    e.vtype = type;
    return s;
  } else if (scope == SC_LOCAL || scope == SC_GLOBAL || scope == SC_PREDEF) {
    return shadow_entry(s, n, SC_PRIVATE, tok::VARIABLE, type);
  }
  internal_error(msg(MSG_SETPS));
}

// with word [number] | without word
void set_option(int on) {
  static const std::string ru_type_check = cp866("тип_про"), ru_profile = cp866("проф_оп"),
                           ru_profile_time = cp866("проф_вр"), ru_trace = cp866("трассир"),
                           ru_warning = cp866("предупр");
  const std::string w = option_word();
  if (w == "type_check" || w == ru_type_check) {
    options.type_check = on;
  } else if (w == "profile" || w == ru_profile) {
    options.profile = on;
    if (on) {
      // The two kinds of profile exclude each other for the whole compilation. The request flags
      // are not cleared by `without`, so `with profile`, `without profile`, `with profile_time`
      // still ends in the warning.
      if (time_profile_requested) {
        add_warning("can't mix profile and profile_time");
        options.profile = 0;
      } else {
        count_profile_requested = 1;
      }
    }
  } else if (w == "profile_time" || w == ru_profile_time) {
    options.profile_time = on;
    if (!on) return;
    if (count_profile_requested) {
      add_warning("can't mix profile and profile_time");
      // The sample size is still read after this, so a number behind the refused option does not
      // reach the main loop as a stray token; its range is then not checked.
      options.profile_time = 0;
    }
    Token t = get_token();
    if (t.code == tok::ATOM) {
      object v = sym(t.value).obj;
      // Stays -1 for an atom that is not a whole number in the integer range, which the check
      // below rejects. 1000.0 is taken as 1000, while 0.5 leaves -1.
      sample_size = -1;
      if (IS_INT(v)) {
        sample_size = v;
      } else if (IS_DBL(v)) {
        double d = DBL_PTR(v)->value;
        if (d == std::floor(d) && d >= MININT_DBL && d <= MAXINT_DBL) sample_size = int32_t(d);
      }
    } else {
      unget_token(t);
      sample_size = 25000;
    }
    if (sample_size < 1 && options.profile_time) error(MSG_SAMPLE_SIZE);
    if (options.profile_time) time_profile_requested = 1;
  } else if (w == "trace" || w == ru_trace) {
    options.trace = on;
  } else if (w == "warning" || w == ru_warning) {
    options.warning = on;
  } else if (!(on && !w.empty() && w[0] >= '0' && w[0] <= '9')) {
    // A word starting with a digit after `with` passes the test above and is ignored. After
    // `without` the same word is an error, as is an empty word.
    error(MSG_UNKNOWN_OPTION);
  }
}
