// The machine services by code. Subsystems declare their handlers in their own headers;
// this table only lists them. Codes left without a handler answer as unsupported.
#include "core/random.h"
#include "runtime/clock.h"
#include "runtime/console.h"
#include "runtime/fatal.h"
#include "runtime/file_io.h"
#include "runtime/graphics_services.h"
#include "runtime/host_memory.h"
#include "runtime/low_memory.h"
#include "runtime/machine_services.h"
#include "runtime/native_calls.h"
#include "runtime/os_services.h"

namespace {

constexpr bool R = true;    // restores the program's screen first
// With N the handler runs while the trace screen, if it is showing, stays up.
constexpr bool N = false;

// MachineHandler receives only the argument, so the code is baked in at compile time:
// text_screen<6> is a plain function that calls screen_service(6, x). The number in angle brackets
// must agree with the code in its row; nothing checks this.
template <int Code>
object text_screen(object x) { return screen_service(Code, x); }

template <int Code>
object graphics(object x) { return graphics_service(Code, x); }

// These wrappers give setters the handler signature. The 1 is what machine_func hands to the
// program; machine_proc releases it.
object seed_random(object x) { set_rand(get_int(x)); return 1; }
object crash_message(object x) { set_crash_message(x); return 1; }
object error_file(object x) { set_error_file_name(x); return 1; }
object answer_1(object) { return 1; }
object answer_0(object) { return 0; }
// machine_unsupported does not return, so no result is needed here. Having a handler gives the
// code its own message, whereas a code without one gets the dispatcher's general one.
object unsupported_58(object) { machine_unsupported("machine_func(58)"); }
object unsupported_59(object) { machine_unsupported("machine_func(59)"); }

// Lookup goes by the code field, so the order of rows does not matter. Each code must lie in
// 0..kLastMachineCode, and of two rows with the same code the later one would win. Lambdas without
// captures serve where the underlying function takes no argument.
const MachineService services[] = {
    {1, "sound", N, graphics<1>},
    {2, "draw_line", R, graphics<2>},
    {3, "palette", N, graphics<3>},
    {4, "pixel", R, graphics<4>},
    {5, "graphics_mode", R, graphics<5>},
    {6, "cursor", R, text_screen<6>},
    {7, "wrap", R, text_screen<7>},
    {8, "scroll", R, text_screen<8>},
    {9, "text_color", R, text_screen<9>},
    {10, "bk_color", R, graphics<10>},
    {11, "polygon", R, graphics<11>},
    {12, "text_rows", R, graphics<12>},
    {13, "video_config", N, graphics<13>},
    {14, "get_mouse", R, graphics<14>},
    {15, "mouse_events", R, graphics<15>},
    {16, "allocate", N, machine_allocate},
    {17, "free", N, machine_free},
    {18, "ellipse", R, graphics<18>},
    {19, "seek", N, file_seek},
    {20, "where", N, file_where},
    {21, "get_pixel", R, graphics<21>},
    {22, "dir", N, dir_listing},
    {23, "current_dir", N, [](object) { return current_dir(); }},
    {24, "mouse_pointer", R, graphics<24>},
    {25, "get_position", R, text_screen<25>},
    {26, "wait_key", R, [](object) { return wait_for_key(); }},
    {27, "all_palette", N, graphics<27>},
    {28, "get_display_page", N, graphics<28>},
    {29, "set_display_page", N, graphics<29>},
    {30, "get_active_page", N, graphics<30>},
    {31, "set_active_page", N, graphics<31>},
    {32, "allocate_low", N, machine_allocate_low},
    {33, "free_low", N, machine_free_low},
    {34, "dos_interrupt", R, machine_real_interrupt},
    {35, "set_rand", N, seed_random},
    {36, "use_vesa", N, graphics<36>},
    {37, "crash_message", N, crash_message},
    {38, "tick_rate", N, tick_rate},
    {39, "get_vector", N, machine_get_vector},
    {40, "set_vector", N, machine_set_vector},
    {41, "lock_memory", N, machine_lock_memory},
    {42, "allow_break", N, allow_break},
    {43, "check_break", N, [](object) { return break_count(); }},
    {44, "mem_copy", R, machine_mem_copy},
    {45, "mem_set", R, machine_mem_set},
    {46, "atom_to_float64", N, machine_atom_to_8},
    {47, "float64_to_atom", N, machine_8_to_atom},
    {48, "atom_to_float32", N, machine_atom_to_4},
    {49, "float32_to_atom", N, machine_4_to_atom},
    {50, "open_dll", N, machine_open_library},
    {51, "define_c_proc/func", N, machine_define_routine},
    {52, "call_back", N, machine_call_back},
    {53, "platform", N, answer_1},
    {54, "machine_func(54)", N, answer_1},
    {55, "machine_func(55)", N, answer_0},
    {56, "define_c_var", N, machine_library_variable},
    {57, "crash_file", N, error_file},
    {58, "machine_func(58)", R, unsupported_58},
    {59, "machine_func(59)", R, unsupported_59},
    {60, "flush", N, file_flush},
    {61, "lock_file", N, file_lock},
    {62, "unlock_file", N, file_unlock},
    {63, "chdir", N, change_dir},
    {64, "sleep", N, sleep_seconds},
    {65, "backend", N, machine_take_program},
    {66, "crash_routine", N, register_crash_routine},
};

// Index by code, built once.
struct ByCode {
  // Starts out all null, so a code without a row, such as 0, is found as unsupported. The extra
  // slot makes kLastMachineCode itself a valid index.
  const MachineService* entry[kLastMachineCode + 1] = {};
  ByCode() {
    // The index is not checked, so a row for code 67 needs kLastMachineCode raised first. The
    // pointers stay good because services is static.
    for (const MachineService& s : services) entry[s.code] = &s;
  }
};

const ByCode& by_code() {
  // Built on the first lookup and only read afterwards.
  static const ByCode table;
  return table;
}

}  // namespace

const MachineService* machine_service(int code) {
  // The dispatcher passes integer codes on unchecked, negative ones included, so this test keeps
  // the index inside the array.
  if (code < 0 || code > kLastMachineCode) return nullptr;
  return by_code().entry[code];
}

// Gives an empty string instead of null, so callers can print the result directly.
const char* machine_service_name(int code) {
  const MachineService* s = machine_service(code);
  return s ? s->name : "";
}
