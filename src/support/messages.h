// The front end's bilingual messages.
#pragma once
#include <cstdint>
#include <string>

// Every front-end message that exists as an {English, Russian} pair. The English text is given
// beside each id; the Russian side is kept in code page 866.
enum MsgId : int {
  // start-up
  MSG_FOR_DOS,                  // "for 32-bit DOS.\n"
  MSG_FILE_TO_EXECUTE,          // "\nfile name to execute? "
  MSG_CANT_OPEN_MAIN,           // "Can't open %s\n"
  // diagnostics
  MSG_WARNING,                  // "Warning: %s\n"
  MSG_PRESS_ENTER,              // "\nPress Enter\n"
  MSG_CANT_CREATE_ERR,          // "Can't create error message file: "
  MSG_END_OF_FILE,              // "<end-of-file>\n"
  MSG_INTERNAL_ERROR,           // "Internal Error at %s:%d - %s\n"
  // source files and includes
  MSG_CANT_OPEN,                // "can't open %s"
  MSG_CANT_FIND_2,              // "can't find %s in %s\nor in %s%sinclude"
  MSG_CANT_FIND_3,              // "can't find %s in %s\nor in %s\nor in %s%sinclude"
  MSG_NESTED_TOO_DEEP,          // "includes are nested too deeply"
  MSG_TOO_MANY_FILES,           // "program includes too many files"
  MSG_FILE_NAME_QUOTE,          // "missing closing quote on file name"
  MSG_FILE_NAME_MISSING,        // "file name is missing"
  MSG_NEW_NAMESPACE_EXPECTED,   // "a new namespace identifier is expected here"
  MSG_MISSING_NAMESPACE,        // "missing namespace qualifier"
  MSG_BAD_INCLUDE_AS,           // "improper syntax for include-as"
  MSG_LOST_CHARACTERS,          // "%s:%d - characters that code page 866 lacks are read as '?'"
  // scanner
  MSG_ASCII_0,                  // "illegal character (ASCII 0)"
  MSG_UNKNOWN_ESCAPE,           // "unknown escape character"
  MSG_BAD_NUMBER,               // "number not formed correctly"
  MSG_IDENTIFIER_EXPECTED,      // "an identifier is expected here"
  MSG_ONE_DECIMAL_POINT,        // "only one decimal point allowed"
  MSG_FRACTION_MISSING,         // "fractional part of number is missing"
  MSG_BAD_EXPONENT,             // "exponent not formed correctly"
  MSG_TAB_IN_STRING,            // "tab character found in string - use \\t instead"
  MSG_NO_CLOSING_DQUOTE,        // "end of line reached with no closing \""
  MSG_SHEBANG_NOT_FIRST,        // "#! may only be on the first line of a program"
  MSG_BAD_HEX,                  // "hex number not formed correctly"
  MSG_EMPTY_CHAR,               // "single-quote character is empty"
  MSG_NO_CLOSING_SQUOTE,        // "character constant is missing a closing '"
  MSG_SCANNER,                  // "Scanner()"
  // symbol table
  MSG_REDEFINE,                 // "attempt to redefine %s"
  MSG_LOCAL_CONSTANT,           // "local constant"
  MSG_LOCAL_VARIABLE,           // "local variable"
  MSG_PARAMETER,                // "parameter"
  MSG_PRIVATE_VARIABLE,         // "private variable"
  MSG_NOT_USED,                 // "not used"
  MSG_NEVER_ASSIGNED,           // "never assigned a value"
  MSG_IDLE_PRIVATE,             // "%s %s in %s() in %s is %s"
  MSG_IDLE_LOCAL,               // "%s %s in %s is %s"
  // parser and emitter
  MSG_UNKNOWN_OPCODE,           // "unknown opcode: %d"
  MSG_NEVER_EXECUTED,           // "%s:%d - statement after %s will never be executed"
  MSG_EXPECTED_POSSIBLY,        // "Syntax error - expected to see possibly %s, not %s"
  MSG_NOT_DECLARED,             // "%s has not been declared"
  MSG_NEED_NAMESPACE,           // "A namespace qualifier is needed to resolve %s.\n%s is
                                //  defined as a global symbol in:\n"
  MSG_TAKES_ARGS,               // "%s takes %s%d argument%s"
  MSG_ONLY,                     // "only "
  MSG_DOLLAR_PLACE,             // "'$' must only appear between '[' and ']'"
  MSG_SHORT_CIRCUIT,            // "%.99s:%d - call to %s() might be short-circuited"
  MSG_EXPECTED_EXPR,            // "Syntax error - expected to see an expression, not %s"
  MSG_ASSIGN_LOOP_VAR,          // "may not assign to a for-loop variable"
  MSG_ASSIGN_CONSTANT,          // "may not change the value of a constant"
  MSG_EXPECTED_ASSIGN_OP,       // "Syntax error - expected to see =, +=, -=, *=, /= or &="
  MSG_RETURN_OUTSIDE,           // "return must be inside a procedure or function"
  MSG_EXIT_STATEMENT_OUTSIDE,   // "exit statement must be inside a loop"
  MSG_SETPS,                    // "SetPS"
  MSG_LOOP_VAR_EXPECTED,        // "a loop variable name is expected here"
  MSG_NAME_EXPECTED,            // "a name is expected here"
  MSG_VARIABLE_EXPECTED,        // "a variable name is expected here"
  MSG_BUILTIN_REDEFINED,        // "built-in routine %s() redefined"
  MSG_TYPE_EXPECTED,            // "a type is expected here"
  MSG_PARAM_NAME_EXPECTED,      // "a parameter name is expected here"
  MSG_PARAM_DECL_EXPECTED,      // "expected to see a parameter declaration, not ')'"
  MSG_BAD_PARAM_LIST,           // "badly-formed list of parameters - expected ',' or ')'"
  MSG_TYPE_ONE_PARAM,           // "types must have exactly one parameter"
  MSG_NO_VALUE_RETURNED,        // "no value returned from function"
  MSG_TYPE_TRUE_FALSE,          // "type must return true / false value"
  MSG_SAMPLE_SIZE,              // "sample size must be a positive integer"
  MSG_UNKNOWN_OPTION,           // "unknown with/without option"
  MSG_GLOBAL_FOLLOWED,          // "'global' must be followed by:\n     <a type>, 'constant',
                                //  'procedure', 'type' or 'function'"
  MSG_FUNCTION_RESULT,          // "function result must be assigned or used"
  MSG_EXIT_OUTSIDE,             // "exit must be inside a loop"
  MSG_ILLEGAL_CHAR,             // "illegal character"
  MSG_UNKNOWN_COMMAND,          // "unknown command"
  MSG_WRITE_FAILED,             // "can't write to file %d: %s"
  MSG_COUNT
};

// The language of the messages: 1 English (the default), 2 Russian.
extern int language;

// Builds both sides of every pair (the Russian side converted to code page 866). Idempotent;
// msg() calls it on first use.
void messages_init();

// The text of a message in the chosen `language` (1 English, 2 Russian).
const char* msg(MsgId id);
// One side of a pair: language 1 English, 2 Russian (code page 866).
const char* msg_side(MsgId id, int lang);

// The selected side of a format message, formatted printf-style with the arguments.
std::string msg_format(MsgId id, ...);

// The selected side of the message whose English text is exactly `english`, or nullptr.
const char* msg_by_english(const std::string& english);
