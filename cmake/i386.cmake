# The 32-bit x86 build (the batch processor alone, see the top CMakeLists.txt):
# Debian's cross compiler (crossbuild-essential-i386) against the i386
# packages scripts/deps installs for the tests, found through their
# multi-arch folders (/usr/lib/i386-linux-gnu).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
# pkgconf:i386's wrapper reads the i386 .pc files only.
set(PKG_CONFIG_EXECUTABLE i686-linux-gnu-pkg-config)
