# The libraries and programs each part of the build needs, found once here so that every folder
# sees the same imported targets. Only what the chosen options build is required.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)  # the game's key-value store and the server's default storage
# ICU's NFC: names and taglines are counted in composed characters, by the game and the server.
find_package(ICU REQUIRED COMPONENTS uc)

if(LUSTRAX_BUILD_GAME)
  find_package(SDL2 CONFIG REQUIRED)
  find_package(SDL2_image CONFIG REQUIRED)
  find_package(SDL2_ttf CONFIG REQUIRED)
  find_package(SDL2_mixer CONFIG REQUIRED)
  find_package(CURL REQUIRED)
  find_package(pugixml REQUIRED)
endif()
# The server's Boost, libsodium and libpq are found in server/ (and the load generator's Boost in
# tools/loadgen), where they are used.

# RapidJSON (headers only): the game's replies and the tests need it; the load generator is
# built when it is there.
if(LUSTRAX_BUILD_GAME OR LUSTRAX_BUILD_TESTS)
  find_package(RapidJSON REQUIRED)
else()
  find_package(RapidJSON QUIET)
endif()

if(LUSTRAX_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
