#!/usr/bin/env bash
# Installs the Debian packages the build, the program and its tests need.
# Idempotent: asks dpkg-query what is missing and installs only that.
set -euo pipefail

PACKAGES=(
  # toolchain
  g++ cmake ninja-build pkg-config make ccache
  # the format check (make format-check)
  clang-format
  # libraries
  libsqlite3-dev libsqlitecpp-dev libpq-dev libssl-dev libqrencode-dev libzint-dev
  libpng-dev libfreetype-dev fonts-dejavu-core libhpdf-dev libxlsxwriter-dev
  libutf8proc-dev
  # desktop GUI and its fonts (pictograms, full-width signs)
  qt6-base-dev libgl-dev fonts-noto-color-emoji fonts-droid-fallback
  # tests and their readers
  googletest libgmock-dev libgtest-dev libpoppler-cpp-dev libzbar-dev
  python3 python3-openpyxl locales
  # benchmarks
  libbenchmark-dev
  # the floor of the backup benchmark: the sqlite3 shell's .backup
  sqlite3
  # fuzzing: clang with its libFuzzer, ASan and UBSan runtimes
  clang libclang-rt-14-dev
  # the shop server, and the private one the tests start
  postgresql
  # printing through a real spooler in CI, opening documents
  cups cups-client printer-driver-cups-pdf xdg-utils
  # looking at the program headless, and at its documents and code pictures
  xvfb xauth imagemagick poppler-utils zbar-tools
  # the Debian package, its checks, the icon and the guide's pictures
  dpkg-dev fakeroot lintian debootstrap librsvg2-bin xdotool x11-utils appstream
  desktop-file-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

as_root() {
  if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo -n "$@"; fi
}

if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get update -q </dev/null
  as_root apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
fi

# The locale tests prove numbers never depend on a French locale.
if ! locale -a 2>/dev/null | grep -qi '^fr_FR\.utf-\?8$'; then
  echo "install-deps: generating fr_FR.UTF-8"
  as_root localedef -i fr_FR -f UTF-8 fr_FR.UTF-8
fi
