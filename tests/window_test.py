#!/usr/bin/env python3
"""The graphics window under a virtual X display: a program enters mode 19 and draws; the
window shows the page at an integer scale, pixel for pixel what the screenshot at exit holds;
a key and mouse moves sent to the window reach the program (the newest mouse event replacing
an unread one). Where SDL2 cannot be opened (REFUSE_SDL preloaded) the program runs on that
display as it does without one.
usage: window_test.py TX REFUSE_SDL   (starts a virtual display of its own; skips when Xvfb, xwd or
xdotool is missing)"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

import png_pixels

PROGRAM = r"""
integer key
object first, last
if machine_func(5, 19) then end if
machine_proc(11, {4, 1, {{10, 10}, {100, 10}, {100, 100}, {10, 100}}})
machine_proc(18, {14, 1, {120, 20}, {300, 180}})
for c = 0 to 255 do
  machine_proc(2, {c, 0, {{32 + c, 185}, {32 + c, 199}}})
end for
puts(1, "Окно")
first = machine_func(14, 0)
puts(1, "ready\n")
machine_proc(60, 1)
key = machine_func(26, 0)
last = machine_func(14, 0)
if machine_func(5, 3) then end if
? key
? last
? first
"""


def read_xwd(data):
    """(width, height, pixel) of a 32-bit ZPixmap window dump; pixel(x, y) gives (r, g, b)."""
    f = struct.unpack(">25I", data[:100])
    header, fmt, width, height = f[0], f[2], f[4], f[5]
    byte_order, bpp, stride, ncolors = f[7], f[11], f[12], f[19]
    masks = f[14:17]
    if fmt != 2 or bpp != 32:
        raise ValueError("unexpected window dump format")
    pixels = data[header + 12 * ncolors:]
    shifts = [(m & -m).bit_length() - 1 for m in masks]
    order = "little" if byte_order == 0 else "big"

    def pixel(x, y):
        v = int.from_bytes(pixels[y * stride + 4 * x:y * stride + 4 * x + 4], order)
        return tuple(((v & m) >> s) & 255 for m, s in zip(masks, shifts))
    return width, height, pixel


def shrink(w, h, pixel, scale):
    """The picture at 1/scale as RGB bytes, if each scale x scale block is one colour (its
    corners agree); else None."""
    out = bytearray()
    for y in range(0, h - scale + 1, scale):
        for x in range(0, w - scale + 1, scale):
            p = pixel(x, y)
            if pixel(x + scale - 1, y + scale - 1) != p or pixel(x + scale - 1, y) != p:
                return None
            out += bytes(p)
    return bytes(out)


def window_id(env):
    r = subprocess.run(["xdotool", "search", "--name", "^tx$"], env=env, capture_output=True,
                       text=True)
    ids = r.stdout.split()
    return ids[0] if ids else None


def inner(tx, refuse_sdl):
    work = tempfile.mkdtemp(prefix="tx-window-")
    try:
        src = os.path.join(work, "w.tx")
        with open(src, "wb") as f:
            f.write(PROGRAM.encode("cp866"))
        env = dict(os.environ, TSLENCODING="cp866")
        env.pop("TSLWINDOW", None)
        # The same program without a window: the picture the window must show.
        want_png = os.path.join(work, "want.png")
        alone = subprocess.run([tx, src], env=dict(env, TSLWINDOW="0", TSLSCREENSHOT=want_png),
                               input=b"a", capture_output=True, timeout=60, check=True)
        ww, wh, want = png_pixels.read_png(want_png)
        # No SDL2 on the machine: no window, keys from standard input, the same picture.
        bare_png = os.path.join(work, "bare.png")
        bare = subprocess.run([tx, src], env=dict(env, LD_PRELOAD=refuse_sdl, TSLSCREENSHOT=bare_png),
                              input=b"a", capture_output=True, timeout=60)
        if (bare.returncode, bare.stdout, bare.stderr) != (0, alone.stdout, alone.stderr):
            return "without SDL2: status %d, %r, %r" % (bare.returncode, bare.stdout, bare.stderr)
        if png_pixels.read_png(bare_png)[2] != want:
            return "without SDL2: the screenshot differs"
        beep = os.path.join(work, "beep.tx")
        with open(beep, "w") as f:
            f.write('machine_proc(1, 440)\nmachine_proc(1, 0)\nputs(1, "quiet\\n")\n')
        bare = subprocess.run([tx, beep], env=dict(env, LD_PRELOAD=refuse_sdl),
                              capture_output=True, timeout=60)
        if (bare.returncode, bare.stdout, bare.stderr) != (0, b"quiet\n", b""):
            return "a tone without SDL2: status %d, %r, %r" % (bare.returncode, bare.stdout, bare.stderr)
        got_png = os.path.join(work, "got.png")
        p = subprocess.Popen([tx, src], env=dict(env, TSLSCREENSHOT=got_png), cwd=work,
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
        try:
            if not p.stdout.readline().endswith(b"ready\n"):
                return "the program did not start"
            deadline = time.time() + 30
            wid, seen = None, None
            while time.time() < deadline:
                wid = wid or window_id(env)
                if wid:
                    dump = subprocess.run(["xwd", "-silent", "-id", wid], env=env,
                                          capture_output=True).stdout
                    w, h, pixel = read_xwd(dump)
                    scale = w // ww
                    seen = "%dx%d" % (w, h)
                    if scale >= 1 and w == ww * scale and h == wh * scale and \
                            shrink(w, h, pixel, scale) == want:
                        break
                time.sleep(0.2)
            else:
                p.kill()
                return "the window (%s) never showed the page; tx said %r" % (
                    seen, p.communicate()[1])
            # Two mouse moves, then a key: the program reads the key, then the mouse.
            subprocess.run(["xdotool", "mousemove", "--window", wid, str(30 * scale), str(60 * scale)],
                           env=env, check=True)
            time.sleep(0.3)
            subprocess.run(["xdotool", "mousemove", "--window", wid, str(90 * scale), str(150 * scale)],
                           env=env, check=True)
            time.sleep(0.3)
            subprocess.run(["xdotool", "windowfocus", "--sync", wid], env=env)
            subprocess.run(["xdotool", "key", "--window", wid, "a"], env=env, check=True)
            out, err = p.communicate(timeout=30)
        finally:
            if p.poll() is None:
                p.kill()
        if out != b"97\n{1,90,150}\n-1\n":
            return "the program saw %r (stderr %r)" % (out, err)
        if png_pixels.read_png(got_png)[2] != want:
            return "the screenshot differs from the picture shown"
        return None
    finally:
        shutil.rmtree(work, ignore_errors=True)


SKIP = "no virtual display"


def on_virtual_display(tx, refuse_sdl):
    """Runs the case on a display of its own; the failure, None, or SKIP when Xvfb cannot
    start on this machine."""
    # Xvfb picks a free display itself and writes its number once it accepts clients.
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp"], pass_fds=(w,), stderr=subprocess.DEVNULL)
    os.close(w)
    try:
        number = b""
        while not number.endswith(b"\n"):
            ch = os.read(r, 1)
            if not ch:
                return SKIP
            number += ch
        os.environ["DISPLAY"] = ":" + number.decode().strip()
        os.environ["SDL_VIDEODRIVER"] = "x11"
        return inner(tx, refuse_sdl)
    finally:
        os.close(r)
        xvfb.terminate()
        xvfb.wait(timeout=30)


def main():
    tx = os.path.abspath(sys.argv[1])
    refuse_sdl = os.path.abspath(sys.argv[2])
    for tool in ("Xvfb", "xwd", "xdotool"):
        if not shutil.which(tool):
            print("skipped: %s is not installed" % tool)
            return 0
    # A machine under heavy load now and then fails to connect a client to a fresh virtual
    # display; a second display decides.
    fail = on_virtual_display(tx, refuse_sdl)
    if fail and fail is not SKIP:
        print("first attempt: " + fail)
        fail = on_virtual_display(tx, refuse_sdl)
    if fail is SKIP:
        print("skipped: Xvfb cannot start here")
        return 0
    if fail:
        print("FAIL window: " + fail)
        return 1
    print("ok   window")
    return 0


if __name__ == "__main__":
    sys.exit(main())
