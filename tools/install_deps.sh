#!/bin/sh
# Installs the Debian packages the build and the tests use, when some are missing and this
# machine can install them (root, or sudo without a password). Quiet and harmless otherwise.
pkgs="cmake g++ pkg-config libgtest-dev python3 libffi-dev libpng-dev libncurses-dev
      libsdl2-dev xvfb x11-apps xdotool tmux"
missing=""
for p in $pkgs; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
[ -n "$missing" ] || exit 0
command -v apt-get >/dev/null 2>&1 || { echo "install_deps: missing:$missing" >&2; exit 0; }
if [ "$(id -u)" = 0 ]; then sudo=""
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then sudo="sudo -n"
else echo "install_deps: missing:$missing (not root)" >&2; exit 0; fi
echo "install_deps: installing$missing" >&2
$sudo apt-get update -qq >/dev/null 2>&1 || true
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing >/dev/null 2>&1 ||
  echo "install_deps: could not install all of:$missing" >&2
exit 0
