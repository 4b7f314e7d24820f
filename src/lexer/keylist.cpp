/*
 * Builds the table of names the language knows before any source is read: keywords and built-in
 * routines, each under an English and a Russian name. keylist_init copies two constant tables into
 * keylist, going through each twice, once per language, so the position of an entry follows from
 * its row and its language. Both names of a pair carry the same token, opcode, argument count and
 * effect, so a program may mix them freely. The last entry, _toplevel_, has no opcode and the
 * widest effect, as top-level code may do anything.
 */
#include "lexer/keylist.h"

#include "core/opcodes.h"
#include "lexer/symtab.h"
#include "lexer/tokens.h"
#include "support/cp866.h"

// Each entry holds, in this order, the name, scope, token, opcode, argument count and effect; the
// initializers in keylist_init rely on that order. It is empty until keylist_init has run.
std::vector<KeyEntry> keylist;

namespace {

// One keyword under both names. A single token serves the pair, so code that looks at the token
// alone cannot tell which language the word was written in.
struct Word {
  const char* english;
  const char* russian;   // UTF-8 here; code page 866 in keylist
  int32_t token;
};

// One built-in routine under both names, with what is needed to check and emit a call to it. The
// fields after the names are copied unchanged into both of its entries.
struct Routine {
  const char* english;
  const char* russian;
  int32_t token;         // FUNC, PROC or TYPE
  // Names the operation that carries out the call. Types have one as well: integer used as a test
  // is op::IS_AN_INTEGER.
  int32_t opcode;
  // An exact count, with no room for optional arguments: find takes 2, and the longer form is a
  // routine of its own, find_from, with 3. The four types take 1, the value to be tested.
  int32_t num_args;
  // How far a call reaches beyond its result. EFFECT_OUTSIDE marks work on files, the screen,
  // memory or tasks, and EFFECT_ALL marks calls that hand control to other code, such as
  // call_proc, c_func and task_yield. EFFECT_NONE does not promise the same result twice: rand,
  // time and get_key have it, and so has peek, whose answer changes after a poke. Calls marked so
  // must not be merged on the strength of this field alone.
  int32_t effect;
};

// English reserved words (1..24); the Russian twins follow in the same order.
constexpr Word kWords[NUM_KEYWORDS] = {
    {"if", "если", tok::IF},
    {"end", "стоп", tok::END},
    {"then", "то", tok::THEN},
    {"procedure", "процедура", tok::PROCEDURE},
    {"else", "иначе", tok::ELSE},
    {"for", "от", tok::FOR},
    {"return", "выдать", tok::RETURN},
    {"do", "цикл", tok::DO},
    {"elsif", "а_если", tok::ELSIF},
    {"while", "пока", tok::WHILE},
    {"type", "тип", tok::TYPE_DECL},
    {"constant", "всегда", tok::CONSTANT},
    {"to", "до", tok::TO},
    {"and", "и", tok::AND},
    {"or", "или", tok::OR},
    {"exit", "выйти", tok::EXIT},
    {"function", "функция", tok::FUNCTION},
    {"global", "везде", tok::GLOBAL},
    {"by", "по", tok::BY},
    {"not", "не", tok::NOT},
    {"include", "учесть", tok::INCLUDE},
    {"with", "с", tok::WITH},
    {"without", "без", tok::WITHOUT},
    {"xor", "но", tok::XOR},
};

// The row order fixes the index of each routine in keylist, so inserting a row shifts all that
// follow. NUM_BUILTINS has to grow with the table: too small a bound does not compile, but too
// large a one does, and fills the missing rows with null names. Names keep their case as written,
// capitals included, as in the Russian name of and_bits.
constexpr Routine kRoutines[NUM_BUILTINS] = {
    {"length", "длина", tok::FUNC, op::LENGTH, 1, EFFECT_NONE},
    {"puts", "вывести", tok::PROC, op::PUTS, 2, EFFECT_OUTSIDE},
    {"integer", "целое", tok::TYPE, op::IS_AN_INTEGER, 1, EFFECT_NONE},
    {"sequence", "ряд", tok::TYPE, op::IS_A_SEQUENCE, 1, EFFECT_NONE},
    {"position", "знакоместо", tok::PROC, op::POSITION, 2, EFFECT_OUTSIDE},
    {"object", "объект", tok::TYPE, op::IS_AN_OBJECT, 1, EFFECT_NONE},
    {"append", "добавить", tok::FUNC, op::APPEND, 2, EFFECT_NONE},
    {"prepend", "прибавить", tok::FUNC, op::PREPEND, 2, EFFECT_NONE},
    {"print", "печатать", tok::PROC, op::PRINT, 2, EFFECT_OUTSIDE},
    {"printf", "печатать_в_формате", tok::PROC, op::PRINTF, 3, EFFECT_OUTSIDE},
    {"clear_screen", "очистить_экран", tok::PROC, op::CLEAR_SCREEN, 0, EFFECT_OUTSIDE},
    {"floor", "целая_часть", tok::FUNC, op::FLOOR, 1, EFFECT_NONE},
    {"getc", "получить_байт", tok::FUNC, op::GETC, 1, EFFECT_OUTSIDE},
    {"gets", "получить_строку", tok::FUNC, op::GETS, 1, EFFECT_OUTSIDE},
    {"get_key", "получить_клавишу", tok::FUNC, op::GET_KEY, 0, EFFECT_NONE},
    {"rand", "случайные_числа", tok::FUNC, op::RAND, 1, EFFECT_NONE},
    {"repeat", "повторить", tok::FUNC, op::REPEAT, 2, EFFECT_NONE},
    {"atom", "число", tok::TYPE, op::IS_AN_ATOM, 1, EFFECT_NONE},
    {"compare", "сравнить", tok::FUNC, op::COMPARE, 2, EFFECT_NONE},
    {"find", "найти", tok::FUNC, op::FIND, 2, EFFECT_NONE},
    {"match", "сопоставить", tok::FUNC, op::MATCH, 2, EFFECT_NONE},
    {"time", "время", tok::FUNC, op::TIME, 0, EFFECT_NONE},
    {"command_line", "командная_строка", tok::FUNC, op::COMMAND_LINE, 0, EFFECT_NONE},
    {"open", "открыть", tok::FUNC, op::OPEN, 2, EFFECT_OUTSIDE},
    {"close", "закрыть", tok::PROC, op::CLOSE, 1, EFFECT_OUTSIDE},
    {"trace", "трасса", tok::PROC, op::TRACE, 1, EFFECT_NONE},
    {"getenv", "получить_окружение", tok::FUNC, op::GETENV, 1, EFFECT_NONE},
    {"sqrt", "корень", tok::FUNC, op::SQRT, 1, EFFECT_NONE},
    {"sin", "синус", tok::FUNC, op::SIN, 1, EFFECT_NONE},
    {"cos", "косинус", tok::FUNC, op::COS, 1, EFFECT_NONE},
    {"tan", "тангенс", tok::FUNC, op::TAN, 1, EFFECT_NONE},
    {"log", "логарифм", tok::FUNC, op::LOG, 1, EFFECT_NONE},
    {"system", "команда_ОС", tok::PROC, op::SYSTEM, 2, EFFECT_OUTSIDE},
    {"date", "дата", tok::FUNC, op::DATE, 0, EFFECT_NONE},
    {"remainder", "остаток", tok::FUNC, op::REMAINDER, 2, EFFECT_NONE},
    {"power", "степень", tok::FUNC, op::POWER, 2, EFFECT_NONE},
    {"machine_func", "машинная_функция", tok::FUNC, op::MACHINE_FUNC, 2, EFFECT_OUTSIDE},
    {"machine_proc", "машинная_процедура", tok::PROC, op::MACHINE_PROC, 2, EFFECT_OUTSIDE},
    {"abort", "прервать", tok::PROC, op::ABORT, 1, EFFECT_OUTSIDE},
    {"peek", "читать_из_памяти", tok::FUNC, op::PEEK, 1, EFFECT_NONE},
    {"poke", "записать_в_память", tok::PROC, op::POKE, 2, EFFECT_OUTSIDE},
    {"call", "вызвать", tok::PROC, op::CALL, 1, EFFECT_OUTSIDE},
    {"sprintf", "печатать_в_ряд", tok::FUNC, op::SPRINTF, 2, EFFECT_NONE},
    {"arctan", "арктангенс", tok::FUNC, op::ARCTAN, 1, EFFECT_NONE},
    {"and_bits", "И_побитно", tok::FUNC, op::AND_BITS, 2, EFFECT_NONE},
    {"or_bits", "ИЛИ_побитно", tok::FUNC, op::OR_BITS, 2, EFFECT_NONE},
    {"xor_bits", "НО_побитно", tok::FUNC, op::XOR_BITS, 2, EFFECT_NONE},
    {"not_bits", "НЕ_побитно", tok::FUNC, op::NOT_BITS, 1, EFFECT_NONE},
    {"pixel", "точки", tok::PROC, op::PIXEL, 2, EFFECT_OUTSIDE},
    {"get_pixel", "цвет_точек", tok::FUNC, op::GET_PIXEL, 1, EFFECT_NONE},
    {"mem_copy", "копировать_память", tok::PROC, op::MEM_COPY, 3, EFFECT_OUTSIDE},
    {"mem_set", "заполнить_память", tok::PROC, op::MEM_SET, 3, EFFECT_OUTSIDE},
    {"c_proc", "процедура_Си", tok::PROC, op::C_PROC, 2, EFFECT_ALL},
    {"c_func", "функция_Си", tok::FUNC, op::C_FUNC, 2, EFFECT_ALL},
    {"routine_id", "подпрограмма_номер", tok::FUNC, op::ROUTINE_ID, 1, EFFECT_NONE},
    {"call_proc", "вызвать_процедуру", tok::PROC, op::CALL_PROC, 2, EFFECT_ALL},
    {"call_func", "вызвать_функцию", tok::FUNC, op::CALL_FUNC, 2, EFFECT_ALL},
    {"poke4", "записать_в_память_4_байта", tok::PROC, op::POKE4, 2, EFFECT_OUTSIDE},
    {"peek4s", "читать_из_памяти_4_байта_со_знаком", tok::FUNC, op::PEEK4S, 1, EFFECT_NONE},
    {"peek4u", "читать_из_памяти_4_байта_без_знака", tok::FUNC, op::PEEK4U, 1, EFFECT_NONE},
    {"profile", "профиль", tok::PROC, op::PROFILE, 1, EFFECT_NONE},
    {"equal", "равно", tok::FUNC, op::EQUAL, 2, EFFECT_NONE},
    {"system_exec", "внешняя_программа", tok::FUNC, op::SYSTEM_EXEC, 2, EFFECT_OUTSIDE},
    {"platform", "платформа", tok::FUNC, op::PLATFORM, 0, EFFECT_NONE},
    {"task_create", "дело_новое", tok::FUNC, op::TASK_CREATE, 2, EFFECT_OUTSIDE},
    {"task_schedule", "дело_время", tok::PROC, op::TASK_SCHEDULE, 2, EFFECT_OUTSIDE},
    {"task_yield", "дело_другое", tok::PROC, op::TASK_YIELD, 0, EFFECT_ALL},
    {"task_self", "дело_номер", tok::FUNC, op::TASK_SELF, 0, EFFECT_NONE},
    {"task_suspend", "дело_отложить", tok::PROC, op::TASK_SUSPEND, 1, EFFECT_OUTSIDE},
    {"task_list", "дело_список", tok::FUNC, op::TASK_LIST, 0, EFFECT_NONE},
    {"task_status", "дело_статус", tok::FUNC, op::TASK_STATUS, 1, EFFECT_NONE},
    {"task_clock_stop", "дело_часы_стоп", tok::PROC, op::TASK_CLOCK_STOP, 0, EFFECT_NONE},
    {"task_clock_start", "дело_часы_пуск", tok::PROC, op::TASK_CLOCK_START, 0, EFFECT_NONE},
    {"find_from", "найти_от", tok::FUNC, op::FIND_FROM, 3, EFFECT_NONE},
    {"match_from", "сопоставить_от", tok::FUNC, op::MATCH_FROM, 3, EFFECT_NONE},
};

}  // namespace

// Fills the table on the first call; later calls find it filled and return, so entries are never
// doubled and indexes stay the same for the whole process. tx_main calls it before frontend_init.
void keylist_init() {
  if (!keylist.empty()) return;
  // One more than KEYLIST_SIZE, to make room for the unused entry 0.
  keylist.reserve(KEYLIST_SIZE + 1);
  // Without this entry the first keyword would sit at 0 and every index below would be one too
  // low.
  keylist.push_back(KeyEntry{"", 0, 0, 0, 0, 0});   // index 0 unused
  // Keywords are not called, so their opcode, argument count and effect are 0 and only the token
  // has meaning.
  for (const Word& w : kWords) keylist.push_back({w.english, SC_KEYWORD, w.token, 0, 0, 0});
  // A second pass, not a second push in the loop above, keeps each language in one block: with 24
  // keywords "if" is at 1 and its twin at 25. The conversion turns two UTF-8 bytes per Cyrillic
  // letter into one, so the twin of "if" shrinks from 8 bytes to 4.
  for (const Word& w : kWords) keylist.push_back({cp866(w.russian), SC_KEYWORD, w.token, 0, 0, 0});
  // Built-ins start after both keyword blocks, at 2 * 24 + 1 = 49 for "length". Their scope
  // SC_PREDEF sets them apart from the keywords.
  for (const Routine& r : kRoutines)
    keylist.push_back({r.english, SC_PREDEF, r.token, r.opcode, r.num_args, r.effect});
  // The Russian name of a routine lies NUM_BUILTINS entries after the English one and leads to the
  // same opcode.
  for (const Routine& r : kRoutines)
    keylist.push_back({cp866(r.russian), SC_PREDEF, r.token, r.opcode, r.num_args, r.effect});
  // The pseudo-procedure that owns the top-level code.
  keylist.push_back({"_toplevel_", SC_PREDEF, tok::PROC, 0, 0, EFFECT_ALL});
}
