# The language module kvxlng.dll: resources only, no code, no entry point.
function(kvx_resource_module target rc_file output_dir output_name)
  add_library(${target} SHARED ${rc_file})
  set_target_properties(${target} PROPERTIES LINKER_LANGUAGE C PREFIX "" OUTPUT_NAME ${output_name}
      RUNTIME_OUTPUT_DIRECTORY ${output_dir})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/resources)
  if(KVX_RELEASE_INFO_DIR)
    target_include_directories(${target} PRIVATE ${KVX_RELEASE_INFO_DIR})
    target_compile_definitions(${target} PRIVATE KVX_RELEASE_INFO)
  endif()
  target_link_options(${target} PRIVATE -nostdlib -Wl,--entry=0 -Wl,--file-alignment,512 -s
      -Wl,--no-insert-timestamp)
endfunction()

kvx_resource_module(kvxlng ${CMAKE_SOURCE_DIR}/resources/kvxlng.rc ${CMAKE_BINARY_DIR} kvxlng)
# windres reads the icon itself: CMake does not see it.
set_property(SOURCE ${CMAKE_SOURCE_DIR}/resources/kvxlng.rc APPEND PROPERTY
    OBJECT_DEPENDS ${CMAKE_SOURCE_DIR}/resources/kvxicon.ico)
if(KVX_WINE_TESTS)
  kvx_resource_module(kvxrtl ${CMAKE_SOURCE_DIR}/tests/lang/rtl_module.rc
      ${CMAKE_BINARY_DIR}/tests kvxrtl)
  # A translated module made as a translator makes one (a translated copy of
  # kvxlng.rc built with scripts/build-language-module), for the lang tests
  # and the setups in one language after another.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(kvx_module_arch i686)
  else()
    set(kvx_module_arch x86_64)
  endif()
  set(kvx_translated ${CMAKE_BINARY_DIR}/tests/translated/kvxlng.dll)
  add_custom_command(OUTPUT ${kvx_translated}
      COMMAND ${CMAKE_SOURCE_DIR}/tests/lang/make-translated-module ${kvx_module_arch}
          ${CMAKE_BINARY_DIR}/tests/translated
      DEPENDS ${CMAKE_SOURCE_DIR}/tests/lang/make-translated-module
          ${CMAKE_SOURCE_DIR}/scripts/build-language-module
          ${CMAKE_SOURCE_DIR}/resources/kvxlng.rc ${CMAKE_SOURCE_DIR}/resources/resource_ids.h
          ${CMAKE_SOURCE_DIR}/resources/version.h ${CMAKE_SOURCE_DIR}/resources/kvxicon.ico
      VERBATIM)
  add_custom_target(kvxlng_translated ALL DEPENDS ${kvx_translated})
  # The lang test programs are defined after this file is read.
  cmake_language(DEFER CALL add_dependencies lang_wintests kvxlng_translated)
  cmake_language(DEFER CALL add_dependencies setup_wintests kvxlng_translated)
endif()
