#!/usr/bin/env bash
# Installs every Debian package Tessel needs to build, run and test itself.
# Idempotent: when everything is present it only checks and returns.
# Each change to the machine is announced on one line before it is made, and
# a change that fails stops the script with its own messages.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-svg-dev qt6-translations-l10n libgl-dev xauth xvfb
  fp-utils xchm xdg-utils desktop-file-utils libchm-bin librsvg2-bin
  fonts-dejavu-core fonts-liberation fonts-wine
  wine wine64 wine32:i386 qemu-user-static xterm
  nasm binutils-mingw-w64-i686 gcc-mingw-w64-i686
  clang llvm libclang-rt-dev
  googletest libgtest-dev libbenchmark-dev
  libzydis-dev
  dpkg-dev debhelper devscripts lintian appstream
  xxd groff-base
  python3-pyatspi at-spi2-core dbus-x11 xdotool
)

sudo_if_needed() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# wine32 is an i386 package: the architecture must be known before it can be found.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "Adding the i386 architecture to dpkg, for wine's 32-bit packages"
  sudo_if_needed dpkg --add-architecture i386
  need_update=1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ] || [ -n "${need_update:-}" ]; then
  echo "Updating the package lists"
  sudo_if_needed apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing Debian packages: ${missing[*]}"
  sudo_if_needed env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Wine starts 32-bit Windows programs through its 32-bit loader, an i386 ELF
# program. Kernels built without IA-32 emulation cannot run it; there the
# loader runs under qemu's user-mode emulator, registered for i386 ELF files.
if ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
  binfmt=/proc/sys/fs/binfmt_misc
  if [ ! -e "$binfmt/register" ]; then
    echo "Mounting the kernel's handlers of program formats at $binfmt"
    sudo_if_needed mount -t binfmt_misc binfmt_misc "$binfmt"
  fi
  if [ ! -e "$binfmt/qemu-i386" ]; then
    echo "Registering qemu's i386 emulator as the kernel's handler of i386 programs"
    printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F' \
      | sudo_if_needed tee "$binfmt/register" >/dev/null
  fi
  /usr/lib/wine/wine --version >/dev/null 2>&1 || { echo "wine cannot start 32-bit programs on this machine" >&2; exit 1; }
fi

# Wine builds its prefix at its first start, which takes minutes under
# emulation: build it here, so that the first Run starts at once.
# An existing prefix is the user's own and is left alone; one that this step
# began and could not finish is removed, so that the next run starts afresh.
prefix=${WINEPREFIX:-$HOME/.wine}
if [ ! -d "$prefix" ]; then
  echo "Preparing wine's prefix in $prefix (once; it takes a few minutes)"
  log=$(mktemp)
  if ! { WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i && wineserver -w; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "Preparing wine's prefix in $prefix failed" >&2
    rm -rf -- "$prefix" "$log"
    exit 1
  fi
  rm -f -- "$log"
fi

# F1 opens Tessel.chm through the desktop's handler for its type: xchm.
if [ "$(xdg-mime query default application/vnd.ms-htmlhelp)" != "xchm.desktop" ]; then
  echo "Making xchm the desktop's handler of CHM help files"
  xdg-mime default xchm.desktop application/vnd.ms-htmlhelp application/x-chm
fi
