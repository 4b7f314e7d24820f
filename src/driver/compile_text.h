// Compiling a program text held in memory, as many times as wanted in one process: the
// front end's state is reset before each compilation, and where a diagnostic would end the
// process the call returns instead (the fuzz target uses it).
#pragma once
#include <string>

struct CompileRequest {
  std::string text;          // bytes of the main file
  std::string name;          // its name in messages
  std::string install_dir;   // its include/ is searched last for include files
  std::string report;        // the error report file (normally "tx.err")
  int language = 1;          // of the messages: 1 English, 2 Russian
};

struct CompileResult {
  int status;                // 0: compiled and its program image built; else the run's status
  bool internal_error;       // the front end failed in itself ("Internal Error at ...")
};

// Compiles the text as the main file and lays out its program image, without running it.
// Messages and the report are written as in a normal run.
CompileResult compile_text(const CompileRequest& request);
