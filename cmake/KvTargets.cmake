# Helpers shared by every target of the project.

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

# kv_executable(name SOURCES ... [DEPS ...])
function(kv_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  kv_target_options(${name})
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
