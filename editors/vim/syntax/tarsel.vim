" Vim syntax file for Tarsel (.tx, .txw, .txu, .txi): both vocabularies.
" Written by tools/editor_syntax.py from src/lexer/keylist.cpp; do not edit.
" Install: copy syntax/ and ftdetect/ into ~/.vim (or a package directory).
if exists("b:current_syntax")
  finish
endif

" Names are letters, digits and "_"; Cyrillic letters are letters too.
setlocal iskeyword=@,48-57,_,128-255
syn case match

syn keyword tarselConditional by do else elsif end exit for if
syn keyword tarselConditional return then to while а_если выдать выйти до
syn keyword tarselConditional если иначе от по пока стоп то цикл
syn keyword tarselStatement constant function global include procedure type везде всегда
syn keyword tarselStatement процедура тип учесть функция
syn keyword tarselOperatorWord and not or xor и или не но
syn keyword tarselType atom integer object sequence объект ряд целое число
syn keyword tarselBuiltin abort and_bits append arctan c_func c_proc call call_func
syn keyword tarselBuiltin call_proc clear_screen close command_line compare cos date equal
syn keyword tarselBuiltin find find_from floor get_key get_pixel getc getenv gets
syn keyword tarselBuiltin length log machine_func machine_proc match match_from mem_copy mem_set
syn keyword tarselBuiltin not_bits open or_bits peek peek4s peek4u pixel platform
syn keyword tarselBuiltin poke poke4 position power prepend print printf profile
syn keyword tarselBuiltin puts rand remainder repeat routine_id sin sprintf sqrt
syn keyword tarselBuiltin system system_exec tan task_clock_start task_clock_stop task_create task_list task_schedule
syn keyword tarselBuiltin task_self task_status task_suspend task_yield time trace xor_bits И_побитно
syn keyword tarselBuiltin ИЛИ_побитно НЕ_побитно НО_побитно арктангенс внешняя_программа время вывести вызвать
syn keyword tarselBuiltin вызвать_процедуру вызвать_функцию дата дело_время дело_другое дело_новое дело_номер дело_отложить
syn keyword tarselBuiltin дело_список дело_статус дело_часы_пуск дело_часы_стоп длина добавить закрыть записать_в_память
syn keyword tarselBuiltin записать_в_память_4_байта заполнить_память знакоместо команда_ОС командная_строка копировать_память корень косинус
syn keyword tarselBuiltin логарифм машинная_процедура машинная_функция найти найти_от остаток открыть очистить_экран
syn keyword tarselBuiltin печатать печатать_в_ряд печатать_в_формате платформа повторить подпрограмма_номер получить_байт получить_клавишу
syn keyword tarselBuiltin получить_окружение получить_строку прервать прибавить профиль процедура_Си равно синус
syn keyword tarselBuiltin случайные_числа сопоставить сопоставить_от сравнить степень тангенс точки трасса
syn keyword tarselBuiltin функция_Си цвет_точек целая_часть читать_из_памяти читать_из_памяти_4_байта_без_знака читать_из_памяти_4_байта_со_знаком
" with/without and the option word after it (an option word is one only there).
syn keyword tarselWith contained with without без с
syn keyword tarselOption contained profile profile_time trace type_check warning предупр проф_вр проф_оп
syn keyword tarselOption contained тип_про трассир
syn match tarselOptionLine "\<\(with\|without\|с\|без\)\>\(\s\+\k\+\)\=" contains=tarselWith,tarselOption

syn match tarselShebang "\%^#!.*$"
syn match tarselComment "--.*$" contains=@Spell
syn match tarselEscape contained "\\[ntr\\\"']"
syn region tarselString start=+"+ skip=+\\\\\|\\"+ end=+"+ end=+$+ contains=tarselEscape
syn match tarselCharacter "'\\[ntr\\\"']'\|'[^'\\]'"
syn match tarselNumber "\<\d\+\(\.\d\+\)\=\([eE][-+]\=\d\+\)\=\>"
syn match tarselNumber "#[0-9A-F]\+\>"
" A name qualified by a namespace is no reserved word or built-in, whatever its name.
syn match tarselQualified "\<\k\+:\k\+" contains=tarselNamespace
syn match tarselNamespace contained "\<\k\+\ze:"

hi def link tarselConditional Conditional
hi def link tarselStatement Statement
hi def link tarselWith Statement
hi def link tarselOperatorWord Operator
hi def link tarselType Type
hi def link tarselBuiltin Function
hi def link tarselOption Constant
hi def link tarselShebang PreProc
hi def link tarselComment Comment
hi def link tarselEscape SpecialChar
hi def link tarselString String
hi def link tarselCharacter Character
hi def link tarselNumber Number
hi def link tarselNamespace Identifier

let b:current_syntax = "tarsel"
