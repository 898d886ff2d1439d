#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
set -euo pipefail

DEPS=(
  # build and test tools
  cmake ninja-build g++ pkg-config ccache lld libgtest-dev libgmock-dev libbenchmark-dev
  # base library
  libicu-dev libpcre2-dev
  # user interface and its headless tests
  qt6-base-dev xvfb xauth fonts-dejavu-core
  # the end-to-end tests: X events into the real program, screen pictures
  xdotool imagemagick
  # another X window (xmessage) that takes the front in a scenario
  x11-utils
  # file icons where the desktop names no icon theme, and the MIME database
  adwaita-icon-theme shared-mime-info
  # NTFS reader: the test images' fixture tool and the oracles
  ntfs-3g ntfs-3g-dev
  # SMB shares (libsmbclient); smbd for the tests, smbclient for the benchmarks
  libsmbclient-dev samba smbclient
  # the echo probe's benchmark peer
  fping
  # the panels' duplicate search's benchmark peer
  jdupes
  # the table editor's benchmark peers (CSV in and out)
  sqlite3 miller csvkit
  # PDF and DjVu filters: the libraries, and the tools that make and read
  # the test documents
  libpoppler-private-dev poppler-utils libdjvulibre-dev djvulibre-bin python3-reportlab qpdf
  # the full-screen slide show (OpenGL, Mesa's software renderer under Xvfb)
  # and the picture benchmark's peers
  libqt6opengl6-dev libgl-dev libgl1-mesa-dri feh imagemagick
  # fuzz targets (clang's libFuzzer)
  clang libclang-rt-14-dev
  # workbooks the Excel reader's tests write
  python3-xlwt
  # archives: the 7-Zip library and tool (tests make their archives with 7z
  # and with Python's zipfile and tarfile)
  p7zip-full python3
  # FTP source: libcurl; pyftpdlib for the tests, curl for the benchmark
  libcurl4-openssl-dev python3-pyftpdlib curl
  # the program's TLS (OpenSSL 3)
  libssl-dev
  # the document helper's allow-list system-call filter
  libseccomp-dev
  # the hex editor's benchmark peers: xxd, hexdump (bsdextrautils), hexedit
  # and vim -b, the viewers' in tmux
  xxd bsdextrautils hexedit vim tmux
  # e-mail: the SMTP server, certificates and the send peer of the tests and
  # benchmarks, and the messages of Python's own e-mail tests as references
  python3-aiosmtpd openssl msmtp libpython3.11-testsuite
  # the console host's terminal (libvterm); tmux and script are the console
  # benchmark's peers
  libvterm-dev tmux bsdutils
  # the window search benchmark: its tree and its peer
  linux-source-6.1 ripgrep
  # the global hot key's test presses keys through XTest; the autostart
  # entry is checked by the desktop's own validator and launcher
  libxtst-dev desktop-file-utils libglib2.0-bin
  # the item-information pane's benchmark peer (djpeg)
  libjpeg-turbo-progs
)

missing=()
for p in "${DEPS[@]}"; do
  [[ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null)" == ii* ]] || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=()
  [[ $(id -u) -eq 0 ]] || SUDO=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${SUDO[@]}" apt-get update -qq
  "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
