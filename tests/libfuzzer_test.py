#!/usr/bin/env python3
"""Builds one libFuzzer target with clang in a build directory of its own and runs it for a
while over its corpus; any finding (crash, sanitizer report, time-out, leak) fails.

Usage: libfuzzer_test.py CMAKE SOURCE_DIR BUILD_DIR TARGET CORPUS SECONDS [fuzzer options...]

Without clang++ or without its libFuzzer the test is skipped (exit status 77). The corpus
in the source tree is only read: new inputs go to a scratch directory, and the input of a
finding is kept there and named in the output.
"""
import fcntl
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77


def clang_with_libfuzzer():
    clang = shutil.which("clang++")
    if not clang:
        return None
    with tempfile.TemporaryDirectory() as d:
        src = os.path.join(d, "t.cpp")
        with open(src, "w") as f:
            f.write('extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long)'
                    ' { return 0; }\n')
        r = subprocess.run([clang, "-fsanitize=fuzzer,address,undefined", src, "-o",
                            os.path.join(d, "t")], capture_output=True)
        return clang if r.returncode == 0 else None


def build(cmake, source, build_dir, target, clang):
    os.makedirs(build_dir, exist_ok=True)
    # Targets of one build directory are built one at a time (tests run side by side).
    with open(os.path.join(build_dir, ".build-lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
            subprocess.run([cmake, "-S", source, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
                            "-DCMAKE_CXX_COMPILER=" + clang, "-DTX_FUZZ=ON",
                            "-DBUILD_TESTING=OFF"], check=True, stdout=subprocess.DEVNULL)
        jobs = str(len(os.sched_getaffinity(0)))
        subprocess.run([cmake, "--build", build_dir, "--target", target, "-j", jobs],
                       check=True, stdout=subprocess.DEVNULL)
    for root, _, files in os.walk(build_dir):
        if target in files:
            return os.path.join(root, target)
    raise SystemExit(f"{target} not found in {build_dir}")


def main():
    cmake, source, build_dir, target, corpus, seconds = sys.argv[1:7]
    options = sys.argv[7:]
    clang = clang_with_libfuzzer()
    if not clang:
        print("clang++ with libFuzzer not found: skipped")
        return SKIP
    binary = build(cmake, source, build_dir, target, clang)
    work = tempfile.mkdtemp(prefix=f"tx-{target}-")
    scratch = os.path.join(work, "new")
    os.makedirs(scratch)
    cmd = [binary, f"-max_total_time={seconds}", "-timeout=10", "-close_fd_mask=3",
           "-print_final_stats=1", f"-artifact_prefix={work}/"] + options + [scratch, corpus]
    r = subprocess.run(cmd, cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    log = r.stdout.decode("utf-8", "replace")
    if r.returncode != 0:
        print(log[-20000:])
        print(f"FAIL: {target} found a fault; inputs and log kept in {work}")
        with open(os.path.join(work, "log"), "w") as f:
            f.write(log)
        return 1
    stats = [line for line in log.splitlines() if line.startswith("stat::")]
    print("\n".join(stats))
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
