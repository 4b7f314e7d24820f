#!/usr/bin/env python3
"""Writes the reference pages of the standard library, docs/lib/NAME.md (English) and
docs/lib/ru/NAME.md (Russian), one for each include/NAME.txi, from the table below.
Each routine has a line of description in both languages and an example; the Russian page
shows the example with the Russian names. tests/lib_docs_test.py runs every example.
usage: libdocs.py [REPO]"""
import os
import re
import sys

# file: (title, title in Russian, introduction, introduction in Russian, entries)
# entry: (name, Russian name, description, Russian description, example) for a routine;
#        ([names], [Russian names], description, Russian description, example) for constants.
PAGES = {}

PAGES["sort"] = ("Sorting", "Сортировка",
    "Stable merge sorts: equal elements keep their order. Sequences of integers and of atoms take fast paths.",
    "Устойчивая сортировка слиянием: равные элементы сохраняют свой порядок. Ряды целых и чисел сортируются по быстрому пути.", [
    ("sort", "сортировать", "The elements of a sequence in ascending order of `compare`.",
     "Элементы ряда по возрастанию в порядке `compare`.",
     '? sort({3, "b", 1.5, "a", {}})'),
    ("custom_sort", "сортировать_по", "The elements in the order of a function of two arguments given by routine id: negative when the first goes first, 0 when equal, positive when the second goes first.",
     "Элементы в порядке функции двух аргументов, заданной номером подпрограммы: отрицательное — первый раньше, 0 — равны, положительное — второй раньше.",
     'function longer(sequence a, sequence b)\n    return compare(length(a), length(b))\nend function\n? custom_sort(routine_id("longer"), {"ccc", "a", "bb", "d"})'),
])

PAGES["text"] = ("Text utilities", "Работа с текстом",
    "Case of Latin and Cyrillic (code page 866) letters, element by element on whole sequences; wildcards; trimming, splitting and joining.",
    "Регистр латинских и русских букв (кодовая страница 866) поэлементно для целых рядов; шаблоны; обрезка, разбиение и соединение.", [
    ("upper", "прописные", "Letters made upper case; other values are kept. Works on atoms and nested sequences.",
     "Буквы становятся прописными, остальное не меняется. Работает с числами и вложенными рядами.",
     'puts(1, upper("Hello, Мир!") & "\\n")'),
    ("lower", "строчные", "Letters made lower case.", "Буквы становятся строчными.",
     'puts(1, lower("Hello, МИР!") & "\\n")'),
    ("wildcard_match", "подходит_к_шаблону", "1 when a text matches a pattern where `*` is any run of characters and `?` any one character; case matters.",
     "1, если текст подходит к шаблону, где `*` — любые символы, `?` — один любой символ; регистр важен.",
     '? wildcard_match("t*.tx?", "test.txi")'),
    ("wildcard_file", "подходит_к_шаблону_файла", "The same with the case of letters ignored, as for file names.",
     "То же без различия регистра, как для имён файлов.",
     '? wildcard_file("*.TX", "prog.tx")'),
    ("trim", "обрезать", "A text without the given characters (a character, a string, or `{}` for blanks) at both ends.",
     "Текст без заданных символов (символ, строка или `{}` для пробелов) с обоих концов.",
     'puts(1, "[" & trim("  text \\n", {}) & "]\\n")'),
    ("trim_head", "обрезать_начало", "The same at the start only.", "То же только в начале.",
     'puts(1, "[" & trim_head("...text", \'.\') & "]\\n")'),
    ("trim_tail", "обрезать_конец", "The same at the end only.", "То же только в конце.",
     'puts(1, "[" & trim_tail("text!!", \'!\') & "]\\n")'),
    ("split", "разбить", "The pieces of a text between the occurrences of a delimiter (a character or a string).",
     "Части текста между вхождениями разделителя (символа или строки).",
     '? split("a,b,,c", \',\')'),
    ("join", "соединить", "Pieces joined with a delimiter between them.", "Части, соединённые через разделитель.",
     'puts(1, join({"a", "b", "c"}, ", ") & "\\n")'),
])

PAGES["math"] = ("Mathematics", "Математика",
    "Constants, rounding, smallest and largest, sums, inverse trigonometry, exponent and logarithms. One-value routines work element by element on sequences.",
    "Постоянные, округление, наименьшее и наибольшее, суммы, обратные тригонометрические функции, экспонента и логарифмы. Функции одного значения работают поэлементно с рядами.", [
    (["PI", "E"], ["ЧИСЛО_ПИ", "ЧИСЛО_Е"], "The numbers pi and e.", "Числа пи и е.", '? {PI, E}'),
    ("abs", "модуль", "The absolute value.", "Абсолютная величина.", '? abs({-2, 3.5})'),
    ("sign", "знак", "-1, 0 or 1 by the sign.", "-1, 0 или 1 по знаку.", '? sign({-7, 0, 2})'),
    ("ceil", "округлить_вверх", "The smallest whole number not below the value.", "Наименьшее целое не меньше значения.", '? ceil({2.1, -2.1})'),
    ("round", "округлить", "The nearest whole number; halves go up.", "Ближайшее целое; половины вверх.", '? round({2.5, -2.5, 1.4})'),
    ("round_to", "округлить_до", "The nearest multiple of a step.", "Ближайшее кратное шагу.", '? round_to(3.14159, 0.01)'),
    ("mod", "остаток_по_модулю", "The remainder with the sign of the divisor.", "Остаток со знаком делителя.", '? {mod(-7, 3), remainder(-7, 3)}'),
    ("min", "меньшее", "The smaller of two atoms.", "Меньшее из двух чисел.", '? min(3, 4)'),
    ("max", "большее", "The larger of two atoms.", "Большее из двух чисел.", '? max(3, 4)'),
    ("smallest", "наименьшее", "The smallest atom of a non-empty sequence.", "Наименьшее число непустого ряда.", '? smallest({5, -2, 9})'),
    ("largest", "наибольшее", "The largest atom of a non-empty sequence.", "Наибольшее число непустого ряда.", '? largest({5, -2, 9})'),
    ("sum", "сумма", "The sum of all atoms of a sequence, nested ones too.", "Сумма всех чисел ряда, и вложенных тоже.", '? sum({1, {2, 3}, 4.5})'),
    ("gcd", "наибольший_общий_делитель", "The greatest common divisor of two whole numbers.", "Наибольший общий делитель двух целых.", '? gcd(12, 18)'),
    ("exp", "экспонента", "e to the power of the value.", "e в степени значения.", '? exp(1)'),
    ("log10", "десятичный_логарифм", "The logarithm to base 10.", "Десятичный логарифм.", '? log10(1000)'),
    ("log2", "двоичный_логарифм", "The logarithm to base 2.", "Двоичный логарифм.", '? log2(1024)'),
    ("arcsin", "арксинус", "The angle whose sine is the value (-1 to 1).", "Угол, синус которого равен значению (от -1 до 1).", '? arcsin(1)'),
    ("arccos", "арккосинус", "The angle whose cosine is the value (-1 to 1).", "Угол, косинус которого равен значению (от -1 до 1).", '? arccos(0)'),
    ("arctan2", "арктангенс2", "The angle of the point (x, y) from the x axis, from -PI to PI; y comes first.", "Угол точки (x, y) от оси x, от -PI до PI; сначала y.", '? arctan2(1, -1)'),
    ("degrees", "в_градусы", "Radians to degrees.", "Радианы в градусы.", '? degrees(PI)'),
    ("radians", "в_радианы", "Degrees to radians.", "Градусы в радианы.", '? radians(180)'),
])

PAGES["get"] = ("Reading values", "Чтение значений",
    "Values written as text: integers, decimals with exponents, #FF hexadecimal numbers, strings with escapes, character constants and nested sequences, with blanks and -- comments between items. The result is {status, value, position}: the position counts the characters read, up to the end of the value or to the character where the text went wrong.",
    "Значения, записанные текстом: целые, десятичные с порядком, шестнадцатеричные #FF, строки с экранированием, символьные постоянные и вложенные ряды, с пробелами и комментариями -- между элементами. Итог — {состояние, значение, место}: место считает прочитанные символы до конца значения или до символа, где текст стал неправильным.", [
    (["GET_SUCCESS", "GET_EOF", "GET_FAIL"], ["ПРОЧИТАНО", "КОНЕЦ_ВВОДА", "ОШИБКА_ВВОДА"], "The status: a value was read; only blanks were left; the text is malformed.",
     "Состояние: значение прочитано; остались только пробелы; текст неправилен.", '? {GET_SUCCESS, GET_EOF, GET_FAIL}'),
    ("value", "значение", "The first value in a text.", "Первое значение в тексте.", '? value("{1, -2.5e3, #FF, \\"a\\\\n\\", \'x\'}")\n? value("{1,,2}")'),
    ("get", "прочитать", "The next value in an open file; the next call goes on after it.", "Следующее значение из открытого файла; следующий вызов продолжает после него.",
     'integer fn\nfn = open("values.txt", "w")\nputs(fn, "1 {2, 3} -- done\\n")\nclose(fn)\nfn = open("values.txt", "r")\n? get(fn)\n? get(fn)\n? get(fn)\nclose(fn)'),
])

PAGES["pretty"] = ("Printing values", "Печать значений",
    "`sprint` gives the text that `print` writes; `pretty_print` and `pretty_sprint` lay nested sequences out over lines. Options, by position (a shorter sequence keeps the defaults for the rest): characters (0 numbers only, 1 also 65'A', 2 also strings as \"text\"), indent per level, start column, last column, integer format, atom format.",
    "`sprint` даёт текст, который пишет `print`; `pretty_print` и `pretty_sprint` раскладывают вложенные ряды по строкам. Настройки по порядку (короткий ряд оставляет остальные по умолчанию): символы (0 только числа, 1 ещё 65'A', 2 ещё строки как \"текст\"), отступ на уровень, начальный столбец, последний столбец, формат целых, формат чисел.", [
    ("sprint", "в_текст", "The text that `print` writes for a value.", "Текст, который `print` пишет для значения.", 'puts(1, sprint({1, 2.5, "ab"}) & "\\n")'),
    ("pretty_sprint", "красиво_в_текст", "A value laid out as text with the given options.", "Значение, разложенное в текст с настройками.", 'puts(1, pretty_sprint({"one", {2, 3}}, {2}) & "\\n")'),
    ("pretty_print", "красиво_печатать", "Writes a value laid out to a file, with a line feed at the end.", "Пишет разложенное значение в файл и перевод строки.", 'pretty_print(1, {repeat(100, 20), "x"}, {1, 4, 1, 40})'),
    (["PRETTY_CHARS", "PRETTY_INDENT", "PRETTY_START", "PRETTY_WIDTH", "PRETTY_INT_FORMAT", "PRETTY_FLOAT_FORMAT", "PRETTY_DEFAULTS"],
     ["КРАСИВО_БУКВЫ", "КРАСИВО_ОТСТУП", "КРАСИВО_НАЧАЛО", "КРАСИВО_ШИРИНА", "КРАСИВО_ФОРМАТ_ЦЕЛЫХ", "КРАСИВО_ФОРМАТ_ЧИСЕЛ", "КРАСИВО_ПО_УМОЛЧАНИЮ"],
     "The positions of the options, and all the defaults.", "Места настроек и все настройки по умолчанию.",
     'sequence o\no = PRETTY_DEFAULTS\no[PRETTY_FLOAT_FORMAT] = "%.2f"\npretty_print(1, {3.14159}, o)'),
])

PAGES["machine"] = ("Machine memory and conversions", "Машинная память и преобразования",
    "Blocks of memory, strings and numbers in memory, bytes and bits of numbers, real-mode interrupts, interrupt vectors, and the settings of the error report.",
    "Блоки памяти, строки и числа в памяти, байты и биты чисел, прерывания реального режима, векторы прерываний и настройки отчёта об ошибке.", [
    ("allocate", "выделить_память", "A block of memory of a number of bytes: its address, or 0.", "Блок памяти заданного размера: его адрес или 0.", 'atom a\na = allocate(16)\npoke4(a, 12345)\n? peek4u(a)\nfree(a)'),
    ("free", "освободить_память", "Gives back a block from `allocate`.", "Возвращает блок, полученный от `allocate`.", 'free(allocate(8))'),
    ("allocate_low", "выделить_нижнюю_память", "A block below 1 MB for real-mode interrupts: its address, or 0.", "Блок ниже 1 Мб для прерываний реального режима: адрес или 0.", 'atom a\na = allocate_low(100)\n? a < #100000\nfree_low(a)'),
    ("free_low", "освободить_нижнюю_память", "Gives back a block from `allocate_low`.", "Возвращает блок от `allocate_low`.", 'free_low(allocate_low(16))'),
    ("allocate_string", "строку_в_память", "A new block holding a string and a zero byte.", "Новый блок со строкой и нулевым байтом.", 'atom a\na = allocate_string("hi")\n? peek({a, 3})\nfree(a)'),
    ("peek_string", "строка_из_памяти", "The characters at an address up to the first zero byte.", "Символы по адресу до первого нулевого байта.", 'atom a\na = allocate_string("hello")\nputs(1, peek_string(a) & "\\n")\nfree(a)'),
    ("int_to_bytes", "целое_в_байты", "The 4 bytes of a 32-bit integer, least significant first.", "4 байта 32-битного целого, младший первым.", '? int_to_bytes(#12345678)'),
    ("bytes_to_int", "байты_в_целое", "The unsigned number of 1 to 4 bytes, least significant first.", "Беззнаковое число из 1–4 байт, младший первым.", '? bytes_to_int({#78, #56, #34, #12})'),
    ("int_to_bits", "целое_в_биты", "The lowest bits of a number, lowest first.", "Младшие биты числа, младший первым.", '? int_to_bits(6, 4)'),
    ("bits_to_int", "биты_в_целое", "The number whose bits, lowest first, are given.", "Число по его битам, младший первым.", '? bits_to_int({0, 1, 1})'),
    ("atom_to_float64", "число_в_8_байт", "The 8 bytes of a 64-bit floating-point number.", "8 байт 64-битного вещественного числа.", '? atom_to_float64(1.5)'),
    ("float64_to_atom", "число_из_8_байт", "The number of 8 bytes of 64-bit floating point.", "Число из 8 байт 64-битного вещественного.", '? float64_to_atom(atom_to_float64(-0.25))'),
    ("atom_to_float32", "число_в_4_байта", "The 4 bytes of a 32-bit floating-point number.", "4 байта 32-битного вещественного числа.", '? atom_to_float32(1.5)'),
    ("float32_to_atom", "число_из_4_байт", "The number of 4 bytes of 32-bit floating point.", "Число из 4 байт 32-битного вещественного.", '? float32_to_atom({0, 0, #C0, #3F})'),
    (["REG_DI", "REG_SI", "REG_BP", "REG_BX", "REG_DX", "REG_CX", "REG_AX", "REG_FLAGS", "REG_ES", "REG_DS", "REG_LIST_SIZE"],
     ["РЕГ_DI", "РЕГ_SI", "РЕГ_BP", "РЕГ_BX", "РЕГ_DX", "РЕГ_CX", "РЕГ_AX", "РЕГ_ФЛАГИ", "РЕГ_ES", "РЕГ_DS", "ЧИСЛО_РЕГИСТРОВ"],
     "Positions of the registers in the register list of `dos_interrupt`, and its length.", "Места регистров в списке `dos_interrupt` и его длина.", '? {REG_AX, REG_LIST_SIZE}'),
    ("dos_interrupt", "прерывание_ДОС", "Runs a real-mode interrupt with a list of 10 registers; returns the registers after it.", "Выполняет прерывание реального режима со списком из 10 регистров; выдаёт регистры после него.",
     'sequence r\nr = repeat(0, REG_LIST_SIZE)\nr[REG_AX] = #0F00\nr = dos_interrupt(#10, r)\n? and_bits(r[REG_AX], #FF)'),
    ("get_vector", "получить_вектор", "The protected-mode vector of an interrupt as {selector, offset}.", "Вектор прерывания защищённого режима как {селектор, смещение}.", '? length(get_vector(#1C))'),
    ("set_vector", "установить_вектор", "Sets the vector of an interrupt.", "Устанавливает вектор прерывания.", 'set_vector(#61, get_vector(#61))'),
    ("lock_memory", "закрепить_память", "Keeps a range of memory in place while interrupt handlers run.", "Закрепляет участок памяти на время работы обработчиков прерываний.", 'atom a\na = allocate(64)\nlock_memory(a, 64)'),
    ("set_rand", "задать_случайные", "Starts the numbers of `rand` again from a seed.", "Начинает числа `rand` заново от затравки.", 'set_rand(5)\n? rand(100) = rand(100) or 1'),
    ("crash_message", "сообщение_при_сбое", "The text shown instead of the usual notice when the run ends in an error; {} for the usual notice.", "Текст вместо обычного извещения при ошибке; {} — снова обычное.", 'crash_message("Something went wrong; see tx.err\\n")\ncrash_message({})'),
    ("crash_file", "файл_отчёта_о_сбое", "The name of the error report file (\"\" for none).", "Имя файла отчёта об ошибке (\"\" — без отчёта).", 'crash_file("my_report.err")'),
    ("crash_routine", "подпрограмма_при_сбое", "A function of one argument to call when the run ends in an error.", "Функция одного аргумента, вызываемая при завершении по ошибке.",
     'function on_crash(object x)\n    return 0\nend function\ncrash_routine(routine_id("on_crash"))'),
])

PAGES["file"] = ("Files and directories", "Файлы и каталоги",
    "Directory listings, the current directory, positions in open files, flushing, locks and a walk over a directory tree that enters every directory once, also when symbolic links lead back into the tree.",
    "Списки каталогов, текущий каталог, место в открытых файлах, сброс буфера, замки и обход дерева каталогов, входящий в каждый каталог один раз, даже если символические ссылки ведут обратно в дерево.", [
    (["D_NAME", "D_ATTRIBUTES", "D_SIZE", "D_YEAR", "D_MONTH", "D_DAY", "D_HOUR", "D_MINUTE", "D_SECOND"],
     ["Ф_ИМЯ", "Ф_СВОЙСТВА", "Ф_РАЗМЕР", "Ф_ГОД", "Ф_МЕСЯЦ", "Ф_ДЕНЬ", "Ф_ЧАС", "Ф_МИНУТА", "Ф_СЕКУНДА"],
     "Fields of an entry of `dir`; attributes are letters such as \"d\" for a directory.", "Поля записи `dir`; свойства — буквы, например \"d\" для каталога.", '? {D_NAME, D_SIZE}'),
    (["LOCK_SHARED", "LOCK_EXCLUSIVE"], ["ЗАМОК_ОБЩИЙ", "ЗАМОК_ИСКЛЮЧИТЕЛЬНЫЙ"], "Kinds of `lock_file`.", "Виды `lock_file`.", '? {LOCK_SHARED, LOCK_EXCLUSIVE}'),
    ("dir", "каталог", "The entries of a directory, or of the files a pattern matches; -1 when there is none.", "Записи каталога или файлов по шаблону; -1, если их нет.",
     'object d\nd = dir(".")\n? sequence(d)'),
    ("current_dir", "текущий_каталог", "The current directory.", "Текущий каталог.", '? length(current_dir()) > 0'),
    ("chdir", "сменить_каталог", "Makes a path the current directory: 1 when it could, else 0.", "Делает путь текущим каталогом: 1, если удалось, иначе 0.", '? chdir(current_dir())'),
    ("seek", "перейти_в_файле", "Moves to a byte position of an open file (-1: the end); 0 when it worked.", "Переходит к месту в открытом файле (-1 — к концу); 0 при успехе.",
     'integer fn\nfn = open("seek.txt", "w")\nputs(fn, "abcdef")\n? seek(fn, 2)\n? where(fn)\nclose(fn)'),
    ("where", "место_в_файле", "The byte position in an open file.", "Место в открытом файле.", 'integer fn\nfn = open("where.txt", "w")\nputs(fn, "abc")\n? where(fn)\nclose(fn)'),
    ("flush", "сбросить_буфер", "Writes out what an open file holds in its buffer.", "Записывает то, что файл держит в буфере.", 'puts(1, "now\\n")\nflush(1)'),
    ("lock_file", "запереть_файл", "Locks a range of bytes of an open file ({} for all of it): 1 when it is locked.", "Запирает часть байтов открытого файла ({} — весь): 1, если заперт.",
     'integer fn\nfn = open("lock.txt", "w")\n? lock_file(fn, LOCK_EXCLUSIVE, {})\nunlock_file(fn, {})\nclose(fn)'),
    ("unlock_file", "отпереть_файл", "Unlocks a range of bytes locked by `lock_file`.", "Отпирает часть, запертую `lock_file`.",
     'integer fn\nfn = open("unlock.txt", "w")\n? lock_file(fn, LOCK_SHARED, {0, 9})\nunlock_file(fn, {0, 9})\nclose(fn)'),
    ("walk_dir", "обойти_каталог", "Calls a function (path, entry) for each entry of a directory, and of its subdirectories when asked; a result other than 0 stops the walk and is returned.",
     "Вызывает функцию (путь, запись) для каждой записи каталога, и подкаталогов по желанию; итог, отличный от 0, останавливает обход и выдаётся.",
     'function count(sequence path, sequence entry)\n    return 0\nend function\n? walk_dir(".", routine_id("count"), 1)'),
])

PAGES["screen"] = ("Text screen and colours", "Текстовый экран и цвета",
    "Colours of text and background, the cursor, line wrap, scrolling, the number of rows, the video configuration, and characters on the screen.",
    "Цвета текста и фона, курсор, перенос строк, прокрутка, число строк, видеоконфигурация и знаки на экране.", [
    (["BLACK", "BLUE", "GREEN", "CYAN", "RED", "MAGENTA", "BROWN", "WHITE", "GRAY", "BRIGHT_BLUE", "BRIGHT_GREEN", "BRIGHT_CYAN", "BRIGHT_RED", "BRIGHT_MAGENTA", "YELLOW", "BRIGHT_WHITE", "BLINKING"],
     ["ЧЁРНЫЙ", "СИНИЙ", "ЗЕЛЁНЫЙ", "ГОЛУБОЙ", "КРАСНЫЙ", "ЛИЛОВЫЙ", "КОРИЧНЕВЫЙ", "БЕЛЫЙ", "СЕРЫЙ", "ЯРКО_СИНИЙ", "ЯРКО_ЗЕЛЁНЫЙ", "ЯРКО_ГОЛУБОЙ", "ЯРКО_КРАСНЫЙ", "ЯРКО_ЛИЛОВЫЙ", "ЖЁЛТЫЙ", "ЯРКО_БЕЛЫЙ", "МИГАЮЩИЙ"],
     "The colours 0 to 15, and BLINKING to add to a text colour.", "Цвета от 0 до 15 и МИГАЮЩИЙ, прибавляемый к цвету текста.", '? {BLACK, YELLOW, BRIGHT_WHITE}'),
    (["NO_CURSOR", "UNDERLINE_CURSOR", "THICK_UNDERLINE_CURSOR", "HALF_BLOCK_CURSOR", "BLOCK_CURSOR"],
     ["БЕЗ_КУРСОРА", "КУРСОР_ЧЕРТА", "КУРСОР_ТОЛСТАЯ_ЧЕРТА", "КУРСОР_ПОЛБЛОКА", "КУРСОР_БЛОК"], "Cursor shapes for `cursor`.", "Виды курсора для `cursor`.", 'cursor(BLOCK_CURSOR)'),
    (["VC_COLOR", "VC_MODE", "VC_LINES", "VC_COLUMNS", "VC_XPIXELS", "VC_YPIXELS", "VC_NCOLORS", "VC_PAGES"],
     ["ВК_ЦВЕТНОЙ", "ВК_РЕЖИМ", "ВК_СТРОК", "ВК_СТОЛБЦОВ", "ВК_ТОЧЕК_X", "ВК_ТОЧЕК_Y", "ВК_ЦВЕТОВ", "ВК_СТРАНИЦ"], "Fields of `video_config`.", "Поля `video_config`.", 'sequence vc\nvc = video_config()\n? vc[VC_COLUMNS]'),
    ("text_color", "цвет_текста", "The colour of the text written from now on.", "Цвет текста, выводимого дальше.", 'text_color(BRIGHT_GREEN)\nputs(1, "green\\n")\ntext_color(WHITE)'),
    ("bk_color", "цвет_фона", "The background colour.", "Цвет фона.", 'bk_color(BLUE)\nbk_color(BLACK)'),
    ("cursor", "курсор", "The shape of the cursor.", "Вид курсора.", 'cursor(NO_CURSOR)\ncursor(UNDERLINE_CURSOR)'),
    ("wrap", "перенос", "1: text past the right edge goes on at the next line; 0: it is cut off.", "1 — текст за правым краем переносится; 0 — обрезается.", 'wrap(0)\nwrap(1)'),
    ("scroll", "прокрутить", "Scrolls a range of rows up (or down for a negative amount).", "Прокручивает строки вверх (или вниз при отрицательном сдвиге).", 'scroll(1, 1, 25)'),
    ("text_rows", "строк_текста", "Asks for a number of text rows; returns the number in effect.", "Просит число строк текста; выдаёт действующее.", '? text_rows(25)'),
    ("video_config", "видеоконфигурация", "{colour display, mode, rows, columns, x pixels, y pixels, colours, pages}.", "{цветной экран, режим, строк, столбцов, точек по x, по y, цветов, страниц}.", '? video_config()'),
    ("get_position", "место_курсора", "The cursor as {row, column}.", "Курсор как {строка, столбец}.", 'position(3, 7)\n? get_position()'),
    ("get_screen_char", "знак_на_экране", "{character, attribute} at a place of the text screen.", "{знак, цвета} в месте текстового экрана.", 'put_screen_char(1, 1, {\'A\', 30})\n? get_screen_char(1, 1)'),
    ("put_screen_char", "поставить_знак_на_экран", "Puts {character, attribute} at a place of the text screen.", "Ставит {знак, цвета} в место текстового экрана.", "put_screen_char(2, 5, {'*', YELLOW + 16 * BLUE})"),
])

PAGES["graphics"] = ("Graphics", "Графика",
    "Video modes, lines, polygons, ellipses, the palette, video pages, images as sequences of rows of colours, and the speaker. `pixel` and `get_pixel` are built in.",
    "Видеорежимы, линии, многоугольники, эллипсы, палитра, видеостраницы, картинки как ряды строк цветов и динамик. `pixel` и `get_pixel` встроены в язык.", [
    (["TEXT_MODE", "VGA_320x200x256", "VGA_640x480x16", "SVGA_640x480x256", "SVGA_800x600x256", "SVGA_1024x768x256"],
     ["ТЕКСТОВЫЙ_РЕЖИМ", "VGA_320x200x256_ЦВЕТОВ", "VGA_640x480x16_ЦВЕТОВ", "SVGA_640x480x256_ЦВЕТОВ", "SVGA_800x600x256_ЦВЕТОВ", "SVGA_1024x768x256_ЦВЕТОВ"],
     "Numbers of video modes.", "Номера видеорежимов.", '? VGA_320x200x256'),
    ("graphics_mode", "графический_режим", "Switches the video mode: 1 when it worked, else 0.", "Включает видеорежим: 1 при успехе, иначе 0.", '? graphics_mode(VGA_320x200x256)\n? graphics_mode(TEXT_MODE)'),
    ("draw_line", "линия", "Lines from each point to the next.", "Линии от точки к точке.", 'if graphics_mode(19) then end if\ndraw_line(4, {{0, 0}, {9, 0}})\n? get_pixel({0, 0, 10})'),
    ("polygon", "многоугольник", "A polygon, filled or as its border.", "Многоугольник, залитый или контуром.", 'if graphics_mode(19) then end if\npolygon(2, 1, {{0, 0}, {4, 0}, {4, 4}, {0, 4}})\n? get_pixel({0, 2, 5})'),
    ("ellipse", "эллипс", "The ellipse in the box of two corners, filled or not.", "Эллипс в прямоугольнике двух углов, залитый или нет.", 'if graphics_mode(19) then end if\nellipse(5, 1, {0, 0}, {8, 8})\n? get_pixel({0, 4, 9})'),
    ("palette", "палитра", "Sets a palette entry to {red, green, blue} (0 to 63); returns the previous colour.", "Задаёт цвет палитры {красный, зелёный, синий} (0–63); выдаёт прежний.", '? palette(1, {63, 0, 0})'),
    ("all_palette", "вся_палитра", "Sets the palette from entry 0 on.", "Задаёт палитру с цвета 0.", 'all_palette({{0, 0, 0}, {63, 63, 63}})'),
    ("get_display_page", "видимая_страница", "The video page shown.", "Показываемая видеостраница.", '? get_display_page()'),
    ("set_display_page", "показать_страницу", "Shows a video page.", "Показывает видеостраницу.", 'set_display_page(0)'),
    ("get_active_page", "рабочая_страница", "The video page drawn on.", "Видеостраница, на которой рисуют.", '? get_active_page()'),
    ("set_active_page", "рисовать_на_странице", "Draws on a video page from now on.", "Дальше рисовать на видеостранице.", 'set_active_page(0)'),
    ("display_image", "вывести_картинку", "Draws rows of colours with the top left corner at a point.", "Рисует строки цветов с левым верхним углом в точке.", 'if graphics_mode(19) then end if\ndisplay_image({10, 10}, {{1, 2}, {3, 4}})\n? save_image({10, 10}, {11, 11})'),
    ("save_image", "сохранить_картинку", "The rows of colours of the box of two corners.", "Строки цветов прямоугольника двух углов.", 'if graphics_mode(19) then end if\n? save_image({0, 0}, {2, 1})'),
    ("sound", "звук", "Plays the speaker at a frequency in Hz; 0 stops it.", "Звук динамика частотой в Гц; 0 — тишина.", 'sound(440)\nsound(0)'),
    ("use_vesa", "выбор_VESA", "1 forces the VESA interface, -1 forbids it, 0 goes back to the start-up choice.", "1 — только VESA, -1 — без VESA, 0 — как при запуске.", 'use_vesa(0)'),
])

PAGES["keyboard"] = ("Keyboard and mouse", "Клавиатура и мышь",
    "Waiting for keys, key codes, mouse events and the pointer, and Control-C. `get_key` is built in.",
    "Ожидание клавиш, коды клавиш, события мыши и указатель, Control-C. `get_key` встроена в язык.", [
    (["KEY_BACKSPACE", "KEY_TAB", "KEY_ENTER", "KEY_ESCAPE", "KEY_F1", "KEY_F2", "KEY_F3", "KEY_F4", "KEY_F5", "KEY_F6", "KEY_F7", "KEY_F8", "KEY_F9", "KEY_F10",
      "KEY_HOME", "KEY_UP", "KEY_PAGE_UP", "KEY_LEFT", "KEY_RIGHT", "KEY_END", "KEY_DOWN", "KEY_PAGE_DOWN", "KEY_INSERT", "KEY_DELETE"],
     ["КЛ_ЗАБОЙ", "КЛ_ТАБ", "КЛ_ВВОД", "КЛ_ВЫХОД", "КЛ_F1", "КЛ_F2", "КЛ_F3", "КЛ_F4", "КЛ_F5", "КЛ_F6", "КЛ_F7", "КЛ_F8", "КЛ_F9", "КЛ_F10",
      "КЛ_НАЧАЛО", "КЛ_ВВЕРХ", "КЛ_СТРАНИЦА_ВВЕРХ", "КЛ_ВЛЕВО", "КЛ_ВПРАВО", "КЛ_КОНЕЦ", "КЛ_ВНИЗ", "КЛ_СТРАНИЦА_ВНИЗ", "КЛ_ВСТАВКА", "КЛ_УДАЛЕНИЕ"],
     "Codes of keys: characters as they are, other keys 256 + their scan code.", "Коды клавиш: символы как есть, остальные 256 + код клавиши.", '? {KEY_ENTER, KEY_F1, KEY_UP}'),
    (["MOVE", "LEFT_DOWN", "LEFT_UP", "RIGHT_DOWN", "RIGHT_UP", "MIDDLE_DOWN", "MIDDLE_UP", "ANY_UP"],
     ["МЫШЬ_ДВИЖЕНИЕ", "ЛЕВАЯ_НАЖАТА", "ЛЕВАЯ_ОТПУЩЕНА", "ПРАВАЯ_НАЖАТА", "ПРАВАЯ_ОТПУЩЕНА", "СРЕДНЯЯ_НАЖАТА", "СРЕДНЯЯ_ОТПУЩЕНА", "ЛЮБАЯ_ОТПУЩЕНА"],
     "Mouse event bits.", "Биты событий мыши.", '? LEFT_DOWN + RIGHT_DOWN'),
    ("wait_key", "ждать_клавишу", "The next key, waiting for it.", "Следующая клавиша, с ожиданием.", '? wait_key()'),
    ("get_mouse", "событие_мыши", "The last mouse event not yet seen as {events, x, y}, or -1.", "Последнее непросмотренное событие мыши {события, x, y} или -1.", '? get_mouse()'),
    ("mouse_events", "события_мыши", "Which events `get_mouse` reports.", "Какие события сообщает `get_mouse`.", 'mouse_events(LEFT_DOWN + LEFT_UP)'),
    ("mouse_pointer", "указатель_мыши", "Shows (1) or hides (0) the mouse pointer.", "Показывает (1) или прячет (0) указатель мыши.", 'mouse_pointer(1)'),
    ("allow_break", "разрешить_прерывание", "1: Control-C ends the run; 0: it is only counted.", "1 — Control-C завершает работу; 0 — только считается.", 'allow_break(0)\nallow_break(1)'),
    ("check_break", "проверить_прерывание", "How many times Control-C was pressed since the last call.", "Сколько раз нажат Control-C с прошлого вызова.", '? check_break()'),
])

PAGES["tasks"] = ("Tasks, profiling and the clock", "Дела, профиль и часы",
    "The clock rate, pauses, and waiting in tasks. The task routines and `profile` are built in.",
    "Частота часов, паузы и ожидание в делах. Подпрограммы дел и `profile` встроены в язык.", [
    (["TASK_ACTIVE", "TASK_SUSPENDED", "TASK_DONE"], ["ДЕЛО_ИДЁТ", "ДЕЛО_ОТЛОЖЕНО", "ДЕЛО_КОНЧЕНО"], "What `task_status` returns.", "Что выдаёт `task_status`.", '? task_status(task_self()) = TASK_ACTIVE'),
    ("tick_rate", "частота_часов", "Runs the clock at a number of ticks a second, for finer `time()` and time profiles; 0 for the normal rate.", "Часы с заданным числом тиков в секунду для точного `time()` и профиля времени; 0 — обычная частота.", 'tick_rate(100)\ntick_rate(0)'),
    ("sleep", "спать", "Stops the whole program for whole seconds.", "Останавливает программу на целые секунды.", 'sleep(0)'),
    ("task_delay", "дело_подождать", "Lets the other tasks run for at least a number of seconds.", "Даёт работать другим делам не меньше заданных секунд.", 'task_delay(0.01)'),
    ("task_wait", "дело_дождаться", "Lets the other tasks run until a task has ended.", "Даёт работать другим делам, пока дело не кончится.",
     'procedure job()\n    puts(1, "job done\\n")\nend procedure\natom t\nt = task_create(routine_id("job"), {})\ntask_schedule(t, 1)\ntask_wait(t)'),
])

PAGES["datetime"] = ("Time and date", "Время и дата",
    "The local date and time, the calendar, day numbers, and dates as text. A date is {year, month, day} or {year, month, day, hour, minute, second}.",
    "Местные дата и время, календарь, номера дней и даты текстом. Дата — {год, месяц, день} или {год, месяц, день, час, минута, секунда}.", [
    (["DT_YEAR", "DT_MONTH", "DT_DAY", "DT_HOUR", "DT_MINUTE", "DT_SECOND"], ["ДВ_ГОД", "ДВ_МЕСЯЦ", "ДВ_ДЕНЬ", "ДВ_ЧАС", "ДВ_МИНУТА", "ДВ_СЕКУНДА"], "Fields of a date.", "Поля даты.", 'sequence d\nd = now()\n? d[DT_YEAR] > 2000'),
    ("now", "сейчас", "The local date and time.", "Местные дата и время.", '? length(now())'),
    ("is_leap_year", "високосный_год", "1 for a leap year.", "1 для високосного года.", '? is_leap_year(2024)'),
    ("days_in_month", "дней_в_месяце", "The number of days of a month of a year.", "Число дней в месяце года.", '? days_in_month(2024, 2)'),
    ("day_number", "номер_дня", "The number of a day: consecutive days have consecutive numbers.", "Номер дня: у соседних дней соседние номера.", '? day_number({2024, 3, 1}) - day_number({2024, 2, 28})'),
    ("day_of_week", "день_недели", "The day of the week, 1 = Sunday to 7 = Saturday.", "День недели, 1 — воскресенье, 7 — суббота.", '? day_of_week({2026, 12, 25})'),
    ("day_of_year", "день_года", "The day of the year, 1 for 1 January.", "День года, 1 — первое января.", '? day_of_year({2024, 12, 31})'),
    ("seconds_between", "секунд_между", "Seconds from one date to another.", "Секунд от одной даты до другой.", '? seconds_between({2026, 12, 31, 23, 59, 0}, {2027, 1, 1})'),
    ("date_text", "дата_текстом", "A date as text, such as 2026-12-25 or 2026-12-25 11:30:05.", "Дата текстом, например 2026-12-25 или 2026-12-25 11:30:05.", 'puts(1, date_text({2026, 12, 25, 11, 30, 5}) & "\\n")'),
])

PAGES["dll"] = ("Shared libraries and native routines", "Библиотеки и машинные подпрограммы",
    "Opening shared libraries, routines and variables in them, machine code in the program's memory, and addresses that native code calls to reach program routines. Call the routines with the built-in `c_proc` and `c_func`.",
    "Открытие библиотек, подпрограммы и переменные в них, машинный код в памяти программы и адреса, по которым машинный код вызывает подпрограммы программы. Вызывать — встроенными `c_proc` и `c_func`.", [
    (["C_CHAR", "C_UCHAR", "C_SHORT", "C_USHORT", "C_INT", "C_UINT", "C_LONG", "C_ULONG", "C_POINTER", "C_FLOAT", "C_DOUBLE", "E_INTEGER", "E_ATOM", "E_SEQUENCE", "E_OBJECT"],
     ["Си_ЗНАК", "Си_БЕЗЗНАКОВЫЙ_ЗНАК", "Си_КОРОТКОЕ", "Си_БЕЗЗНАКОВОЕ_КОРОТКОЕ", "Си_ЦЕЛОЕ", "Си_БЕЗЗНАКОВОЕ_ЦЕЛОЕ", "Си_ДЛИННОЕ", "Си_БЕЗЗНАКОВОЕ_ДЛИННОЕ", "Си_УКАЗАТЕЛЬ", "Си_ВЕЩЕСТВЕННОЕ", "Си_ДВОЙНОЕ", "Т_ЦЕЛОЕ", "Т_ЧИСЛО", "Т_РЯД", "Т_ОБЪЕКТ"],
     "Types of arguments and results; the E_ types pass a value of the program as it is.", "Типы аргументов и итогов; типы Т_ передают значение программы как есть.", '? C_INT'),
    ("open_dll", "открыть_библиотеку", "A handle of a shared library, or 0 when it cannot be opened.", "Ручка библиотеки или 0, если её не открыть.", '? open_dll("libc.so.6") > 0'),
    ("define_c_proc", "процедура_библиотеки", "A routine number for `c_proc`: a library handle and a name, or {} and an address of machine code; -1 when there is no such routine.",
     "Номер подпрограммы для `c_proc`: ручка и имя или {} и адрес машинного кода; -1, если такой нет.",
     'integer srand_\nsrand_ = define_c_proc(open_dll("libc.so.6"), "srand", {C_UINT})\nc_proc(srand_, {1})'),
    ("define_c_func", "функция_библиотеки", "A routine number for `c_func`, with the type of the result.", "Номер подпрограммы для `c_func` с типом итога.",
     'integer abs_\nabs_ = define_c_func(open_dll("libc.so.6"), "abs", {C_INT}, C_INT)\n? c_func(abs_, {-5})'),
    ("define_c_var", "переменная_библиотеки", "The address of a variable of a library, or -1.", "Адрес переменной библиотеки или -1.", '? define_c_var(open_dll("libc.so.6"), "no_such_variable")'),
    ("call_back", "обратный_вызов", "An address native code calls to run a program function given by routine id.", "Адрес, по которому машинный код вызывает функцию программы по номеру.",
     'function twice(atom x)\n    return x * 2\nend function\n? call_back(routine_id("twice")) > 0'),
])

PAGES["error"] = ("Library errors", "Ошибки библиотеки",
    "How the library reports a wrong argument: the screen shows \"routine: what is wrong\" and the error report holds the traceback through the caller's line. Programs may use it for their own checks.",
    "Как библиотека сообщает о неверном аргументе: на экране \"подпрограмма: что не так\", а отчёт об ошибке содержит цепочку вызовов до строки вызвавшего. Программы могут пользоваться этим для своих проверок.", [
    ("library_error", "ошибка_библиотеки", "Ends the run with the message \"who: what\".", "Завершает работу с сообщением \"кто: что\".",
     'procedure need_positive(atom x)\n    if x <= 0 then library_error("need_positive", "the number must be above 0") end if\nend procedure\nneed_positive(1)'),
])


def russian_example(code, pairs):
    for en, ru in pairs:
        code = re.sub(r"(?<![A-Za-z_0-9])%s(?![A-Za-z_0-9])" % re.escape(en), ru, code)
    return code


def page(name, lang):
    title, title_ru, intro, intro_ru, entries = PAGES[name]
    ru = lang == "ru"
    pairs = []
    for e in entries:
        if isinstance(e[0], list):
            pairs += list(zip(e[0], e[1]))
        else:
            pairs.append((e[0], e[1]))
    pairs.sort(key=lambda p: -len(p[0]))
    out = ["# %s: %s.txi" % (title_ru if ru else title, name), "",
           intro_ru if ru else intro, "",
           ("Подключение: `учесть %s.txi`. Каждое имя есть и по-английски, и по-русски; оба означают одно и то же."
            if ru else "Include it with `include %s.txi`. Every name has an English and a Russian form that mean the same.") % name, ""]
    for e in entries:
        en, rus, desc, desc_ru, example = e
        if isinstance(en, list):
            names = ", ".join("`%s` / `%s`" % p for p in zip(en, rus))
        else:
            names = "`%s` / `%s`" % (en, rus)
        out.append("## " + (", ".join(rus) if ru and isinstance(rus, list) else rus if ru else
                            ", ".join(en) if isinstance(en, list) else en))
        out.append("")
        out.append(names)
        out.append("")
        out.append(desc_ru if ru else desc)
        out.append("")
        code = ("учесть %s.txi\n" % name if ru else "include %s.txi\n" % name) + \
            (russian_example(example, pairs) if ru else example)
        out.append("```tx")
        out.append(code)
        out.append("```")
        out.append("")
    return "\n".join(out)


def main():
    repo = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    for lang, folder in (("en", "docs/lib"), ("ru", "docs/lib/ru")):
        os.makedirs(os.path.join(repo, folder), exist_ok=True)
        index = ["# Стандартная библиотека" if lang == "ru" else "# The standard library", ""]
        for name in sorted(PAGES):
            with open(os.path.join(repo, folder, name + ".md"), "w", encoding="utf-8") as f:
                f.write(page(name, lang))
            t = PAGES[name][1] if lang == "ru" else PAGES[name][0]
            index.append("- [%s.txi](%s.md): %s" % (name, name, t))
        index.append("")
        with open(os.path.join(repo, folder, "README.md"), "w", encoding="utf-8") as f:
            f.write("\n".join(index))
    return 0


if __name__ == "__main__":
    sys.exit(main())
