# The page: kelvaro-parking.js and .wasm, the packed assets (kelvaro-parking.data) and our
# own index.html, all in the build folder.
set_target_properties(kelvaro-parking PROPERTIES SUFFIX ".js")
target_link_options(kelvaro-parking PRIVATE
  # Scene loads, fonts, the sound device and the delay timer each take a worker at times.
  -sPTHREAD_POOL_SIZE=8 -sDEFAULT_PTHREAD_STACK_SIZE=4MB -sTOTAL_STACK=8MB
  -sINITIAL_MEMORY=512MB -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=2GB
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -lidbfs.js --pre-js=${CMAKE_SOURCE_DIR}/src/web/saves.js --pre-js=${CMAKE_SOURCE_DIR}/src/web/sound.js
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  # The game's font ships in its assets, as the desktop build copies it there.
  "SHELL:--preload-file /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf@/assets/fonts/DejaVuSans.ttf"
  "SHELL:--preload-file /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf@/assets/fonts/DejaVuSans-Bold.ttf")
set_property(TARGET kelvaro-parking APPEND PROPERTY LINK_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/web/saves.js ${CMAKE_SOURCE_DIR}/src/web/sound.js)
add_custom_command(TARGET kelvaro-parking POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/src/web/page/index.html $<TARGET_FILE_DIR:kelvaro-parking>/index.html
  VERBATIM)
