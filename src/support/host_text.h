// Text for people on this host: the standard streams and the reports the interpreter writes
// ("tx.err", "tx.pro", "ctrace.out"). Inside, text is code page 866; when the host's
// character set is UTF-8 it leaves and enters as UTF-8. Files that programs open themselves
// never go through here: they stay bytes.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

// True when text for people is UTF-8. TSLENCODING decides first ("cp866" off, "utf-8" on,
// case and '-'/'_' ignored); otherwise the locale does (LC_ALL, else LC_CTYPE, else LANG
// names a UTF-8 character set). Decided once per run.
bool people_text_utf8();

// Forgets the decision so that the next call decides again (tests change the environment).
void people_text_reset();

// Writes n bytes of code page 866 text to f, as UTF-8 when people_text_utf8().
void write_people_text(std::FILE* f, const char* s, size_t n);

// The UTF-8 form of code page 866 text when people_text_utf8(), else the text itself.
std::string people_text(const std::string& cp866_text);

// Creates (truncates) a report file for people. Everything written to the returned stream
// with the ordinary stdio calls is converted like write_people_text; fclose closes it.
// nullptr when the file cannot be created (errno tells why).
std::FILE* open_report_file(const char* name);

// For a report that must be written as code page 866 (fixed-width records rewritten in
// place): converts the finished file named `name` like write_people_text. Nothing happens
// when people_text_utf8() is false or the file cannot be read.
void convert_report_file(const char* name);
