/*
 * Keeps the front end's bilingual messages in one constant table and hands out the side that
 * `language` selects. English text comes straight from the table; Russian text is converted to
 * code page 866 on first demand and then kept in a second table with the same indexes. The lookups
 * by id, by English wording and with printf-style arguments all end in msg_side, which checks the
 * id and starts the conversion when it is needed.
 */
#include "support/messages.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "support/cp866.h"

// Only the value 2 selects Russian, because msg_side tests for nothing else; 0 or 3 gives English
// like 1. It is read at each lookup, so a change affects the next message, while pointers already
// handed out keep their text.
int language = 1;

namespace {

// Both sides of a format message must take the same conversions in the same order, since
// msg_format passes one argument list to whichever side is selected. MSG_TAKES_ARGS, for example,
// reads string, string, int, string in both languages.
struct PairText {
  const char* english;
  const char* russian;   // UTF-8 here; converted to code page 866 by messages_init
};

// In MsgId order.
constexpr PairText kPairs[] = {
    {"for 32-bit DOS.\n", "для 32-разрядной DOS.\n"},
    {"\nfile name to execute? ", "\nкакой файл исполнить? "},
    {"Can't open %s\n", "Не могу открыть %s\n"},

    {"Warning: %s\n", "Внимание: %s\n"},
    {"\nPress Enter\n", "\nНажмите Enter\n"},
    {"Can't create error message file: ", "Не могу создать файл сообщения об ошибке: "},
    {"<end-of-file>\n", "<конец-файла>\n"},
    {"Internal Error at %s:%d - %s\n", "Внутренняя Ошибка по %s:%d - %s\n"},

    {"can't open %s", "не могу открыть %s"},
    {"can't find %s in %s\nor in %s%sinclude", "не могу найти %s ни в %s,\nни в %s%sinclude"},
    {"can't find %s in %s\nor in %s\nor in %s%sinclude",
     "не могу найти %s ни в %s,\nни в %s,\nни в %s%sinclude"},
    {"includes are nested too deeply", "глубина вложенности библиотек превысила допустимую"},
    {"program includes too many files", "программа включает слишком много библиотек"},
    {"missing closing quote on file name", "у имени файла должна быть закрывающая кавычка"},
    {"file name is missing", "дальше должно быть имя файла"},
    {"a new namespace identifier is expected here", "здесь ожидается новый префикс области имен"},
    {"missing namespace qualifier", "здесь должен быть префикс области имен"},
    {"improper syntax for include-as", "неверное написание оператора include-as"},
    {"%s:%d - characters that code page 866 lacks are read as '?'",
     "%s:%d - символы, которых нет в кодовой странице 866, прочитаны как '?'"},

    {"illegal character (ASCII 0)", "недопустимый символ в исходном коде (ASCII 0)"},
    {"unknown escape character", "недопустимый управляющий символ"},
    {"number not formed correctly", "число записано неверно"},
    {"an identifier is expected here", "здесь ожидается имя"},
    {"only one decimal point allowed", "допустима только одна десятичная точка"},
    {"fractional part of number is missing", "отсутствует дробная часть числа"},
    {"exponent not formed correctly", "неверная экспоненциальная форма числа"},
    {"tab character found in string - use \\t instead",
     "в строке найден код табуляции - используйте \\t, а не клавишу"},
    {"end of line reached with no closing \"", "строка должна завершаться кавычкой \""},
    {"#! may only be on the first line of a program",
     "#! разрешено только в первой строке программы"},
    {"hex number not formed correctly", "шестнадцатеричное число записано неверно"},
    {"single-quote character is empty", "пара одиночных кавычек должна быть непустой"},
    {"character constant is missing a closing '",
     "у символьного атома должна быть закрывающая кавычка '"},
    {"Scanner()", "процедура Scanner()"},

    {"attempt to redefine %s", "попытка переопределения %s"},
    {"local constant", "местная константа"},
    {"local variable", "местная переменная"},
    {"parameter", "аргумент"},
    {"private variable", "частная переменная"},
    {"not used", "не используется"},
    {"never assigned a value", "не имеет величины"},
    {"%s %s in %s() in %s is %s", "%s %s в %s() в %s - %s"},
    {"%s %s in %s is %s", "%s %s в %s - %s"},

    {"unknown opcode: %d", "недопустимый код операции: %d"},
    {"%s:%d - statement after %s will never be executed",
     "%s:%d - оператор после %s никогда не будет выполнен"},
    {"Syntax error - expected to see possibly %s, not %s",
     "здесь, видимо, требуется %s, а не %s"},
    {"%s has not been declared", "имя %s должно быть объявлено"},
    {"A namespace qualifier is needed to resolve %s.\n%s is defined as a global symbol in:\n",
     "Здесь нужен префикс области имен для %s.\nИмя %s объявлено как глобальное в:\n"},
    {"%s takes %s%d argument%s", "%s требует %s%d аргумент%s"},
    {"only ", "только "},
    {"'$' must only appear between '[' and ']'", "'$' может быть только между '[' и ']'"},
    {"%.99s:%d - call to %s() might be short-circuited",
     "%.99s:%d - по вызову %s() возможна укороченная процедура"},
    {"Syntax error - expected to see an expression, not %s", "здесь ожидается выражение, а не %s"},
    {"may not assign to a for-loop variable", "переменная цикла for изменяется только автоматически"},
    {"may not change the value of a constant",
     "раз заданную величину константы невозможно изменить"},
    {"Syntax error - expected to see =, +=, -=, *=, /= or &=",
     "здесь ожидается =, +=, -=, *=, /= или &="},
    {"return must be inside a procedure or function",
     "оператор return-выдать должен быть внутри подпрограммы"},
    {"exit statement must be inside a loop", "оператор exit-выйти должен быть внутри цикла"},
    {"SetPS", "SetPS - частная сцена"},
    {"a loop variable name is expected here", "здесь ожидается имя переменной цикла"},
    {"a name is expected here", "здесь ожидается имя"},
    {"a variable name is expected here", "здесь ожидается имя переменной"},
    {"built-in routine %s() redefined", "переопределена встроенная подпрограмма %s()"},
    {"a type is expected here", "здесь ожидается тип"},
    {"a parameter name is expected here", "здесь ожидается имя аргумента"},
    {"expected to see a parameter declaration, not ')'",
     "ожидается определение аргумента, а не ')'"},
    {"badly-formed list of parameters - expected ',' or ')'",
     "неверная форма списка аргументов - ожидается ',' или ')'"},
    {"types must have exactly one parameter", "тип должен иметь единственный аргумент"},
    {"no value returned from function", "функция должна выдавать величину"},
    {"type must return true / false value", "тип должен выдавать величину истина/ложь"},
    {"sample size must be a positive integer", "размер выборки должен быть положительным целым"},
    {"unknown with/without option", "такого режима with/without нет"},
    {"'global' must be followed by:\n     <a type>, 'constant', 'procedure', 'type' or 'function'",
     "за 'global-везде' должно следовать:\n'constant-всегда', 'procedure-процедура',\n"
     "'type-тип', 'function-функция' или <имя пользовательского типа>"},
    {"function result must be assigned or used",
     "результат функции должен присваиваться или использоваться"},
    {"exit must be inside a loop", "оператор exit-выйти должен быть внутри цикла"},
    {"illegal character", "этот символ не входит в число допустимых"},
    {"unknown command", "такой команды в языке нет"},
    {"can't write to file %d: %s", "не удалась запись в файл %d: %s"},
};
// Lookups index kPairs by id, so a missing pair would shift the ones after it and leave the last
// id past the end. The check compares counts only: two swapped pairs still compile, so a new id
// and its pair must go in at the same position.
static_assert(sizeof(kPairs) / sizeof(kPairs[0]) == MSG_COUNT, "one pair per message id");

// message_pairs[id] = {English, Russian in code page 866}.
std::vector<std::string> russian_side;

}  // namespace

// A filled vector is the sign that the conversion is done. Returning early prevents a second set
// of strings from being appended, and it keeps the pointers given out by msg_side valid, because
// the vector does not change once filled.
void messages_init() {
  if (!russian_side.empty()) return;
  russian_side.reserve(MSG_COUNT);
  // Pushing in table order makes russian_side[id] and kPairs[id] the same message.
  for (const PairText& p : kPairs) russian_side.push_back(cp866(p.russian));
}

// Returns a pointer into one of the two tables, so the caller must not free it. An id outside the
// table gives an empty string rather than nullptr.
const char* msg_side(MsgId id, int lang) {
  // MSG_COUNT is one past the last message, hence >=. The test has to come before either table is
  // indexed.
  if (id < 0 || id >= MSG_COUNT) return "";
  if (lang != 2) return kPairs[id].english;
  // Russian therefore works without any start-up call; after the first time this costs one
  // emptiness test.
  messages_init();
  return russian_side[id].c_str();
}

const char* msg(MsgId id) { return msg_side(id, language); }

// Formats in two passes: the first only measures, the second writes into a string of the right
// size. With MSG_CANT_OPEN in English and "a.ex", n is 15, the buffer gets 16 bytes and the result
// is cut back to 15. The format is looked up at run time, so the caller must match the argument
// types to the message.
std::string msg_format(MsgId id, ...) {
  const char* fmt = msg(id);
  va_list ap, ap2;
  va_start(ap, id);
  // The measuring pass uses up ap, so the writing pass needs its own copy, taken beforehand.
  va_copy(ap2, ap);
  int n = std::vsnprintf(nullptr, 0, fmt, ap);
  va_end(ap);
  std::string out;
  // A negative n means a formatting error and 0 means empty text; both return an empty string.
  if (n > 0) {
    // vsnprintf also writes a terminating zero, which needs the extra byte; the second resize
    // drops it again.
    out.resize(size_t(n) + 1);
    std::vsnprintf(out.data(), out.size(), fmt, ap2);
    out.resize(size_t(n));
  }
  // Outside the if, because a copied list must be ended even when nothing was written.
  va_end(ap2);
  return out;
}

// Compares the whole table text, including placeholders and line ends: "Warning: %s\n" is found,
// an already formatted warning is not. The search is linear over the table.
const char* msg_by_english(const std::string& english) {
  for (int i = 0; i < MSG_COUNT; ++i)
    if (english == kPairs[i].english) return msg(MsgId(i));
  // Unlike msg_side, an unknown text gives nullptr here, so callers must test the result.
  return nullptr;
}
