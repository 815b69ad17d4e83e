# Helpers shared by every target of the project.
include(GNUInstallDirs)

# Compile options for our own code: warnings are errors.
function(kv_target_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                           -Wold-style-cast -Wcast-align -Wunused -Woverloaded-virtual
                                           -Wimplicit-fallthrough)
  if(KV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # -Wnull-dereference is left out: GCC 12 reports it inside std::string and CLI11 at -O2
  # where no null pointer exists.
  if(KV_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# kv_library(name SOURCES ... [DEPS ...] [PUBLIC_DEPS ...])
function(kv_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_DEPS})
  kv_target_options(${name})
endfunction()

# Targets defined under these directories are for developers and are never installed.
set(KV_DEVELOPER_DIRS bench fuzz tests)

# True in `out` when the current source directory is one of the developer directories.
function(kv_is_developer_dir out)
  file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REGEX REPLACE "/.*" "" top "${rel}")
  if(top IN_LIST KV_DEVELOPER_DIRS)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# kv_executable(name SOURCES ... [DEPS ...] [SUMMARY "one line"] [NO_INSTALL])
# A program or tool. It knows the project's version as KV_VERSION (for --version). Unless it is
# defined under bench/, fuzz/ or tests/, or says NO_INSTALL, it is installed in bin/ with a
# manual page made from its --help and --version by help2man; SUMMARY is the page's one-line
# description.
function(kv_executable name)
  cmake_parse_arguments(ARG "NO_INSTALL" "SUMMARY" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_compile_definitions(${name} PRIVATE KV_VERSION="${PROJECT_VERSION}")
  kv_target_options(${name})
  kv_is_developer_dir(developer)
  if(NOT ARG_NO_INSTALL AND NOT developer)
    install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    kv_man_page(${name} "${ARG_SUMMARY}")
  endif()
endfunction()

# kv_shared_library(name SOURCES ... [DEPS ...] [PUBLIC_DEPS ...] [WINDOWS_NAME "NAME.DLL"]
#                   [VERSION x.y.z.w] [NO_INSTALL])
# A shared library that the programs load at run time by name (platform/dynlib.h). WINDOWS_NAME
# gives the file its loader name ("LABELS.DLL" -> liblabels.so); VERSION its file version
# (default the project's). Installed in the system's library directory (lib/ or the multiarch
# lib/<triplet>/), where the loader's search by file name finds it when the station directory
# does not hold a copy; not installed from bench/, fuzz/ or tests/, or with NO_INSTALL.
function(kv_shared_library name)
  cmake_parse_arguments(ARG "NO_INSTALL" "WINDOWS_NAME;VERSION" "SOURCES;DEPS;PUBLIC_DEPS"
                        ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_DEPS})
  kv_target_options(${name})
  if(ARG_WINDOWS_NAME)
    string(TOLOWER "${ARG_WINDOWS_NAME}" base)
    string(REGEX REPLACE "^.*[\\/]" "" base "${base}")
    string(REGEX REPLACE "\\.dll$" "" base "${base}")
    set_target_properties(${name} PROPERTIES OUTPUT_NAME "${base}" PREFIX "lib" SUFFIX ".so")
  endif()
  if(ARG_VERSION)
    kv_embed_version(${name} VERSION ${ARG_VERSION})
  else()
    kv_embed_version(${name})
  endif()
  kv_is_developer_dir(developer)
  if(NOT ARG_NO_INSTALL AND NOT developer)
    install(TARGETS ${name} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endif()
endfunction()

# Manual pages from the programs' own --help and --version (help2man, cmake/KvManPage.cmake),
# made with the build and installed in share/man/man1. Left out of sanitizer builds, whose
# programs may not run alone.
find_program(KV_HELP2MAN help2man)
if(KV_HELP2MAN AND NOT KV_SANITIZE AND NOT KV_BUILD_FUZZ)
  set(KV_MAN_PAGES ON)
else()
  set(KV_MAN_PAGES OFF)
endif()

function(kv_man_page target summary)
  if(NOT KV_MAN_PAGES)
    return()
  endif()
  set(page "${CMAKE_BINARY_DIR}/man/${target}.1")
  find_program(KV_GZIP gzip REQUIRED)
  if(NOT summary)
    set(summary "${target} of the Korvalin shipping station")
  endif()
  add_custom_command(
    OUTPUT "${page}.gz"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/man"
    COMMAND ${CMAKE_COMMAND} -DHELP2MAN=${KV_HELP2MAN} -DGZIP=${KV_GZIP}
            -DPROGRAM=$<TARGET_FILE:${target}> -DNAME=${target} "-DSUMMARY=${summary}"
            -DOUTPUT=${page} -P "${CMAKE_SOURCE_DIR}/cmake/KvManPage.cmake"
    DEPENDS ${target} "${CMAKE_SOURCE_DIR}/cmake/KvManPage.cmake"
    COMMENT "Manual page ${target}.1"
    VERBATIM)
  add_custom_target(${target}_man ALL DEPENDS "${page}.gz")
  install(FILES "${page}.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

# kv_test(name SOURCES ... [DEPS ...] [LABELS ...])
# One GoogleTest executable; its cases are registered with CTest one by one.
# Tests of Qt windows carry the label "gui" and are left out of the sanitizer run.
function(kv_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE KV_SHARED_DIR="${KV_SHARED_DIR}"
                                             KV_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                             KV_BINARY_DIR="${CMAKE_BINARY_DIR}")
  kv_target_options(${name})
  set(labels ${ARG_LABELS})
  if(NOT labels)
    set(labels unit)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${labels}"
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
