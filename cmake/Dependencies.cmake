# Every library comes from Debian packages that scripts/setup.sh installs; the browser build's
# come from scripts/web.sh.
if(EMSCRIPTEN)
  include(cmake/WebDependencies.cmake)
  return()
endif()
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SDL2 CONFIG REQUIRED)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
find_package(Bullet REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3 CONFIG REQUIRED)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
find_package(TinyGLTF CONFIG REQUIRED)
find_package(CLI11 CONFIG REQUIRED)
find_package(glm CONFIG REQUIRED)

add_library(kelvaro_deps INTERFACE)
target_include_directories(kelvaro_deps SYSTEM INTERFACE ${BULLET_INCLUDE_DIRS})
target_link_libraries(kelvaro_deps INTERFACE
  SDL2::SDL2 PkgConfig::EPOXY ${BULLET_LIBRARIES} SQLite::SQLite3 nlohmann_json::nlohmann_json
  PkgConfig::STB TinyGLTF::TinyGLTF glm::glm Threads::Threads)
# glm: degrees are ours to convert; keep the radians-only API and sane defaults.
target_compile_definitions(kelvaro_deps INTERFACE GLM_ENABLE_EXPERIMENTAL)
