#!/usr/bin/env bash
# Installs every Debian package Tessel needs to build, run and test itself.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-svg-dev libgl-dev xauth xvfb
  fp-utils xchm xdg-utils desktop-file-utils libchm-bin
  fonts-dejavu-core fonts-liberation
  wine wine64 wine32:i386 qemu-user-static
  nasm binutils-mingw-w64-i686 gcc-mingw-w64-i686
  clang llvm libclang-rt-dev
  googletest libgtest-dev libbenchmark-dev
)

sudo_if_needed() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# wine32 is an i386 package: the architecture must be known before it can be found.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  sudo_if_needed dpkg --add-architecture i386
  need_update=1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_if_needed apt-get update -qq
  sudo_if_needed env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
elif [ -n "${need_update:-}" ]; then
  sudo_if_needed apt-get update -qq
fi

# Wine starts 32-bit Windows programs through its 32-bit loader, an i386 ELF
# program. Kernels built without IA-32 emulation cannot run it; there the
# loader runs under qemu's user-mode emulator, registered for i386 ELF files.
if ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
  binfmt=/proc/sys/fs/binfmt_misc
  [ -e "$binfmt/register" ] || sudo_if_needed mount -t binfmt_misc binfmt_misc "$binfmt"
  if [ ! -e "$binfmt/qemu-i386" ]; then
    printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F' \
      | sudo_if_needed tee "$binfmt/register" >/dev/null
  fi
  /usr/lib/wine/wine --version >/dev/null 2>&1 || { echo "wine cannot start 32-bit programs on this machine" >&2; exit 1; }
fi

# Wine builds its prefix at its first start, which takes minutes under
# emulation: build it here, so that the first Run starts at once.
# An existing prefix is the user's own and is left alone.
if [ ! -d "${WINEPREFIX:-$HOME/.wine}" ]; then
  echo "Preparing the wine prefix (once)..."
  WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1 || true
  wineserver -w 2>/dev/null || true
fi

# F1 opens Tessel.chm through the desktop's handler for its type: xchm.
if [ "$(xdg-mime query default application/vnd.ms-htmlhelp 2>/dev/null)" != "xchm.desktop" ]; then
  xdg-mime default xchm.desktop application/vnd.ms-htmlhelp application/x-chm
fi
