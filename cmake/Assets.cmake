# The game's assets in the build tree, as the game ships them: the source folders linked (so an
# edited scene shows at once), and the font, copied from the Debian font package (no font file
# is kept in the project), with its glyphs baked by the build. `install` copies the lot.
set(KELVARO_FONT_PACKAGE_DIR /usr/share/fonts/truetype/dejavu CACHE PATH
  "Where Debian's fonts-dejavu-core puts the font the game ships")
set(KELVARO_FONTS DejaVuSans.ttf DejaVuSans-Bold.ttf)
set(KELVARO_BUILD_ASSETS ${CMAKE_BINARY_DIR}/assets)

foreach(font ${KELVARO_FONTS})
  if(NOT EXISTS ${KELVARO_FONT_PACKAGE_DIR}/${font})
    message(FATAL_ERROR "The game's font ${font} is not in ${KELVARO_FONT_PACKAGE_DIR}: "
      "install the Debian package fonts-dejavu-core (or set KELVARO_FONT_PACKAGE_DIR)")
  endif()
endforeach()

# Older build trees link the whole folder: the font must not land in the sources.
if(IS_SYMLINK ${KELVARO_BUILD_ASSETS})
  file(REMOVE ${KELVARO_BUILD_ASSETS})
endif()
file(MAKE_DIRECTORY ${KELVARO_BUILD_ASSETS}/fonts)
file(GLOB asset_entries CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/assets ${CMAKE_SOURCE_DIR}/assets/*)
foreach(entry ${asset_entries})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/assets/${entry} ${KELVARO_BUILD_ASSETS}/${entry} SYMBOLIC)
endforeach()

add_executable(kelvaro-bake-glyphs src/tools/bake_glyphs.cpp)
target_link_libraries(kelvaro-bake-glyphs PRIVATE kelvaro_platform)
kelvaro_warnings(kelvaro-bake-glyphs)

set(font_copies)
set(font_sources)
foreach(font ${KELVARO_FONTS})
  list(APPEND font_copies ${KELVARO_BUILD_ASSETS}/fonts/${font})
  list(APPEND font_sources ${KELVARO_FONT_PACKAGE_DIR}/${font})
endforeach()
add_custom_command(OUTPUT ${font_copies}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${font_sources} ${KELVARO_BUILD_ASSETS}/fonts
  DEPENDS ${font_sources}
  COMMENT "Copying the game's font from ${KELVARO_FONT_PACKAGE_DIR}")
# The baked files are named after the font's contents, so a stamp stands for them. A cross
# build runs the baker through its emulator.
set(glyph_stamp ${CMAKE_BINARY_DIR}/CMakeFiles/baked-glyphs.stamp)
add_custom_command(OUTPUT ${glyph_stamp}
  COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:kelvaro-bake-glyphs> ${KELVARO_BUILD_ASSETS}/fonts ${font_copies}
  COMMAND ${CMAKE_COMMAND} -E touch ${glyph_stamp}
  DEPENDS kelvaro-bake-glyphs ${font_copies}
  COMMENT "Baking the font's glyphs")
add_custom_target(kelvaro_assets ALL DEPENDS ${font_copies} ${glyph_stamp})

install(DIRECTORY assets/ DESTINATION share/kelvaro-parking/assets)
install(DIRECTORY ${KELVARO_BUILD_ASSETS}/fonts DESTINATION share/kelvaro-parking/assets)
