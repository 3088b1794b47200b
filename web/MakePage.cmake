cmake_minimum_required(VERSION 3.25)
# Copies lustrax.js, .wasm and .data from BUILT into PAGE as lustrax.<hash>.<ext> (the first 16
# hex digits of the file's SHA-256) and writes PAGE/index.html from TEMPLATE with those names,
# next to ICON as icon.svg.
file(MAKE_DIRECTORY ${PAGE})
file(GLOB old ${PAGE}/lustrax.*)
if(old)
  file(REMOVE ${old})
endif()
foreach(ext js wasm data)
  file(SHA256 ${BUILT}/lustrax.${ext} hash)
  string(SUBSTRING ${hash} 0 16 hash)
  string(TOUPPER ${ext} key)
  set(LUSTRAX_${key} lustrax.${hash}.${ext})
  file(COPY_FILE ${BUILT}/lustrax.${ext} ${PAGE}/${LUSTRAX_${key}})
endforeach()
configure_file(${TEMPLATE} ${PAGE}/index.html @ONLY)
# The game's icon for the tab and the home screen (the same picture the desktop entry shows).
file(COPY_FILE ${ICON} ${PAGE}/icon.svg)
