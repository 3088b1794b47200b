# Two Debian packages from one build: "lustrax" (the game) and "lustrax-server" (the server and
# the load generator). `cpack --preset package` (or `cpack -G DEB` in a build folder) writes them;
# library dependencies come from dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME lustrax)
set(CPACK_PACKAGE_VENDOR "Lustrax")
set(CPACK_PACKAGE_CONTACT "Lustrax maintainers <maintainers@lustrax.invalid>" CACHE STRING
    "The Maintainer field of the Debian packages")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME lustrax)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
# The first line of a description is the package's synopsis (nothing is put before it while
# CPACK_PACKAGE_DESCRIPTION_SUMMARY keeps its default).
set(CPACK_COMPONENT_GAME_DESCRIPTION "Timed gem-crushing game: everyone plays the same board at the same moment
Wall-clock time is cut into 120-second cycles; every client deals the same board from a seed the
server publishes, every game ends for everyone at the same second, and an instant leaderboard of
that game follows.")
set(CPACK_DEBIAN_GAME_PACKAGE_SUGGESTS "lustrax-server, xdg-utils")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME lustrax-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_COMPONENT_SERVER_DESCRIPTION "Game server of Lustrax, and its load generator
Serves the configuration, the clock, the shared board seeds, sign-in, scores, results, friends
and taglines over HTTP, with its data in SQLite (one instance) or PostgreSQL (several). Comes
with a systemd unit, the environment file /etc/default/lustrax-server and a lustrax system user.
lustrax-loadgen simulates players on the game's cycle.")
# useradd (passwd) and install (coreutils) are essential; the user is made by the postinst.
set(CPACK_DEBIAN_SERVER_PACKAGE_SUGGESTS "postgresql, nginx")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_LIST_DIR}/server/postinst ${CMAKE_CURRENT_LIST_DIR}/server/prerm
    ${CMAKE_CURRENT_LIST_DIR}/server/postrm ${CMAKE_CURRENT_LIST_DIR}/server/conffiles)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_COMPONENTS_ALL "")
if(TARGET lustrax)
  list(APPEND CPACK_COMPONENTS_ALL game)
endif()
if(TARGET lustrax-server)
  list(APPEND CPACK_COMPONENTS_ALL server)
endif()
include(CPack)
