// INT 21h, the DOS functions programs commonly call, done with the host's clock, keyboard
// and file system. Names are read from low memory as zero-ended byte strings.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <string>

#include "core/linear_memory.h"
#include "platform/bios_data.h"
#include "platform/keyboard.h"
#include "platform/real_mode.h"

namespace {

constexpr uint16_t kFileNotFound = 2, kPathNotFound = 3, kAccessDenied = 5, kBadHandle = 6,
                   kBadFunction = 1, kBadDrive = 0x0F, kNotSameDevice = 0x11;

// The name at seg:off, at most 260 bytes and never past conventional memory.
std::string name_at(uint16_t seg, uint16_t off) {
  std::string s;
  for (uint32_t a = real_address(seg, off); a < lm::kConventionalEnd && s.size() < 260; a++) {
    char c = char(*at<uint8_t>(a));
    if (!c) break;
    s.push_back(c);
  }
  return s;
}

uint16_t dos_error(int err, bool directory) {
  switch (err) {
    case ENOENT: return directory ? kPathNotFound : kFileNotFound;
    case ENOTDIR: case ENAMETOOLONG: return kPathNotFound;
    case EXDEV: return kNotSameDevice;
    default: return kAccessDenied;
  }
}

// Sets the result of a host call: carry clear, or carry set with the DOS error.
void result(RealRegs& r, int rc, bool directory) {
  if (rc != 0) r.fail(dos_error(errno, directory));
}

// An extended key comes as 0 and then its scan code on the next call.
int pending_scan = -1;

uint8_t next_char() {
  if (pending_scan >= 0) {
    int s = pending_scan;
    pending_scan = -1;
    return uint8_t(s);
  }
  int key = read_key(true);
  if (key < 0) return 0x1A;   // input ended: Ctrl-Z
  if (key >= 256) {
    pending_scan = key - 256;
    return 0;
  }
  return uint8_t(key);
}

// Drive numbers: 0 the default, 3 = C:, the only drive.
bool known_drive(uint8_t dl) { return dl == 0 || dl == 3; }

void current_directory(RealRegs& r) {
  if (!known_drive(RealRegs::lo(r.edx))) return r.fail(kBadDrive);
  char buf[PATH_MAX];
  if (!getcwd(buf, sizeof buf)) return r.fail(kPathNotFound);
  std::string path = buf[0] == '/' ? buf + 1 : buf;   // without the root, as DOS gives it
  uint32_t dest = real_address(r.ds, uint16_t(r.esi));
  if (path.size() + 1 > 64 || dest + 64 > lm::kConventionalEnd) return r.fail(kPathNotFound);
  std::memcpy(at(dest), path.c_str(), path.size() + 1);
  r.set_word(r.eax, 0x0100);
}

// Attributes: 1 read-only, 2 hidden, 10h directory, 20h archive.
void attributes(RealRegs& r) {
  std::string name = name_at(r.ds, uint16_t(r.edx));
  struct stat st;
  if (stat(name.c_str(), &st) != 0) return r.fail(dos_error(errno, false));
  if (r.al() == 0) {
    uint16_t a = 0;
    if (!(st.st_mode & S_IWUSR)) a |= 1;
    size_t slash = name.rfind('/');
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    if (base.size() > 1 && base[0] == '.' && base != "..") a |= 2;
    a |= S_ISDIR(st.st_mode) ? 0x10 : 0x20;
    r.set_word(r.ecx, a);
    r.set_word(r.eax, a);
  } else if (r.al() == 1) {
    mode_t m = st.st_mode & 07777;
    m = (r.cx() & 1) ? m & ~mode_t(0222) : m | S_IWUSR;
    result(r, chmod(name.c_str(), m), false);
  } else {
    r.fail(kBadFunction);
  }
}

// DOS packs a time as hours << 11 | minutes << 5 | seconds / 2 and a date as
// (year - 1980) << 9 | month << 5 | day.
void file_time(RealRegs& r) {
  int fd = real_mode_hooks::file_descriptor ? real_mode_hooks::file_descriptor(r.bx()) : -1;
  if (fd < 0) return r.fail(kBadHandle);
  if (r.al() == 0) {
    struct stat st;
    if (fstat(fd, &st) != 0) return r.fail(kBadHandle);
    std::tm tm{};
    time_t t = st.st_mtime;
    localtime_r(&t, &tm);
    int year = tm.tm_year + 1900 < 1980 ? 0 : tm.tm_year + 1900 - 1980;
    r.set_word(r.ecx, uint16_t(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2));
    r.set_word(r.edx, uint16_t(year << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday));
  } else if (r.al() == 1) {
    std::tm tm{};
    tm.tm_hour = r.cx() >> 11, tm.tm_min = (r.cx() >> 5) & 63, tm.tm_sec = (r.cx() & 31) * 2;
    tm.tm_year = (r.dx() >> 9) + 80, tm.tm_mon = ((r.dx() >> 5) & 15) - 1, tm.tm_mday = r.dx() & 31;
    tm.tm_isdst = -1;
    timespec ts[2];
    ts[0].tv_sec = ts[1].tv_sec = mktime(&tm);
    ts[0].tv_nsec = ts[1].tv_nsec = 0;
    if (futimens(fd, ts) != 0) r.fail(kAccessDenied);
  } else {
    r.fail(kBadFunction);
  }
}

// Free space in clusters of 512-byte sectors, the cluster size chosen so that the counts
// fit 16 bits (as large disks were reported, counts beyond that are capped).
void free_space(RealRegs& r) {
  struct statvfs vs;
  if (!known_drive(RealRegs::lo(r.edx)) || statvfs(".", &vs) != 0) {
    r.set_word(r.eax, 0xFFFF);
    return;
  }
  uint64_t total = uint64_t(vs.f_blocks) * vs.f_frsize, avail = uint64_t(vs.f_bavail) * vs.f_frsize;
  uint32_t per_cluster = 1;
  while (per_cluster < 128 && total / (512ull * per_cluster) > 0xFFFF) per_cluster *= 2;
  auto clusters = [&](uint64_t bytes) {
    uint64_t n = bytes / (512ull * per_cluster);
    return uint16_t(n > 0xFFFF ? 0xFFFF : n);
  };
  r.set_word(r.eax, uint16_t(per_cluster));
  r.set_word(r.ebx, clusters(avail));
  r.set_word(r.ecx, 512);
  r.set_word(r.edx, clusters(total));
}

}  // namespace

void dos_int21(RealRegs& r) {
  switch (r.ah()) {
    case 0x07:
    case 0x08:   // character input without echo
      RealRegs::set_lo(r.eax, next_char());
      break;
    case 0x0B:   // AL = FFh when a key is waiting
      RealRegs::set_lo(r.eax, pending_scan >= 0 || bios::key_waiting() ? 0xFF : 0);
      break;
    case 0x0E:   // select drive: only C: exists; AL = number of drives
      RealRegs::set_lo(r.eax, 3);
      break;
    case 0x19:   // current drive: C:
      RealRegs::set_lo(r.eax, 2);
      break;
    case 0x2A: {
      time_t now = std::time(nullptr);
      std::tm tm{};
      localtime_r(&now, &tm);
      r.set_word(r.ecx, uint16_t(tm.tm_year + 1900));
      r.set_word(r.edx, uint16_t((tm.tm_mon + 1) << 8 | tm.tm_mday));
      RealRegs::set_lo(r.eax, uint8_t(tm.tm_wday));
      break;
    }
    case 0x2C: {
      timeval tv;
      gettimeofday(&tv, nullptr);
      std::tm tm{};
      localtime_r(&tv.tv_sec, &tm);
      r.set_word(r.ecx, uint16_t(tm.tm_hour << 8 | tm.tm_min));
      r.set_word(r.edx, uint16_t(tm.tm_sec << 8 | tv.tv_usec / 10000));
      break;
    }
    case 0x2B:
    case 0x2D:   // setting the date or time is refused: AL = FFh
      RealRegs::set_lo(r.eax, 0xFF);
      break;
    case 0x30:   // version 7.10
      r.set_word(r.eax, 0x0A07);
      r.set_word(r.ebx, 0);
      r.set_word(r.ecx, 0);
      break;
    case 0x36:
      free_space(r);
      break;
    case 0x39:
      result(r, mkdir(name_at(r.ds, uint16_t(r.edx)).c_str(), 0777), true);
      break;
    case 0x3A:
      result(r, rmdir(name_at(r.ds, uint16_t(r.edx)).c_str()), true);
      break;
    case 0x3B:
      result(r, chdir(name_at(r.ds, uint16_t(r.edx)).c_str()), true);
      break;
    case 0x41:
      result(r, unlink(name_at(r.ds, uint16_t(r.edx)).c_str()), false);
      break;
    case 0x43:
      attributes(r);
      break;
    case 0x47:
      current_directory(r);
      break;
    case 0x56:
      result(r, std::rename(name_at(r.ds, uint16_t(r.edx)).c_str(), name_at(r.es, uint16_t(r.edi)).c_str()),
             false);
      break;
    case 0x57:
      file_time(r);
      break;
    default:
      r.fail(kBadFunction);
  }
}
