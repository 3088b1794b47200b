# lustrax_game: the game's own code (start-up, gameplay, requests, bridge, screens, popups, widgets)
# and the desktop platform services. It sees only the engine, never SDL, curl or SQLite directly.
file(GLOB_RECURSE LUSTRAX_GAME_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/app/*.cpp
  ${CMAKE_SOURCE_DIR}/game/*.cpp
  ${CMAKE_SOURCE_DIR}/net/*.cpp
  ${CMAKE_SOURCE_DIR}/bridge/*.cpp
  ${CMAKE_SOURCE_DIR}/scenes/*.cpp
  ${CMAKE_SOURCE_DIR}/popups/*.cpp
  ${CMAKE_SOURCE_DIR}/ui/*.cpp
  ${CMAKE_SOURCE_DIR}/platform/*.cpp
  ${CMAKE_SOURCE_DIR}/bot/*.cpp)

if(EMSCRIPTEN)
  # The browser opens links in a tab, shares through the page and notifies through the
  # Notification API (web/platform) instead of a browser program, the pictures folder and libnotify.
  list(FILTER LUSTRAX_GAME_SOURCES EXCLUDE REGEX "/platform/(BrowserLauncher|SystemNotification|ScreenshotSharing|WebViewSurface)\\.cpp$")
  file(GLOB LUSTRAX_WEB_PLATFORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/platform/*.cpp)
  list(APPEND LUSTRAX_GAME_SOURCES ${LUSTRAX_WEB_PLATFORM_SOURCES})
endif()

add_library(lustrax_game STATIC ${LUSTRAX_GAME_SOURCES})
target_link_libraries(lustrax_game PUBLIC lustrax_engine PRIVATE pugixml::pugixml)
target_include_directories(lustrax_game PUBLIC ${RAPIDJSON_INCLUDE_DIRS})
# The platform bridge is real JNI code (jni.h from the JDK; no libjvm: the VM loads us), and the
# desktop stand-in shows notifications with libnotify (kept out of the game's headers).
find_path(LUSTRAX_JNI_INCLUDE jni.h PATHS /usr/lib/jvm/java-17-openjdk-amd64/include
          /usr/lib/jvm/default-java/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
target_include_directories(lustrax_game PRIVATE ${LUSTRAX_JNI_INCLUDE} ${LUSTRAX_JNI_INCLUDE}/linux)
if(NOT EMSCRIPTEN)
  pkg_check_modules(LIBNOTIFY REQUIRED IMPORTED_TARGET libnotify)
  target_link_libraries(lustrax_game PRIVATE PkgConfig::LIBNOTIFY)
endif()
