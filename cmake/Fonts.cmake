# The VGA fonts are converted at build time from Debian's console fonts into a
# generated table, so the programs need no font files at run time.
find_file(PIXMORA_VGA16_FONT Uni2-VGA16.psf.gz PATHS /usr/share/consolefonts NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_file(PIXMORA_VGA8_FONT Uni2-VGA8.psf.gz PATHS /usr/share/consolefonts NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_file(PIXMORA_UNIFONT unifont.hex PATHS /usr/share/unifont NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT PIXMORA_VGA16_FONT OR NOT PIXMORA_VGA8_FONT OR NOT PIXMORA_UNIFONT)
  message(FATAL_ERROR "VGA fonts missing: run 'make deps' (packages console-setup-linux and unifont)")
endif()

set(PIXMORA_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(PIXMORA_FONT_SOURCE ${PIXMORA_GENERATED_DIR}/font_tables.cpp)
if(PIXMORA_WEB)
  # The converter runs at build time, so the web build takes the one a native
  # build made (make web builds it first).
  if(NOT EXISTS "${PIXMORA_HOST_FONTGEN}")
    message(FATAL_ERROR "PIXMORA_HOST_FONTGEN must name a native pxm_fontgen (make web builds one)")
  endif()
  add_executable(pxm_fontgen IMPORTED)
  set_target_properties(pxm_fontgen PROPERTIES IMPORTED_LOCATION "${PIXMORA_HOST_FONTGEN}")
endif()
# A native build makes the converter in tools/. The command that makes the table
# is declared in services/CMakeLists.txt: a generated source must be produced in
# the directory of the target that uses it.
