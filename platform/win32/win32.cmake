# The Windows platform and program, built with mingw-w64 (cmake/mingw-w64-x86_64.cmake).
enable_language(RC)

add_library(selvane_platform STATIC
  platform/lock_file_name.cpp
  platform/win32/win32_files.cpp
  platform/win32/win32_charsets.cpp
  platform/win32/win32_registry.cpp
  platform/win32/win32_layout.cpp
  platform/win32/win32_message_box.cpp
  platform/win32/win32_file_dialogs.cpp
  platform/win32/win32_main_window.cpp
  platform/win32/win32_platform.cpp
)
target_include_directories(selvane_platform PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
# The ANSI functions throughout: no UNICODE. Windows 7 is the oldest system served.
set(SELVANE_WIN32_DEFINITIONS WIN32_LEAN_AND_MEAN NOMINMAX STRICT _WIN32_WINNT=0x0601 WINVER=0x0601)
target_compile_definitions(selvane_platform PRIVATE ${SELVANE_WIN32_DEFINITIONS})
target_link_libraries(selvane_platform PUBLIC comctl32 comdlg32 user32 gdi32 advapi32 kernel32)
selvane_warnings(selvane_platform)

# Version information, with the copyright line of the licence.
configure_file(platform/win32/version.h.in ${CMAKE_CURRENT_BINARY_DIR}/selvane_version.h @ONLY)

# The icon, rendered from its drawing at each size that Windows shows (the largest kept as PNG).
find_program(SELVANE_RSVG_CONVERT rsvg-convert REQUIRED)  # librsvg2-bin
find_program(SELVANE_ICOTOOL icotool REQUIRED)            # icoutils
set(SELVANE_ICON_SVG ${CMAKE_CURRENT_SOURCE_DIR}/platform/win32/selvane-import.svg)
set(SELVANE_ICON ${CMAKE_CURRENT_BINARY_DIR}/selvane-import.ico)
set(SELVANE_ICON_COMMANDS)
set(SELVANE_ICON_IMAGES)
foreach(size 16 20 24 32 40 48 64 128 256)
  set(image ${CMAKE_CURRENT_BINARY_DIR}/icon/${size}.png)
  list(APPEND SELVANE_ICON_COMMANDS
       COMMAND ${SELVANE_RSVG_CONVERT} -w ${size} -h ${size} -o ${image} ${SELVANE_ICON_SVG})
  if(size EQUAL 256)
    list(APPEND SELVANE_ICON_IMAGES -r ${image})
  else()
    list(APPEND SELVANE_ICON_IMAGES ${image})
  endif()
endforeach()
add_custom_command(
  OUTPUT ${SELVANE_ICON}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/icon
  ${SELVANE_ICON_COMMANDS}
  COMMAND ${SELVANE_ICOTOOL} -c -o ${SELVANE_ICON} ${SELVANE_ICON_IMAGES}
  DEPENDS ${SELVANE_ICON_SVG}
  COMMENT "Rendering the icon")

# The manifest (visual styles, DPI awareness, long paths), the icon and the version information.
add_library(selvane_resources OBJECT platform/win32/selvane-import.rc)
target_include_directories(selvane_resources PRIVATE
  ${CMAKE_CURRENT_BINARY_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/platform/win32)
set_source_files_properties(platform/win32/selvane-import.rc PROPERTIES
  OBJECT_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/platform/win32/selvane-import.manifest;${SELVANE_ICON};${CMAKE_CURRENT_SOURCE_DIR}/platform/win32/resource_ids.h")

add_executable(selvane-import WIN32 app/entry_win32.cpp $<TARGET_OBJECTS:selvane_resources>)
target_link_libraries(selvane-import PRIVATE selvane_core selvane_platform)
selvane_warnings(selvane-import)

# The Windows platform's own tests, which the test program takes in.
set(SELVANE_WIN32_TESTS
  platform/win32/win32_charsets_test.cpp
  platform/win32/win32_files_test.cpp
  platform/win32/win32_registry_test.cpp
  platform/win32/win32_platform_test.cpp
)
# The tests that show windows, in a test program of their own: they run one at a time.
set(SELVANE_WIN32_WINDOW_TESTS platform/win32/win32_windows_test.cpp)

# Holds a file open for the end-to-end tests, as another program would.
if(SELVANE_TESTS)
  add_executable(selvane_hold_file platform/win32/hold_file.cpp)
  selvane_warnings(selvane_hold_file)
endif()
