# The browser build's libraries: SDL2, Bullet and SQLite built for the web by scripts/web.sh
# (their folders come in as KELVARO_WEB_*), the header-only ones from a folder of their own.
foreach(dir KELVARO_WEB_BULLET KELVARO_WEB_SQLITE KELVARO_WEB_HEADERS)
  if(NOT IS_DIRECTORY "${${dir}}")
    message(FATAL_ERROR "${dir} must name a folder built by scripts/web.sh")
  endif()
endforeach()
find_package(SDL2 CONFIG REQUIRED)

add_library(kelvaro_deps INTERFACE)
target_include_directories(kelvaro_deps SYSTEM INTERFACE
  ${KELVARO_WEB_BULLET}/include/bullet ${KELVARO_WEB_SQLITE}/include ${KELVARO_WEB_HEADERS} ${KELVARO_WEB_HEADERS}/stb)
target_link_libraries(kelvaro_deps INTERFACE SDL2::SDL2-static
  ${KELVARO_WEB_BULLET}/lib/libBulletDynamics.a ${KELVARO_WEB_BULLET}/lib/libBulletCollision.a
  ${KELVARO_WEB_BULLET}/lib/libLinearMath.a ${KELVARO_WEB_SQLITE}/lib/libsqlite3.a)
# Threads everywhere (a page needs every object built for shared memory); C++ exceptions as
# WebAssembly's own, far cheaper than emulated ones.
target_compile_options(kelvaro_deps INTERFACE -pthread -fwasm-exceptions)
target_link_options(kelvaro_deps INTERFACE -pthread -fwasm-exceptions)
target_compile_definitions(kelvaro_deps INTERFACE GLM_ENABLE_EXPERIMENTAL)

add_library(CLI11::CLI11 INTERFACE IMPORTED)
