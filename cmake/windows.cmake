# Windows builds: the program, its language module, and (64-bit) the tests
# that run under Wine.
enable_language(RC)

set(KVX_WIN_DEFINES WINVER=0x0501 _WIN32_WINNT=0x0501 _WIN32_IE=0x0501 STRICT)
set(KVX_PROGRAM_FLAGS -Os -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
    -ffunction-sections -Wall -Wextra)
set(KVX_STATIC_LINK -static -static-libgcc -static-libstdc++)

# A release's own version, publisher and links (scripts/release): the folder
# of its release_info.h, which resources/version.h reads instead of the
# defaults for what it defines. The program, its resources and the language
# module all see it.
set(KVX_RELEASE_INFO_DIR "" CACHE PATH "Folder of release_info.h (scripts/release)")
if(KVX_RELEASE_INFO_DIR)
  list(APPEND KVX_WIN_DEFINES KVX_RELEASE_INFO)
endif()

add_library(kvx_core STATIC ${PURE_SOURCES} ${WIN_SOURCES})
target_include_directories(kvx_core PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
if(KVX_RELEASE_INFO_DIR)
  target_include_directories(kvx_core PUBLIC ${KVX_RELEASE_INFO_DIR})
endif()
target_compile_definitions(kvx_core PUBLIC ${KVX_WIN_DEFINES})
target_compile_options(kvx_core PRIVATE ${KVX_PROGRAM_FLAGS})
target_link_libraries(kvx_core PUBLIC ole32 shell32 uuid comctl32 advapi32 user32 gdi32 kernel32)

add_executable(uninstall WIN32 ${ENTRY_SOURCE} ${CMAKE_SOURCE_DIR}/resources/uninstall.rc)
set_target_properties(uninstall PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_compile_options(uninstall PRIVATE ${KVX_PROGRAM_FLAGS})
target_link_libraries(uninstall PRIVATE kvx_core)
target_link_options(uninstall PRIVATE ${KVX_STATIC_LINK} -s -Wl,--gc-sections -Wl,--no-insert-timestamp
    -Wl,--file-alignment,512 -Wl,-Map,${CMAKE_BINARY_DIR}/uninstall.map)
set_property(SOURCE ${CMAKE_SOURCE_DIR}/resources/uninstall.rc APPEND PROPERTY
    OBJECT_DEPENDS ${CMAKE_SOURCE_DIR}/resources/uninstall.manifest
    ${CMAKE_SOURCE_DIR}/resources/delicon.ico ${CMAKE_SOURCE_DIR}/resources/kvxicon.ico
    ${CMAKE_SOURCE_DIR}/resources/strings_zh.rc ${CMAKE_SOURCE_DIR}/resources/dialogs_zh.rc)

if(EXISTS ${CMAKE_SOURCE_DIR}/cmake/language-module.cmake)
  include(${CMAKE_SOURCE_DIR}/cmake/language-module.cmake)
endif()

option(KVX_WINE_TESTS "Build the tests that run under Wine" OFF)
if(KVX_WINE_TESTS)
  # Where each test program runs (scripts/wine-run): the 64-bit build on
  # 64-bit Windows; the shipped 32-bit build twice, under WOW64 on 64-bit
  # Windows (what most users have) and on 32-bit Windows (test names ending
  # in _x86). KVX_EXPECT_WINDOWS tells a test which, so that it can check it.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(kvx_build_name win32)
    set(kvx_windows wow64 x86)
  else()
    set(kvx_build_name win64)
    set(kvx_windows win64)
  endif()
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

  # tests/<area>/*_wintest.cpp form <area>_wintests, run in the default (1252)
  # code page; *_cp936_wintest.cpp form <area>_cp936_wintests, run in code
  # page 936 (double-byte).
  # A stand-in for programs the tests start (the main program, planted ones).
  add_executable(kvxmarker WIN32 ${CMAKE_SOURCE_DIR}/tests/common/marker_main.cpp)
  set_target_properties(kvxmarker PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_options(kvxmarker PRIVATE ${KVX_STATIC_LINK})
  # A DLL that leaves a mark where it is loaded, copied under system DLLs'
  # names beside the program (tests of the DLL search).
  add_library(kvxmarkerdll SHARED ${CMAKE_SOURCE_DIR}/tests/common/marker_dll_main.cpp)
  set_target_properties(kvxmarkerdll PROPERTIES PREFIX ""
      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_options(kvxmarkerdll PRIVATE ${KVX_STATIC_LINK})
  # Finds another program's dialog by its controls, names its X window and
  # presses its buttons: scripts/screenshots has no window manager and no mouse.
  add_executable(kvxremote ${CMAKE_SOURCE_DIR}/tests/common/dialog_remote_main.cpp)
  set_target_properties(kvxremote PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_options(kvxremote PRIVATE ${KVX_STATIC_LINK})

  # The shipped English language file, where the tests can reach it (T:\tests).
  configure_file(${CMAKE_SOURCE_DIR}/lang/English.lng ${CMAKE_BINARY_DIR}/tests/English.lng COPYONLY)

  # The helpers every Wine test program shares, compiled once.
  file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/common/*_win.cpp)
  add_library(kvx_test_helpers STATIC ${helpers})
  target_include_directories(kvx_test_helpers PUBLIC ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(kvx_test_helpers PUBLIC kvx_core gtest gmock version)

  # kvxfit, the dialog fit check (tools/kvxfit), and its own tests.
  add_subdirectory(${CMAKE_SOURCE_DIR}/tools/kvxfit ${CMAKE_BINARY_DIR}/kvxfit-build)

  foreach(area IN LISTS AREAS)
    file(GLOB all_wintests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${area}/*_wintest.cpp)
    file(GLOB cp936_wintests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${area}/*_cp936_wintest.cpp)
    set(plain_wintests ${all_wintests})
    if(cp936_wintests)
      list(REMOVE_ITEM plain_wintests ${cp936_wintests})
    endif()
    foreach(kind plain cp936)
      if(kind STREQUAL "plain")
        set(sources ${plain_wintests})
        set(name ${area}_wintests)
        set(env "LANG=C.UTF-8;LC_ALL=C.UTF-8")
      else()
        set(sources ${cp936_wintests})
        set(name ${area}_cp936_wintests)
        set(env "LANG=zh_CN.UTF-8;LC_ALL=zh_CN.UTF-8")
      endif()
      if(NOT sources)
        continue()
      endif()
      add_executable(${name} ${sources})
      set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
      target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
      target_link_libraries(${name} PRIVATE kvx_test_helpers kvx_core gtest gmock gtest_main)
      target_link_options(${name} PRIVATE ${KVX_STATIC_LINK})
      add_dependencies(${name} uninstall kvxlng kvxrtl kvxmarker kvxmarkerdll)
      foreach(windows IN LISTS kvx_windows)
        set(test ${name})
        set(test_env ${env} KVX_WINE_BUILD=${kvx_build_name} KVX_EXPECT_WINDOWS=${windows})
        if(windows STREQUAL "x86")
          set(test ${name}_x86)
          list(APPEND test_env KVX_WINEARCH=win32)
        endif()
        add_test(NAME ${test} COMMAND ${name})
        set_tests_properties(${test} PROPERTIES ENVIRONMENT "${test_env}" TIMEOUT 1200)
        # These change the shared registry of the prefix (HKCR extensions,
        # the settings key), the shell's folders and files beside the test
        # programs (new-file templates): never two at once. Both prefixes of
        # the 32-bit build show the same build folder as T:, so one lock
        # serves both. The dialogs and boxes of the language and entry tests
        # take it too: the quiet runs watch for any process's windows.
        if(area MATCHES "^(registry|shell|uninstall|setup|lang|app)$")
          set_tests_properties(${test} PROPERTIES RESOURCE_LOCK system_integration)
        endif()
      endforeach()
    endforeach()
  endforeach()
endif()

if(KVX_WINE_TESTS)
  # Links inside an installation, made from the host side before the uninstall
  # tests start: Wine cannot make them.
  add_test(NAME link_fixture COMMAND ${CMAKE_SOURCE_DIR}/scripts/make-link-fixture
      ${CMAKE_BINARY_DIR}/tests/links)
  set_tests_properties(link_fixture PROPERTIES FIXTURES_SETUP uninstall_links)
  foreach(windows IN LISTS kvx_windows)
    foreach(test uninstall_wintests shell_wintests)
      if(windows STREQUAL "x86")
        set(test ${test}_x86)
      endif()
      set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED uninstall_links)
    endforeach()
  endforeach()
endif()

# The example installer and uninstaller of docs/examples on the shipped
# program under WOW64, in that build's prefix: it changes the prefix's
# registry and folders like the system tests.
if(KVX_WINE_TESTS AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  get_filename_component(kvx_build_root ${CMAKE_BINARY_DIR} DIRECTORY)
  add_test(NAME example_installer COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-example-install)
  set_tests_properties(example_installer PROPERTIES TIMEOUT 600
      RESOURCE_LOCK system_integration ENVIRONMENT "KVX_BUILD_ROOT=${kvx_build_root}")
endif()

# Checks of the shipped files as a whole, once (from the 64-bit build's
# folder, which holds the tools they need).
if(KVX_WINE_TESTS AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  # Both program files, the shipped 32-bit one built beside this build.
  add_test(NAME program_file_64 COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-program
      ${CMAKE_BINARY_DIR}/uninstall.exe pe32+)
  add_test(NAME program_file_32 COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-program
      ${CMAKE_BINARY_DIR}/../win32/uninstall.exe pe32)
  # The three setup dialogs as pictures, in Chinese and in English at 96, 144
  # and 192 DPI, checked, and the fit of their texts (kvxfit); in a prefix and
  # on a display of their own, so they need no lock.
  get_filename_component(kvx_build_root ${CMAKE_BINARY_DIR} DIRECTORY)
  add_test(NAME screenshots COMMAND ${CMAKE_SOURCE_DIR}/scripts/screenshots)
  set_tests_properties(screenshots PROPERTIES TIMEOUT 600
      ENVIRONMENT "KVX_BUILD_ROOT=${kvx_build_root}")
  # What a vendor ships, built twice in different clean folders: the same bytes.
  add_test(NAME release_reproducible COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-reproducible
      ${kvx_build_root}/reproducible)
  set_tests_properties(release_reproducible PROPERTIES TIMEOUT 600)
  # A release signed with a throw-away certificate verifies, its program
  # passes a setup round trip under Wine, and unusable certificates and keys
  # fail it cleanly; in a prefix of its own.
  add_test(NAME release_signing COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-signing
      ${kvx_build_root}/signing)
  set_tests_properties(release_signing PROPERTIES TIMEOUT 900
      ENVIRONMENT "KVX_BUILD_ROOT=${kvx_build_root}")
  # A release with a vendor's version, publisher and links: bad values
  # refused before the build, good ones in both files' version resources and
  # in the uninstall entry the released program writes under Wine; in a
  # prefix of its own.
  add_test(NAME release_info COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-release-info
      ${kvx_build_root}/release-info)
  set_tests_properties(release_info PROPERTIES TIMEOUT 900
      ENVIRONMENT "KVX_BUILD_ROOT=${kvx_build_root}")
  # The translator's scripts: translated copies of kvxlng.rc built or
  # refused (scripts/build-language-module), and the fit check of a module
  # (scripts/check-language-fit, in a prefix of its own).
  add_test(NAME language_module_script
      COMMAND ${CMAKE_SOURCE_DIR}/tests/lang/check-build-language-module
      ${kvx_build_root}/language-module-check)
  add_test(NAME language_fit_script COMMAND ${CMAKE_SOURCE_DIR}/tests/lang/check-language-fit-cases
      ${kvx_build_root}/language-fit-check)
  set_tests_properties(language_fit_script PROPERTIES TIMEOUT 900
      ENVIRONMENT "KVX_BUILD_ROOT=${kvx_build_root}")
  # The shipped English language file against the shipped program's texts
  # (the translator's tool comes from the native build beside this one).
  add_test(NAME english_lng_check COMMAND ${kvx_build_root}/native/lngtool check
      ${CMAKE_SOURCE_DIR}/lang/English.lng ${CMAKE_BINARY_DIR}/../win32/uninstall.exe)
endif()

# scripts/demo: its stand-ins for the product's files and its reporting
# program, built only where the demo runs (the 64-bit build, under wine64).
if(KVX_WINE_TESTS)
  add_subdirectory(${CMAKE_SOURCE_DIR}/tools/demo ${CMAKE_BINARY_DIR}/demo-build)
endif()
