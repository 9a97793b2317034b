# Cross build for aarch64 (phones' processor) with Debian's cross tools
# (crossbuild-essential-arm64) and the :arm64 development packages installed beside the
# native ones. Programs built here (the tests, the glyph baker) run through qemu-user, since
# the kernel may have no binfmt entry to run them by itself.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for the aarch64 packages")
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-aarch64-static)
