#!/usr/bin/env bash
# Installs the Debian packages the suite needs to build, run and test, skipping those already present.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build ccache pkg-config
  qtbase5-dev qtbase5-private-dev zlib1g-dev libqt5sql5-sqlite qtdeclarative5-dev libqt5svg5-dev
  qttools5-dev qttools5-private-dev qttranslations5-l10n qtpdf5-dev qt5-image-formats-plugins
  libopencv-dev libmagick++-dev libhpdf-dev libzint-dev libqrencode-dev
  # the report library writes its PDFs itself: HarfBuzz reads the fonts and makes their subsets
  libharfbuzz-dev
  # the text layer of the PDFs Qt's printer writes for it is mended: qpdf rewrites them, fontconfig
  # and FreeType read the embedded faces' character maps
  libqpdf-dev libfontconfig-dev libfreetype-dev
  libsqlite3-dev libtiff-dev libjpeg-dev libpng-dev libzstd-dev
  # one-bit PNG pages are inflated whole by libdeflate
  libdeflate-dev
  libtesseract-dev tesseract-ocr tesseract-ocr-eng tesseract-ocr-chi-sim
  libsane-dev sane-utils libsane1 libx11-dev libxcb1-dev
  fonts-noto-cjk fonts-wqy-microhei fonts-liberation xdg-utils breeze-icon-theme
  # TrueType CJK faces: their PDF text layer reads back as drawn
  fonts-arphic-uming fonts-arphic-ukai
  # the FangSong face of official documents: Debian has it only among the TeX Chinese package's
  # Fandol faces (the GB2312 Kai and Song faces come with it)
  texlive-lang-chinese
  # lrelease compiles the report library's translation
  qttools5-dev-tools
  # tests and benchmarks
  xvfb xauth openbox xdotool x11-utils sqlite3 imagemagick img2pdf libtiff-tools poppler-utils poppler-data qpdf
  # the PDF benchmark's equal-work peer re-encodes each JPEG page progressive with jpegtran before img2pdf
  libjpeg-turbo-progs
  python3 python3-openpyxl xlsx2csv
  # the rename benchmark runs Debian's rename on the same files
  rename
  # decoding the symbols the watermark tool draws
  zbar-tools
  # round-trip checks of written workbooks and the workbook benchmark
  libreoffice-calc-nogui
  # OFD packages checked by hand-made zips, xmllint and an independent reader in a headless browser;
  # written report templates checked by xmllint
  chromium-headless-shell libxml2-utils unzip zip fonts-dejavu-core
  # the report library keeps database passwords in the desktop's credential store; its tests run a
  # store of their own under a private session bus
  qtkeychain-qt5-dev gnome-keyring dbus-daemon
  # the fuzz targets, built with libFuzzer under AddressSanitizer by scripts/fuzz.sh
  clang-14 libclang-rt-14-dev
  # the scan server files pages onto FAT and exFAT images mounted by its tests, through the kernel
  # or, where it has neither file system, through FUSE
  dosfstools exfatprogs exfat-fuse fusefat fuse3
  # reports go to paper printers as the PDF the report library writes, handed to the print
  # system's queue with its lp command
  cups-client
  # the print tests run a print server of their own whose queues file each job's PDF, with the
  # copies, collation and pages the job asks for applied by the print system's PDF filter; they
  # ask the server for its jobs with ipptool
  cups-daemon cups-filters-core-drivers cups-ipp-utils
)
# The independent OFD reader comes from npm. Debian's npm clashes with a nodejs installed another way,
# so it is added only where no npm is there at all.
if ! command -v npm >/dev/null 2>&1; then
  PACKAGES+=(npm)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# The package index may be missing or stale on a fresh machine.
if ! $SUDO apt-get install -y --no-install-recommends "${missing[@]}"; then
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
