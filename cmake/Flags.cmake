# The flags of the project's own targets, each an INTERFACE target that a target
# links, so nothing is set for the whole build: a target that must not carry one
# (the fault shim, the build's font converter) simply does not link it.
#
# pxm_include_root: every include names its folder from the repository's root
# ("services/screen.h"). Each library links it PUBLIC, so its users see it too.
add_library(pxm_include_root INTERFACE)
target_include_directories(pxm_include_root INTERFACE ${PROJECT_SOURCE_DIR})

# pxm_warnings: the warnings every source is held to, and -Werror in the test
# builds. -Wpedantic is for the C++ sources: the one C source, the fault shim, is
# nothing but dlsym calls, which hand back functions as object pointers, and ISO
# C frowns upon converting those.
add_library(pxm_warnings INTERFACE)
target_compile_options(pxm_warnings INTERFACE -Wall -Wextra $<$<COMPILE_LANGUAGE:CXX>:-Wpedantic> -Wshadow -Wconversion
                                              -Wno-sign-conversion $<$<BOOL:${PIXMORA_WERROR}>:-Werror>)

# pxm_sanitizers: AddressSanitizer and UndefinedBehaviorSanitizer in the sanitizer
# build; in the fuzzing build also the coverage the fuzzer steers by (the fuzz
# targets add the fuzzer's own main, tests/fuzz/). Libraries link it PRIVATE: the
# link options still reach every program they are linked into.
add_library(pxm_sanitizers INTERFACE)
if(PIXMORA_SANITIZE)
  set(PIXMORA_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_compile_options(pxm_sanitizers INTERFACE ${PIXMORA_SANITIZER_FLAGS})
  target_link_options(pxm_sanitizers INTERFACE ${PIXMORA_SANITIZER_FLAGS})
elseif(PIXMORA_FUZZ)
  set(PIXMORA_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(pxm_sanitizers INTERFACE -fsanitize=fuzzer-no-link ${PIXMORA_SANITIZER_FLAGS})
  target_link_options(pxm_sanitizers INTERFACE ${PIXMORA_SANITIZER_FLAGS})
endif()

# pxm_flags: what every library and program of the project is built with. The
# programs raise their errors as exceptions, which Emscripten catches only when
# asked to.
add_library(pxm_flags INTERFACE)
target_link_libraries(pxm_flags INTERFACE pxm_warnings pxm_sanitizers)
if(PIXMORA_WEB)
  target_compile_options(pxm_flags INTERFACE -fexceptions)
  target_link_options(pxm_flags INTERFACE -fexceptions)
endif()

# pxm_version: the project's version is the one place for it (the programs'
# --version and banners, the error report's version line, the Debian package),
# handed to the sources in a configured header, program/version.h.
configure_file(${PROJECT_SOURCE_DIR}/program/version.h.in ${CMAKE_BINARY_DIR}/generated/include/program/version.h @ONLY)
add_library(pxm_version INTERFACE)
target_include_directories(pxm_version INTERFACE ${CMAKE_BINARY_DIR}/generated/include)
